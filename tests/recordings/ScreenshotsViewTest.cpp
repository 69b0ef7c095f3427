// The screenshot view in the window against the simulated receiver: the request and its composed
// frame, failures, a newer request replacing the older, the automatic aspect rule, the frame and
// its scroll bars in panes of every size, the remote control's keys, the aspect button, saving and
// the wallpaper.
#include "tests/mainwindow/MainWindowFixture.h"

#include "components/busyindicator/SpinnowLoad.h"
#include "core/helpers/mdLanguage.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ProcessObject.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Toolbar.h"
#include "recordings/ScreenshotGeometry.h"
#include "recordings/ScreenshotsView.h"
#include "recordings/frmSaveScreenShot.h"
#include "servers/common/QueryServerClient.h"
#include "servers/screenshot/CorvathClient.h"
#include "tests/platform/desktop/PrivateBus.h"
#include "tests/support/PicturesHome.h"
#include "tests/support/PrintQString.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tv/frmRC.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <optional>

using namespace qhs;
using qhs::corvath::CorvathClient;

namespace mainwindowtest {

namespace {

constexpr int kGenerousMs = 30000;
const QRgb kBlack = qRgb(0, 0, 0);

QString text(qint16 id)
{
    return mdLanguage::LoadLanguageString(id);
}

// Colours equal but for what a JPEG at quality 100 may change.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 12 && std::abs(qGreen(a) - qGreen(b)) <= 12 &&
           std::abs(qBlue(a) - qBlue(b)) <= 12;
}

QString cache(const QString &name)
{
    return mdFolder::GetInternetCacheFolder() + QLatin1Char('/') + name;
}

class ScreenshotsViewTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_home.emplace(home());
        answerer.continueErrors();
        receiver.emplace();
        qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver->ftpPort()));
        CurrentProfile->IP = receiver->host();
        CurrentProfile->UserName = receiver->user();
        CurrentProfile->Passwort = receiver->password();
        CurrentProfile->HTTPPort = QString::number(receiver->httpPort());
    }
    void TearDown() override
    {
        EXPECT_EQ(answerer.unexpected, 0) << answerer.seen.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(answerer.reports.isEmpty()) << answerer.reports.join(QLatin1Char('|')).toStdString();
        MainWindowTest::TearDown();
        m_home.reset();
        qunsetenv("QHS_RECEIVER_FTP_PORT");
    }
    QString pictures() const { return m_home->pictures(); }

    // The window in the screenshot view, its server hosted in this process.
    ScreenshotsView &openView()
    {
        open();
        window().cToolbarHaupt->ClickButton(window().cToolbarHaupt->ButtonIndex(QStringLiteral("Corvath")));
        ScreenshotsView &view = window().Screenshots();
        view.CreateServer = [] { return CorvathClient::createInProcess(); };
        view.Saving().now = [] { return QDateTime(QDate(2007, 12, 24), QTime(20, 15, 3)); };
        return view;
    }
    void setScreenshotData(const QByteArray &json)
    {
        receiver->setData(QJsonDocument::fromJson(R"j({"screenshot": )j" + json + "}").object());
    }
    // Waits until the running request has ended (done or failed).
    bool finished()
    {
        return testsupport::waitFor(
            [&] { return !window().lcCorvath && !window().SpinnowScreenShotDownload->isVisible(); },
            kGenerousMs);
    }
    bool shoot(qint16 type)
    {
        window().Screenshots().GetScreenShot(type);
        return finished();
    }
    void clickMenu(const char *key)
    {
        window().m_cMenuPopUp_Click(window().m_cMenuPopUp->IndexForKey(QString::fromLatin1(key)));
    }
    void clickCorvath(const char *key)
    {
        window().cToolbarCorvath->ClickButton(
            window().cToolbarCorvath->ButtonIndex(QString::fromLatin1(key)));
    }
    bool aprChecked() { return window().cToolbarCorvath->ButtonPressed(QStringLiteral("APR")); }
    QImage frame() { return window().pctScreenShotPlaceHolder->Picture(); }
    QStringList paneLines() { return window().pctTopCorvath->PrintedLines(); }
    QStringList infoLines(const QString &size, const QString &aspect)
    {
        return {text(479) + QLatin1Char('\t') + size, text(480) + QLatin1Char('\t') + aspect};
    }

    std::optional<testsupport::SimulatedReceiver> receiver;
    // Closes what nobody expected, so a test never hangs on a dialog.
    coretest::ModalAnswerer answerer;

private:
    std::optional<testsupport::PicturesHome> m_home;
};

} // namespace

TEST_F(ScreenshotsViewTest, EachTypeComposesItsFrameFromTheReceiversPictures)
{
    openView();
    struct Case
    {
        const char *menuItem;
        qint16 type;
        QStringList targets;
    };
    const Case cases[] = {
        {"CorvathPopUp(1)", 0, {"/body?mode=controlScreenShot", "/cgi-bin/osdshot?display=no"}},
        {"CorvathPopUp(0)", 1, {"/body?mode=controlScreenShot"}},
        {"CorvathPopUp(2)", 2, {"/cgi-bin/osdshot?display=no"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menuItem);
        receiver->clearRequests();
        clickMenu(c.menuItem);
        // Requesting: the pane says so, the frame is hidden, the indicator turns.
        EXPECT_EQ(window().Screenshots().ScreenShotType, c.type);
        ASSERT_TRUE(finished());
        EXPECT_EQ(receiver->httpTargets(), c.targets);
        EXPECT_EQ(paneLines(), infoLines("720 x 576", "4:3"));
        EXPECT_FALSE(aprChecked());
        EXPECT_TRUE(window().pctScreenShotPlaceHolder->isVisible());
        EXPECT_FALSE(QApplication::overrideCursor());

        const QImage shown = frame();
        ASSERT_EQ(shown.size(), QSize(720, 576));
        EXPECT_EQ(shown.pixel(100, 100), kBlack);
        const QImage tv(cache("qhs_2.bmp"));
        const QImage osd(cache("qhs_1.gif"));
        // The simulated TV picture is 64 x 36 and the OSD 40 x 24 with an opaque bar in rows 6 to 11;
        // both are drawn at the left edge, centred vertically.
        if (c.type == 0) {
            EXPECT_EQ(shown.pixel(2, 270 + 2), tv.pixel(2, 2));
            EXPECT_EQ(shown.pixel(5, 270 + 8), osd.pixel(5, 8) | 0xFF000000u);
            EXPECT_EQ(shown.pixel(50, 270 + 8), tv.pixel(50, 8));
        } else if (c.type == 1) {
            EXPECT_EQ(shown.pixel(5, 270 + 8), tv.pixel(5, 8));
        } else {
            EXPECT_EQ(shown.pixel(5, 276 + 8), osd.pixel(5, 8) | 0xFF000000u);
            EXPECT_EQ(shown.pixel(5, 276 + 2), kBlack);
        }
    }
}

TEST_F(ScreenshotsViewTest, RequestShowsItsStateAndAFailureLeavesAnEmptyPaneWithTheReason)
{
    ScreenshotsView &view = openView();
    ASSERT_TRUE(shoot(0));
    view.GetScreenShot(0);
    EXPECT_EQ(paneLines(), QStringList{text(402)});
    EXPECT_FALSE(window().pctScreenShotPlaceHolder->isVisible());
    EXPECT_TRUE(window().SpinnowScreenShotDownload->isVisible());
    EXPECT_TRUE(window().lcCorvath);
    ASSERT_TRUE(finished());

    CurrentProfile->Passwort = QStringLiteral("wrong");
    ASSERT_TRUE(shoot(1));
    EXPECT_EQ(window().StatusText(), text(2004));
    EXPECT_TRUE(paneLines().isEmpty());
    EXPECT_FALSE(window().pctScreenShotPlaceHolder->isVisible());
    EXPECT_FALSE(window().HScroll1->isVisible());
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_EQ(view.ScreenShotType, 1);

    // The aspect button renders the last completed screenshot's files with the last type; the
    // server removed the TV picture when the failed request began, so that is reported and the
    // frame stays hidden.
    clickCorvath("APR");
    EXPECT_FALSE(window().pctScreenShotPlaceHolder->isVisible());
    ASSERT_EQ(answerer.reports.size(), 1);
    EXPECT_TRUE(answerer.reports.first().contains(QStringLiteral("qhs_2.bmp")));
    EXPECT_TRUE(answerer.reports.first().contains(QStringLiteral("cToolbarCorvath_ButtonClick")));
    answerer.reports.clear();
}

TEST_F(ScreenshotsViewTest, AServerThatCannotStartEndsTheRequestLikeAFailure)
{
    ScreenshotsView &view = openView();
    const QString empty = home() + QStringLiteral("/no-programs");
    QDir().mkpath(empty);
    component::setProgramFolder(empty);
    view.CreateServer = [] { return CorvathClient::create(); };
    const bool ended = shoot(0);
    component::setProgramFolder(QString());
    ASSERT_TRUE(ended);
    EXPECT_FALSE(window().StatusText().isEmpty());
    EXPECT_TRUE(paneLines().isEmpty());
    EXPECT_FALSE(window().pctScreenShotPlaceHolder->isVisible());
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(ScreenshotsViewTest, ANewerRequestReleasesTheOlderOne)
{
    ScreenshotsView &view = openView();
    // The screenshot server programs themselves: releasing one ends its process.
    component::setProgramFolder(testsupport::binDir());
    QList<QPointer<CorvathClient>> servers;
    view.CreateServer = [&] {
        auto server = CorvathClient::create();
        servers << server.get();
        return server;
    };
    view.GetScreenShot(1);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return servers.at(0) && servers.at(0)->object()->serverProcessId() != 0; }));
    const qint64 first = servers.at(0)->object()->serverProcessId();
    view.GetScreenShot(2);
    ASSERT_TRUE(finished());
    component::setProgramFolder(QString());
    ASSERT_EQ(servers.size(), 2);
    EXPECT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return servers.at(0).isNull();
    }));
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(first)); }, kGenerousMs));
    testsupport::settle(500);
    EXPECT_EQ(view.ScreenShotType, 2);
    EXPECT_EQ(paneLines(), infoLines("720 x 576", "4:3"));
    // Only the OSD shows: the TV picture's rows stay black.
    EXPECT_EQ(frame().pixel(5, 276 + 8), QImage(cache("qhs_1.gif")).pixel(5, 8) | 0xFF000000u);
    EXPECT_EQ(frame().pixel(50, 276 + 8), kBlack);
}

// A screenshot server that says "done" with a step and then works on without end in the middle of its
// next message: while the program waits for it the status bar says so, never "done", and once the
// server is given up the status says it failed.
TEST_F(ScreenshotsViewTest, AServerStuckInItsAnswerIsWaitedForAndNeverLeftAtDone)
{
    ScreenshotsView &view = openView();
    const QString program = QStringLiteral("qhs-component-testserver");
    constexpr int limitMs = 4000;
    qputenv("QHS_TESTSERVER_MESSAGES", (text(1900) + '\n' + text(2002)).toUtf8());
    component::setProgramFolder(testsupport::binDir());
    component::registerServerProgram("cCorvath", program);
    component::setNoProgressLimitMs(limitMs);
    const auto restore = qScopeGuard([] {
        qunsetenv("QHS_TESTSERVER_MESSAGES");
        component::registerServerProgram("cCorvath", "corvath");
        component::setNoProgressLimitMs(component::DefaultNoProgressLimitMs);
        component::setProgramFolder(QString());
    });
    view.CreateServer = [] { return CorvathClient::create(); };
    window().SetStatusText(QString());
    view.GetScreenShot(0);
    QStringList shown;
    ASSERT_TRUE(testsupport::waitFor([&] {
        if (shown.isEmpty() || shown.last() != window().StatusText())
            shown.append(window().StatusText());
        return !window().lcCorvath && !window().SpinnowScreenShotDownload->isVisible();
    })) << shown.join(" | ").toStdString();
    const QString trace = shown.join(" | ");
    const qsizetype done = shown.lastIndexOf(text(2002));
    ASSERT_GE(done, 0) << trace.toStdString();
    const QStringList after = shown.mid(done + 1);
    bool waited = false;
    for (int s = 1; s * 1000 < limitMs; ++s)
        waited =
            waited || after.contains(servers::QueryServerClient::WaitingText(program, s * 1000, limitMs));
    EXPECT_TRUE(waited) << trace.toStdString();
    EXPECT_EQ(shown.last(), text(3786).arg(text(3796).arg(program))) << trace.toStdString();
}

// The user changes the profile while a screenshot is read: the old receiver's picture and its
// details are not shown, and the request ends (no busy indicator, the normal pointer).
TEST_F(ScreenshotsViewTest, APictureFromTheReceiverOfTheProfileBeforeIsNotShown)
{
    ScreenshotsView &view = openView();
    auto other = std::make_shared<cProfiles>(*CurrentProfile);
    other->IP = QStringLiteral("127.0.0.2");
    QTimer::singleShot(0, &window(), [&] { CurrentProfile = other; });
    view.GetScreenShot(0);
    ASSERT_TRUE(finished());
    testsupport::settle(200);
    EXPECT_FALSE(window().pctScreenShotPlaceHolder->isVisible());
    EXPECT_TRUE(frame().isNull());
    EXPECT_TRUE(paneLines().isEmpty());
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_EQ(view.ScreenShotWidth, 0);
}

TEST_F(ScreenshotsViewTest, AutomaticAspectRule)
{
    ScreenshotsView &view = openView();
    struct Case
    {
        const char *format;
        qint16 setting;
        const char *lines;
        bool checked;
        int firstRow; // the TV picture's first row in the frame at x 100, -1: not that wide
        int lastRow;
    };
    const Case cases[] = {
        {"720x576 (4:3)", 1, "720 x 576", false, -1, -1}, {"720x576 (16:9)", 1, "720 x 576", true, 86, 490},
        {"544x576 (4:3)", 1, "544 x 576", true, 18, 557}, {"720x576 (16:9)", 0, "720 x 576", false, -1, -1},
        {"0x0 (0:0)", 1, "720 x 576", false, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        setScreenshotData(QByteArray(R"j({"format": ")j") + c.format + "\"}");
        UserSettings.iSHowScreenShotAutomaticallyAR = c.setting;
        ASSERT_TRUE(shoot(0));
        EXPECT_EQ(paneLines().value(0), infoLines(c.lines, {}).value(0));
        EXPECT_EQ(aprChecked(), c.checked);
        const QImage shown = frame();
        if (c.firstRow < 0) {
            EXPECT_EQ(shown.pixel(100, 300), kBlack); // 64 pixels wide, at its own size
            continue;
        }
        const QRgb tv = QImage(cache("qhs_2.bmp")).pixel(0, 0);
        EXPECT_EQ(shown.pixel(100, c.firstRow - 1), kBlack);
        EXPECT_TRUE(near(shown.pixel(100, c.firstRow), tv));
        EXPECT_TRUE(near(shown.pixel(700, c.lastRow), tv));
        EXPECT_EQ(shown.pixel(100, c.lastRow + 1), kBlack);
        EXPECT_FALSE(QFile::exists(cache("qhs_2.jpg")));
    }
    EXPECT_EQ(view.ScreenShotFormat, QStringLiteral("4:3"));
}

TEST_F(ScreenshotsViewTest, FrameAndScrollBarsFollowThePane)
{
    openView();
    ui::PictureBox *pane = window().pctTopCorvath;
    // Before the first screenshot there is no frame to scroll, whatever the pane's size.
    pane->resize(300, 200);
    EXPECT_FALSE(window().pctScreenShotPlaceHolder->isVisible());
    EXPECT_FALSE(window().HScroll1->isVisible());
    EXPECT_FALSE(window().VScroll1->isVisible());
    EXPECT_FALSE(window().picGrip->isVisible());
    ASSERT_TRUE(shoot(1));
    // The status lines ("Size:", "Aspect ratio:") stay whole: the frame starts right of them.
    const double textRight = window().Screenshots().StatusTextRight();
    const QFontMetrics metrics = pane->fontMetrics();
    ASSERT_GE(textRight, (14 * metrics.horizontalAdvance(QLatin1Char('0')) +
                          metrics.horizontalAdvance(QStringLiteral("720 x 576"))) *
                             15);
    ui::PictureBox *frameBox = window().pctScreenShotPlaceHolder;
    QScrollBar *h = window().HScroll1;
    QScrollBar *v = window().VScroll1;
    struct Case
    {
        const char *name;
        QSize pane;
        bool hBar, vBar;
    };
    const Case cases[] = {
        {"wide", {1200, 700}, false, false},
        {"wide, centring would cover the lines", {1000, 700}, false, false},
        {"narrow and tall", {600, 800}, true, false},
        {"narrow, the bar's allowance needs the other", {600, 590}, true, true},
        {"small", {400, 300}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->resize(c.pane);
        QCoreApplication::processEvents();
        EXPECT_EQ(ui::WidthOf(frameBox), 10800);
        EXPECT_EQ(ui::HeightOf(frameBox), 8640);
        EXPECT_EQ(h->isVisible(), c.hBar);
        EXPECT_EQ(v->isVisible(), c.vBar);
        EXPECT_EQ(window().picGrip->isVisible(), c.hBar && c.vBar);
        const recordings::ScrollBarLayout bars = recordings::LayOutScrollBars(
            pane->ScaleWidth(), pane->ScaleHeight(), window().PlaceholderWidth + textRight,
            window().PlaceholderHeight, 10800, 8640);
        EXPECT_GE(ui::LeftOf(frameBox), textRight - h->value());
        if (!c.hBar && !c.vBar) {
            EXPECT_EQ(ui::LeftOf(frameBox),
                      *recordings::FrameLeftBesideText(c.pane.width() * 15, 10800, textRight));
            EXPECT_EQ(ui::TopOf(frameBox), (c.pane.height() * 15 - 8640) / 2);
            EXPECT_EQ(h->value(), 0);
            EXPECT_EQ(v->value(), 0);
        }
        if (c.hBar) {
            EXPECT_EQ(ui::TopOf(h), bars.hTop);
            EXPECT_EQ(ui::WidthOf(h), bars.hWidth);
            EXPECT_EQ(h->maximum(), bars.hMax);
            EXPECT_EQ(h->pageStep(), 1080);
            EXPECT_EQ(h->singleStep(), 270);
            const int value = std::min(600, h->maximum()); // whole pixels
            h->setValue(value);
            EXPECT_EQ(ui::LeftOf(frameBox), textRight - value);
        }
        if (c.vBar) {
            EXPECT_EQ(ui::LeftOf(v), bars.vLeft);
            EXPECT_EQ(ui::HeightOf(v), bars.vHeight);
            EXPECT_EQ(v->maximum(), bars.vMax);
            EXPECT_EQ(v->pageStep(), 864);
            EXPECT_EQ(v->singleStep(), 216);
            const int value = std::min(300, v->maximum());
            v->setValue(value);
            EXPECT_EQ(ui::TopOf(frameBox), -value);
        }
        if (c.hBar && c.vBar) {
            EXPECT_EQ(ui::LeftOf(window().picGrip), ui::LeftOf(v));
            EXPECT_EQ(ui::TopOf(window().picGrip), ui::TopOf(h));
        }
    }
    // Grown again: the frame is placed, then the bars' values go back to 0, which moves its
    // edges to their start (beside the lines); the next resize places it again.
    pane->resize(1200, 700);
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(window().picGrip->isVisible());
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(ui::LeftOf(frameBox), textRight);
    EXPECT_EQ(ui::TopOf(frameBox), 0);
    pane->resize(1202, 700);
    EXPECT_EQ(ui::LeftOf(frameBox), 3615);
    EXPECT_EQ(ui::TopOf(frameBox), 930);
    // The busy indicator sits in the middle of the pane.
    EXPECT_NEAR(ui::LeftOf(window().SpinnowScreenShotDownload),
                (1202 * 15 - ui::WidthOf(window().SpinnowScreenShotDownload)) / 2, 15);
}

TEST_F(ScreenshotsViewTest, RemoteKeySendsTheKeyThenAScreenshotOfTheChosenMode)
{
    ScreenshotsView &view = openView();
    // From the TV view: the remote's screenshots arrive in the screenshot view all the same.
    window().cToolbarHaupt->ClickButton(window().cToolbarHaupt->ButtonIndex(QStringLiteral("Vistrel")));
    clickCorvath("ShowRC");
    QPointer<frmRC> remote = qobject_cast<frmRC *>(window().RCWindow.data());
    ASSERT_FALSE(remote.isNull());
    EXPECT_TRUE(remote->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    struct Case
    {
        int option; // -1: untouched
        qint16 type;
    };
    // The option buttons carry the types 1, 0 and 2 in this order.
    for (const Case &c : {Case{-1, 0}, Case{0, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.type);
        if (c.option >= 0)
            remote->findChild<QRadioButton *>(QStringLiteral("Option1_%1").arg(c.option))->click();
        receiver->clearRequests();
        remote->imgAction_Click(352);
        ASSERT_TRUE(finished());
        EXPECT_EQ(receiver->httpTargets().value(0), QStringLiteral("/cgi-bin/rc?352"));
        EXPECT_EQ(view.ScreenShotType, c.type);
        EXPECT_EQ(paneLines(), infoLines("720 x 576", "4:3"));
    }
    clickCorvath("ShowRC");
    EXPECT_TRUE(window().RCWindow.isNull());
    EXPECT_TRUE(testsupport::waitFor([&] { return remote.isNull(); }));

    // The remote's button leaves the screenshot alone: a resize of the pane shows it again.
    const QRgb osd = QImage(cache("qhs_1.gif")).pixel(5, 8) | 0xFF000000u;
    ASSERT_EQ(frame().pixel(5, 276 + 8), osd);
    window().cToolbarHaupt->ClickButton(window().cToolbarHaupt->ButtonIndex(QStringLiteral("Corvath")));
    window().pctTopCorvath->resize(window().pctTopCorvath->size() + QSize(20, 20));
    EXPECT_EQ(frame().pixel(5, 276 + 8), osd);
}

TEST_F(ScreenshotsViewTest, DropDownsAndTheFramesRightClickOpenTheirPopUps)
{
    ScreenshotsView &view = openView();
    ASSERT_TRUE(shoot(2));
    auto shown = [&] {
        QStringList captions;
        if (QMenu *menu = window().m_cMenuPopUp->ShownMenu())
            for (QAction *action : menu->actions())
                captions << action->text();
        return captions;
    };
    const QStringList take = {text(506), text(507), text(508)};
    const QStringList keep = {text(509), text(510)};
    view.cToolbarCorvath_DropDownPress(0, QPoint(10, 10));
    EXPECT_EQ(shown(), take);
    view.cToolbarCorvath_DropDownPress(4, QPoint(10, 10));
    EXPECT_EQ(shown(), keep);
    window().m_cMenuPopUp->ShownMenu()->close();
    testsupport::settle(50);
    view.pctScreenShotPlaceHolder_MouseUp(1, 0, 5, 5);
    EXPECT_TRUE(shown().isEmpty());
    view.pctScreenShotPlaceHolder_MouseUp(2, 0, 5, 5);
    EXPECT_EQ(shown(), keep);
}

// Before the first screenshot the window has laid the frame out (and painted it black), yet saving
// and the wallpaper say there is no screenshot and write nothing.
TEST_F(ScreenshotsViewTest, BeforeAnyScreenshotTheLaidOutFrameIsNotSaved)
{
    openView();
    window().resize(1200, 800);
    window().Form_Resize();
    testsupport::settle(100);
    QStringList messages;
    for (int i = 0; i < 2; ++i)
        answerer.then([&](QWidget *shown) {
            auto *box = qobject_cast<QMessageBox *>(shown);
            messages << (box ? box->text() : shown->objectName());
            shown->close();
        });
    clickMenu("CorvathPopUp1(0)");
    clickMenu("CorvathPopUp1(1)");
    EXPECT_EQ(messages, (QStringList{text(3106), text(3106)}));
    EXPECT_TRUE(QDir(pictures()).entryList(QDir::Files).isEmpty());
}

// The demo's steps: a screenshot with the OSD bar, saved by itself, "APR", a save through the
// dialog and the wallpaper on a desktop without a portal.
TEST_F(ScreenshotsViewTest, AprSavingAndWallpaper)
{
    ScreenshotsView &view = openView();
    UserSettings.iSaveScreenShotAutomatically = 1;
    ASSERT_TRUE(shoot(0));
    ASSERT_TRUE(testsupport::waitFor([&] { return !view.Saving().Writing(); }, kGenerousMs));
    const QImage automatic(pictures() + QStringLiteral("/screenshot_24_12_2007_20_15_03.jpg"));
    EXPECT_EQ(automatic.size(), QSize(720, 576));
    UserSettings.iSaveScreenShotAutomatically = 0;

    // Checked: the 4:3 picture 720 x 540 between 18-pixel bands.
    clickCorvath("APR");
    ASSERT_TRUE(aprChecked());
    const QRgb tv = QImage(cache("qhs_2.bmp")).pixel(0, 0);
    EXPECT_EQ(frame().pixel(100, 17), kBlack);
    EXPECT_TRUE(near(frame().pixel(100, 18), tv));
    EXPECT_TRUE(near(frame().pixel(100, 557), tv));
    EXPECT_EQ(frame().pixel(100, 558), kBlack);
    // Unchecked again: the picture at its own size.
    clickCorvath("APR");
    EXPECT_EQ(frame().pixel(100, 300), kBlack);

    answerer.then([&](QWidget *widget) {
        auto *dialog = qobject_cast<recordings::SaveAsDialog *>(widget);
        ASSERT_NE(dialog, nullptr);
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        types->setCurrentIndex(1);
        emit types->activated(1);
        dialog->fileNameBox()->setText(pictures() + QStringLiteral("/mine"));
        dialog->findChild<QLineEdit *>(QStringLiteral("txtNewWidth"))->setText(QStringLiteral("360"));
        dialog->findChild<QLineEdit *>(QStringLiteral("txtNewHeight"))->setText(QStringLiteral("288"));
        dialog->accept();
    });
    clickMenu("CorvathPopUp1(0)");
    EXPECT_EQ(answerer.unexpected, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return !view.Saving().Writing(); }, kGenerousMs));
    EXPECT_EQ(window().StatusText(), text(4302).arg(pictures() + QStringLiteral("/mine.bmp")));
    QImageReader saved(pictures() + QStringLiteral("/mine.bmp"));
    EXPECT_EQ(saved.format(), QByteArray("bmp"));
    EXPECT_EQ(saved.size(), QSize(360, 288));

    testsupport::PrivateBus bus;
    ASSERT_TRUE(bus.isConnected());
    view.Saving().setDesktopBus(bus.connection());
    clickMenu("CorvathPopUp1(1)");
    const QString wallpaper = pictures() + QStringLiteral("/qhs_wallpaper_20071224_201503.bmp");
    const QString failed = text(4160).section(QStringLiteral("%1"), 0, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return window().StatusText().startsWith(failed); }, kGenerousMs));
    EXPECT_TRUE(window().StatusText().endsWith(wallpaper));
    // Cut by a narrow window, the whole text is the status bar's tooltip.
    EXPECT_EQ(window().StatusBar1Panel1->toolTip(), window().StatusText());
    EXPECT_EQ(QImage(wallpaper).size(), QSize(720, 576));
    view.Saving().setDesktopBus(QDBusConnection(QString()));
}

} // namespace mainwindowtest
