// The main window and the program's dialogs on a 1024x700 virtual display with a window manager
// that frames and maximises them, as a small laptop shows them. Runs itself under xvfb-run.
#include "core/dialogs/frmOptionsMarrowby.h"
#include "core/dialogs/frmOptionsTelnetSession.h"
#include "core/dialogs/frmOptionsVistrel.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/cProfileSettings.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/component/ClassRegistry.h"
#include "platform/language/LanguageResource.h"
#include "platform/player/VLCPlugin.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Toolbar.h"
#include "tests/mainwindow/Controls.h"
#include "tests/mainwindow/EveryDialog.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/mainwindow/TextFit.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/PrintQString.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"
#include "tv/frmAddTimerEvent.h"
#include "tv/frmEditTimerEvent.h"
#include "tv/frmRC.h"
#include "tv/frmTimerEvent.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <unistd.h>

using namespace qhs;

namespace {

constexpr QSize kScreen(1024, 700);

using mainwindowtest::everyDialog;
using mainwindowtest::isControl;
using mainwindowtest::rectText;
using mainwindowtest::startAsTheProgram;

class SmallScreen : public mainwindowtest::MainWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        s_windowManager = new QProcess;
        s_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_windowManager->start(QStringLiteral("openbox"), {});
        ASSERT_TRUE(s_windowManager->waitForStarted(testsupport::WaitMs));
        ASSERT_TRUE(testsupport::waitFor(
            [] { return mainwindowtest::windowManagerRuns(qEnvironmentVariable("DISPLAY")); }, 30000));
    }
    static void TearDownTestSuite()
    {
        s_windowManager->terminate();
        if (!s_windowManager->waitForFinished(5000))
            s_windowManager->kill();
        delete s_windowManager;
        s_windowManager = nullptr;
    }
    static QProcess *s_windowManager;
};
QProcess *SmallScreen::s_windowManager = nullptr;

} // namespace

// Opens the main window maximised, as a user of a small screen has it.
frmQuillhavenSuite &maximised(std::unique_ptr<frmQuillhavenSuite> &window)
{
    window = std::make_unique<frmQuillhavenSuite>();
    window->showMaximized();
    window->Form_Activate();
    testsupport::waitFor([&] { return window->isMaximized() && window->frameGeometry().height() > 600; });
    testsupport::settle(500);
    return *window;
}

// Shows a dialog and waits until the window manager framed it.
void showFramed(QWidget &dialog)
{
    dialog.show();
    // Framed by the window manager: the frame is known once it reported it.
    testsupport::waitFor([&] { return dialog.frameGeometry() != dialog.geometry(); });
    testsupport::settle(200);
}

TEST_F(SmallScreen, EveryDialogLiesWholeOnTheScreenWithAllItsControls)
{
    frmQuillhavenSuite &form = maximised(m_window);
    const QRect screen = form.screen()->availableGeometry();
    ASSERT_EQ(form.screen()->size(), kScreen);
    for (const auto &[name, make] : everyDialog()) {
        SCOPED_TRACE(name);
        std::unique_ptr<QDialog> dialog(make(&form));
        showFramed(*dialog);
        EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
            << rectText(dialog->frameGeometry()).toStdString() << " on " << rectText(screen).toStdString();
        const QRect inside(dialog->mapToGlobal(QPoint()), dialog->size());
        for (const QWidget *part : dialog->findChildren<QWidget *>())
            if (isControl(part) && part->isVisible() && part->window() == dialog.get()) {
                EXPECT_TRUE(inside.contains(QRect(part->mapToGlobal(QPoint()), part->size())))
                    << part->objectName().toStdString() << " at "
                    << rectText(QRect(part->mapToGlobal(QPoint()), part->size())).toStdString() << " in "
                    << rectText(inside).toStdString();
            }
        dialog->hide();
    }
}

// In every shipped language each dialog and the remote control show their texts
// whole: each control is as wide as its text or grows with it.
TEST_F(SmallScreen, EveryTextFitsItsControlInEveryLanguage)
{
    frmQuillhavenSuite &form = maximised(m_window);
    const QDir folder(::platform::language::LanguageResource::LanguagesFolder());
    const QStringList languages = folder.entryList(
        {QLatin1Char('*') + ::platform::language::LanguageResource::FileSuffix()}, QDir::Files);
    ASSERT_GE(languages.size(), 2);
    for (const QString &file : languages) {
        LanguageId = QStringLiteral("Resource.") + QFileInfo(file).completeBaseName();
        SCOPED_TRACE(LanguageId.toStdString());
        for (const auto &[name, make] : everyDialog()) {
            SCOPED_TRACE(name);
            std::unique_ptr<QDialog> dialog(make(&form));
            showFramed(*dialog);
            EXPECT_EQ(mainwindowtest::cutTextsOnEveryTab(dialog.get()), QStringList());
            dialog->hide();
        }
        struct NoHost : frmRC::Host
        {
            void GetScreenShotRC(qint16 &) override {}
            void UnloadRCForm() override {}
        } host;
        frmRC remote(host);
        showFramed(remote);
        EXPECT_EQ(mainwindowtest::cutTexts(&remote), QStringList());
    }
}

// The remote control on a screen lower than the whole remote, where it first opens and where a
// stored place (from a larger screen) puts it: it lies whole on the screen with its frame, its keys
// on its picture and its option buttons in it.
TEST_F(SmallScreen, TheRemoteControlLiesWholeOnTheScreen)
{
    frmQuillhavenSuite &form = maximised(m_window);
    const QRect screen = form.screen()->availableGeometry();
    struct Case
    {
        const char *name;
        QPoint stored; // the frame's stored top left; (-9, -9) none
    };
    for (const Case &c : {Case{"first opening", {-9, -9}}, Case{"stored low on the screen", {700, 300}}}) {
        SCOPED_TRACE(c.name);
        UserSettings.RCRect = {};
        if (c.stored.x() != -9)
            UserSettings.RCRect = {c.stored.y() + 710, c.stored.x(), c.stored.x() + 221, c.stored.y()};
        form.cToolbarCorvath->ClickButton(form.cToolbarCorvath->ButtonIndex(QStringLiteral("ShowRC")));
        ASSERT_TRUE(testsupport::waitFor([&] { return form.RCWindow && form.RCWindow->isVisible(); }));
        QWidget &remote = *form.RCWindow;
        ASSERT_TRUE(testsupport::waitFor([&] { return remote.frameGeometry() != remote.geometry(); }));
        testsupport::waitFor([&] { return screen.contains(remote.frameGeometry()); });
        testsupport::settle(300);
        EXPECT_TRUE(screen.contains(remote.frameGeometry()))
            << rectText(remote.frameGeometry()).toStdString() << " on " << rectText(screen).toStdString();
        const QWidget *picture = remote.findChild<QWidget *>(QStringLiteral("Picture1"));
        ASSERT_NE(picture, nullptr);
        for (const QWidget *key : picture->findChildren<QWidget *>())
            EXPECT_TRUE(picture->rect().contains(key->geometry())) << key->objectName().toStdString();
        for (const QWidget *option : remote.findChildren<QRadioButton *>())
            EXPECT_TRUE(remote.rect().contains(option->geometry()) &&
                        !option->geometry().intersects(picture->geometry()))
                << option->objectName().toStdString() << " at " << rectText(option->geometry()).toStdString();
        form.cToolbarCorvath->ClickButton(form.cToolbarCorvath->ButtonIndex(QStringLiteral("ShowRC")));
        ASSERT_TRUE(testsupport::waitFor([&] { return !form.RCWindow; }));
    }
}

// A dialog opened before any window's frame is known (the first one after the start, on a slow
// window manager) is fitted without a title bar; once framed, it still lies whole on the screen.
TEST_F(SmallScreen, ATallDialogFittedBeforeItsFrameIsKnownIsRefittedOnceFramed)
{
    tv::frmTimerEvent dialog(nullptr);
    dialog.show();
    const QRect screen = dialog.screen()->availableGeometry();
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog.frameGeometry() != dialog.geometry(); }));
    EXPECT_TRUE(testsupport::waitFor([&] { return screen.contains(dialog.frameGeometry()); }))
        << rectText(dialog.frameGeometry()).toStdString() << " on " << rectText(screen).toStdString();
    EXPECT_GE(dialog.height(), dialog.minimumHeight());
}

// Enter in a field presses the dialog's default button (the search box of the add-timer dialog
// searches instead, as its own test shows).
TEST_F(SmallScreen, EnterInAFieldPressesTheDefaultButton)
{
    frmQuillhavenSuite &form = maximised(m_window);
    using Make = std::function<QDialog *(QWidget *)>;
    struct Case
    {
        const char *name;
        Make make;
        const char *field;
        const char *button;
    };
    const Case cases[] = {
        {"add timer", [](QWidget *o) { return new tv::frmTimerEvent(o); }, "txtDescription", "Command3"},
        {"add from the EPG", [](QWidget *o) { return new tv::frmAddTimerEvent(o); }, "txtDescription",
         "Command3"},
        {"edit timer", [](QWidget *o) { return new tv::frmEditTimerEvent(o); }, "txtDescription", "Command1"},
        {"new profile", [](QWidget *o) { return new frmNewProfiles(o); }, "txtName", "cmdSave"},
        {"live-TV options", [](QWidget *o) { return new frmOptionsVistrel(o); }, "Text1", "cmdSave"},
        {"telnet options", [](QWidget *o) { return new frmOptionsTelnetSession(o); }, "txtAppPath",
         "cmdSave"},
        {"recordings folder", [](QWidget *o) { return new frmOptionsMarrowby(o); }, "Text1", "cmdSave"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog(c.make(&form));
        // Each button only counts its presses: no save, no dialog of its own.
        QStringList pressed;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
            QObject::connect(button, &QPushButton::clicked,
                             [&pressed, button] { pressed << button->objectName(); });
        }
        dialog->show();
        testsupport::settle(200);
        auto *field = dialog->findChild<QLineEdit *>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(pressed, QStringList{QString::fromLatin1(c.button)});
        dialog->hide();
    }
}

// What the screen shows of the window: every native window of a shown widget mapped where the
// widget lies, and the window laid out for its real size.
void expectShownAsLaidOut(frmQuillhavenSuite &form, const char *state)
{
    SCOPED_TRACE(state);
    testsupport::settle(1500);
    const QString display = qEnvironmentVariable("DISPLAY");
    const QRect real = mainwindowtest::outerRect(display, std::uint32_t(form.winId()));
    EXPECT_EQ(real.size(), form.frameGeometry().size()) << rectText(real).toStdString();
    EXPECT_EQ(form.pctMain->width(), form.width());
    const QWidget *container = form.ViewContainer(form.CurrentView);
    EXPECT_EQ(container->width(), form.pctMain->width());
    EXPECT_EQ(container->y() + container->height(), form.pctMain->height());
    int native = 0;
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        if (!widget->isVisible() || !widget->internalWinId() || widget->window() != &form)
            continue;
        ++native;
        const mainwindowtest::NativeWindow shown =
            mainwindowtest::nativeWindow(display, std::uint32_t(widget->internalWinId()));
        const QRect laidOut(widget->mapTo(widget->nativeParentWidget(), QPoint()), widget->size());
        EXPECT_TRUE(shown.viewable) << widget->objectName().toStdString();
        EXPECT_TRUE(shown.geometry == laidOut)
            << widget->objectName().toStdString() << " shown at " << rectText(shown.geometry).toStdString()
            << ", laid out at " << rectText(laidOut).toStdString();
    }
    EXPECT_GT(native, 0);
}

// "Always on top" on and off in a maximised window, then the recordings view and the TV view
// again: each time the screen shows the panes of the view as the window lays them out.
TEST_F(SmallScreen, AlwaysOnTopKeepsEveryViewShownAsLaidOut)
{
    frmQuillhavenSuite &form = maximised(m_window);
    const auto click = [](ui::Toolbar *bar, const char *key) {
        bar->ClickButton(bar->ButtonIndex(QString::fromLatin1(key)));
    };
    expectShownAsLaidOut(form, "maximised");
    click(form.cToolbar1, "AOT");
    ASSERT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    expectShownAsLaidOut(form, "on top");
    EXPECT_TRUE(form.isMaximized());
    const QString display = qEnvironmentVariable("DISPLAY");
    EXPECT_TRUE(mainwindowtest::hasWindowState(display, std::uint32_t(form.winId()), "_NET_WM_STATE_ABOVE"));
    click(form.cToolbar1, "AOT");
    ASSERT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    expectShownAsLaidOut(form, "on top and off again");
    EXPECT_TRUE(form.isMaximized());
    EXPECT_FALSE(mainwindowtest::hasWindowState(display, std::uint32_t(form.winId()), "_NET_WM_STATE_ABOVE"));
    click(form.cToolbarHaupt, "Marrowby");
    expectShownAsLaidOut(form, "recordings view");
    click(form.cToolbarHaupt, "Vistrel");
    expectShownAsLaidOut(form, "TV view");
}

// The download queue in the recordings view from a first start: the columns a running download
// needs are in view without scrolling sideways; a width the user set stays, and the widths the
// program narrowed are no choice of the user's to store.
TEST_F(SmallScreen, TheQueueShowsStatusAndProgressWithoutScrolling)
{
    struct Case
    {
        const char *name;
        qint16 source; // the stored Source width; the default one is no choice of the user's
    };
    const Case cases[] = {{"first start", cUserSettings().grdDownloadQueue_Source_Width},
                          {"a chosen width", 330}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserSettings.grdDownloadQueue_Source_Width = c.source;
        frmQuillhavenSuite &form = maximised(m_window);
        form.cToolbarHaupt->ClickButton(form.cToolbarHaupt->ButtonIndex(QStringLiteral("Marrowby")));
        testsupport::settle(300);
        ui::Grid &queue = *form.grdDownloadQueue;
        ASSERT_TRUE(queue.isVisible());
        const QRect viewport = queue.viewport()->rect();
        const bool firstStart = c.source == cUserSettings().grdDownloadQueue_Source_Width;
        for (const char *key : {"Status", "Progress"}) {
            if (!firstStart)
                break;
            const int column = queue.ColumnIndex(QLatin1String(key)) - 1;
            const QRect shown(queue.columnViewportPosition(column), 0, queue.columnWidth(column), 1);
            EXPECT_TRUE(viewport.contains(shown)) << key << " at " << rectText(shown).toStdString() << " in "
                                                  << rectText(viewport).toStdString();
        }
        if (!firstStart) {
            EXPECT_EQ(queue.ColumnWidth(QStringLiteral("Source")), c.source);
        }
        // The widths closing stores.
        EXPECT_EQ(queue.ChosenColumnWidth(QStringLiteral("Source")), c.source);
        EXPECT_EQ(queue.ChosenColumnWidth(QStringLiteral("Destination")),
                  cUserSettings().grdDownloadQueue_Destination_Width);
        m_window->hide();
        m_window.reset();
    }
}

// A status text wider than the screen (a download's long path) is cut at the window's edge: the
// maximised window keeps its place and size.
TEST_F(SmallScreen, ALongStatusTextKeepsTheWindowInItsPlace)
{
    frmQuillhavenSuite &form = maximised(m_window);
    const QRect before = form.frameGeometry();
    ASSERT_TRUE(form.screen()->availableGeometry().contains(before));
    form.SetStatusText(QStringLiteral("Downloading /hdd/movie/") + QString(300, QLatin1Char('x')));
    testsupport::settle(1000);
    EXPECT_EQ(form.frameGeometry(), before) << rectText(form.frameGeometry()).toStdString();
    EXPECT_TRUE(form.isMaximized());
}

// In German on a small screen the timer view's group captions and the queue's long status text (with
// its queue file's path) read whole.
TEST_F(SmallScreen, InGermanTheTimerGroupsAndALongQueueStatusReadWhole)
{
    LanguageId = QStringLiteral("Resource.German");
    frmQuillhavenSuite &form = maximised(m_window);
    coretest::ModalAnswerer answerer; // the timer view says that there is no receiver
    form.cToolbarHaupt->ClickButton(form.cToolbarHaupt->ButtonIndex(QStringLiteral("TimerManager")));
    form.SetStatusText(mdLanguage::LoadLanguageString(4110).arg(
        QStringLiteral("/home/benutzer/Downloads/Warteschlange.xml")));
    testsupport::settle(500);
    ASSERT_EQ(form.tvwColumns->topLevelItemCount(), 2);
    QStringList cut;
    for (const QString &line : mainwindowtest::cutCaptions(&form))
        if (line.contains(QLatin1String("top row")) || line.startsWith(QLatin1String("StatusBar1")))
            cut << line;
    EXPECT_EQ(cut, QStringList());
    LanguageId = QStringLiteral("Resource.English");
}

// "Always on top" stored on in a maximised window: the next start shows every pane where the window
// lays it out, and the live-TV player draws into its pane, not into a window of its own.
TEST_F(SmallScreen, AStartOnTopInAMaximisedWindowShowsThePanesAndThePlayerInThem)
{
    testsupport::SimulatedReceiver receiver;
    UserSettings.AOT = 1;
    std::unique_ptr<cMainWindowBase> started = startAsTheProgram(receiver, 2);
    ASSERT_TRUE(started);
    auto &form = static_cast<frmQuillhavenSuite &>(*started);
    ASSERT_TRUE(testsupport::waitFor([&] { return form.isMaximized(); }));
    EXPECT_TRUE(form.cToolbar1->ButtonPressed(QStringLiteral("AOT")));
    const QString display = qEnvironmentVariable("DISPLAY");
    const std::uint32_t native = std::uint32_t(form.winId());
    EXPECT_TRUE(mainwindowtest::hasWindowState(display, native, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(mainwindowtest::hasWindowState(display, native, "_NET_WM_STATE_MAXIMIZED_VERT"));
    // Live TV starts by itself after the start.
    EXPECT_TRUE(testsupport::waitFor([&] { return form.VLCPlugin1->State() == player::PlayerState::Playing; },
                                     60000));
    expectShownAsLaidOut(form, "started on top and maximised");
    EXPECT_EQ(mainwindowtest::programWindows(display, QCoreApplication::applicationPid(), QByteArray()),
              QList<std::uint32_t>{native});
    form.close();
}

// A start in the maximised state keeps the size and place the window had before it was maximised:
// un-maximised, it shows them again, frame included. Moved by the user and maximised again, the
// close stores the place it was moved to.
TEST_F(SmallScreen, UnMaximisedAfterAMaximisedStartTheWindowIsWhereItWasBefore)
{
    testsupport::SimulatedReceiver receiver;
    const QRect before(70, 50, 800, 560);
    UserSettings.FromRect = {before.left(), before.top(), before.left() + before.width(),
                             before.top() + before.height()};
    std::unique_ptr<cMainWindowBase> started = startAsTheProgram(receiver, 2);
    ASSERT_TRUE(started);
    auto &form = static_cast<frmQuillhavenSuite &>(*started);
    ASSERT_TRUE(testsupport::waitFor([&] { return form.isMaximized(); }));
    testsupport::settle(1000);
    form.showNormal();
    testsupport::waitFor([&] { return form.frameGeometry() == before; });
    testsupport::settle(1500);
    EXPECT_EQ(rectText(form.frameGeometry()).toStdString(), rectText(before).toStdString());
    const QString display = qEnvironmentVariable("DISPLAY");
    EXPECT_EQ(rectText(mainwindowtest::outerRect(display, std::uint32_t(form.winId()))).toStdString(),
              rectText(before).toStdString());
    const QRect moved = before.translated(40, 30);
    form.move(moved.topLeft());
    testsupport::waitFor([&] { return form.frameGeometry() == moved; });
    testsupport::settle(500);
    form.showMaximized();
    ASSERT_TRUE(testsupport::waitFor([&] { return form.isMaximized(); }));
    testsupport::settle(500);
    form.close();
    started.reset();
    UserSettings = {};
    mdSettings::Properties_Load();
    const auto &stored = UserSettings.FromRect;
    EXPECT_EQ(rectText(QRect(QPoint(stored.Left, stored.Top), QPoint(stored.Right - 1, stored.Bottom - 1)))
                  .toStdString(),
              rectText(moved).toStdString());
    EXPECT_EQ(UserSettings.WindowState, 2);
}

int main(int argc, char **argv)
{
    // Started again on a virtual display of its own.
    if (qEnvironmentVariableIsEmpty("QHS_SMALL_SCREEN")) {
        qputenv("QHS_SMALL_SCREEN", "1");
        // Live TV plays here on the display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        mainwindowtest::useDisplaySanitizerSettings(environment);
        // Only the stacks: a preload would reach the display server and the window manager too (the
        // sanitizer build links this test with the plugins kept loaded instead).
        if (environment.contains("ASAN_OPTIONS"))
            qputenv("ASAN_OPTIONS", environment.value("ASAN_OPTIONS").toLocal8Bit());
        const QByteArray screen = QByteArray("-screen 0 ") + QByteArray::number(kScreen.width()) + 'x' +
                                  QByteArray::number(kScreen.height()) + "x24 -nolisten tcp";
        std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                 const_cast<char *>("-s"), const_cast<char *>(screen.constData())};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
