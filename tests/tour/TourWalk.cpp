/*
 * Drives the running program through the screen tour. It starts the main window through
 * mdStart::Main with a SplashWatch around it, clicks toolbar buttons by their key, opens dialogs
 * through ScreenTour and answers them, and checks the layout, the native panes and the live player
 * after the steps that change them. run() fixes the order: each view in turn, then the restarts,
 * the starts that look at the screen and last the same tour in German. m_form is set by each start
 * and cleared by each closeWindow, so every step after a restart reaches the window through m_form
 * again. A failed step never ends the tour: it becomes a note on the index page through expect or
 * m_tour.note.
 */
#include "tests/tour/TourWalk.h"

#include "core/errors/ErrorPattern.h"
#include "core/errors/RunTimeError.h"
#include "core/settings/ProgramState.h"
#include "core/start/mdStart.h"
#include "mainwindow/TelnetPaneView.h"
#include "mainwindow/cSplitter.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/player/VLCPlugin.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/TabStrip.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadQueue.h"
#include "recordings/DownloadsView.h"
#include "recordings/MovieColumns.h"
#include "recordings/QueueColumns.h"
#include "tests/mainwindow/Controls.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"
#include "tests/tour/ScreenTour.h"
#include "tests/tour/SplashWatch.h"
#include "tv/VistrelDisplay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <csignal>
#include <sys/types.h>

using namespace qhs;

namespace tour {

using mainwindowtest::isControl;
using mainwindowtest::rectText;

// downloadFolder is both where queued downloads are typed to and the base of the empty folder the
// telnet step puts in PATH.
TourWalk::TourWalk(ScreenTour &tour, testsupport::SimulatedReceiver &receiver, const QString &downloadFolder)
    : m_tour(tour), m_receiver(receiver), m_downloadFolder(downloadFolder)
{
}

TourWalk::~TourWalk() = default;

// Waits through testsupport::waitFor; on a timeout it notes "did not come: what" and returns
// false, so a caller can skip the steps that need the state or go on regardless.
template <class Condition>
bool TourWalk::expect(const QString &what, Condition condition, int timeoutMs)
{
    if (testsupport::waitFor(condition, timeoutMs))
        return true;
    m_tour.note(QStringLiteral("did not come: %1").arg(what));
    return false;
}

bool TourWalk::start(const QString &waitingShot)
{
    {
        // The watch lives only while mdStart::Main runs; its destructor notes a waiting text that
        // never came and frees the closing lock before the window is used.
        SplashWatch splash(m_tour, waitingShot);
        // Main gets a factory for the window and returns the window it owns; a result that is not
        // a frmQuillhavenSuite counts as a failed start.
        m_window = mdStart::Main([] { return std::make_unique<frmQuillhavenSuite>(); });
    }
    m_form = dynamic_cast<frmQuillhavenSuite *>(m_window.get());
    // On failure m_form stays null and the tour is given no window, so every caller returns at
    // once on false.
    if (!m_form)
        return false;
    m_tour.setWindow(m_form);
    // FirstActivatePending comes from the program state; waiting for it lets the first activation
    // finish before any step clicks or pictures.
    expect(QStringLiteral("first activation"), [] { return !FirstActivatePending; });
    // On a desktop the user maximises the first window; later starts come back as it was closed.
    if (!m_started && QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_form->showMaximized();
        expect(QStringLiteral("the window maximised"), [&] { return m_form->isMaximized(); });
        ScreenTour::settle(1000);
    }
    m_started = true;
    return true;
}

// A message box with a Yes button gets it clicked; any other dialog, or a box without Yes, is
// dismissed as Escape would, so the blocking open call always returns.
void TourWalk::answerYes(const std::function<void()> &open)
{
    m_tour.answer(open, [](QWidget *question) {
        auto *box = qobject_cast<QMessageBox *>(question);
        if (box && box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else
            ScreenTour::dismiss(question);
    });
}

// Buttons are found by key, and a key the bar lacks becomes a note rather than a click on index
// -1; a click that opens a dialog blocks here, which is why such clicks are wrapped in dialog or
// answer.
void TourWalk::click(ui::Toolbar *bar, const char *key)
{
    const int index = bar->ButtonIndex(QString::fromLatin1(key));
    if (index < 0)
        m_tour.note(QStringLiteral("no button %1").arg(QString::fromLatin1(key)));
    else
        bar->ClickButton(index);
}

// Each view switch is checked right after the settle, under the state name "view <key>", before
// any picture of it.
void TourWalk::view(const char *key)
{
    click(m_form->cToolbarHaupt, key);
    ScreenTour::settle();
    checkLayout(QStringLiteral("view %1").arg(QString::fromLatin1(key)));
}

// Notes an information panel without an event, the live-TV bar over the right pane, overlapping
// live-TV bands and a second audio box, then hands on to checkPanes.
void TourWalk::checkLayout(const QString &state)
{
    // A hidden widget gives an empty rectangle, which intersects nothing, so a hidden bar is never
    // noted as lying over the panel.
    const auto global = [](const QWidget *widget) {
        return widget->isVisible() ? QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) : QRect();
    };
    const VistrelDisplay *panel = m_form->VistrelDisplay1;
    if (panel->lblCurrentName->text().isEmpty() || panel->lblNowDescription->text().isEmpty())
        m_tour.note(QStringLiteral("%1: the information panel shows no event").arg(state));
    if (global(m_form->cReBar1).intersects(global(m_form->pctMainRight)))
        m_tour.note(QStringLiteral("%1: the live-TV bar lies over the information panel").arg(state));
    ui::ReBar *bar = m_form->cReBar1;
    // Each pair of bands is compared once, b always after a: with 3 bands the pairs 0-1, 0-2 and
    // 1-2.
    for (int a = 0; a < bar->BandCount(); ++a)
        for (int b = a + 1; b < bar->BandCount(); ++b)
            if (bar->BandRect(a).intersects(bar->BandRect(b)))
                m_tour.note(QStringLiteral("%1: live-TV bands %2 and %3 overlap")
                                .arg(state, bar->BandKey(a), bar->BandKey(b)));
    // A box counts as an audio box when its first item text equals cboAudio's; cboAudio itself
    // counts, so exactly one is expected and two or more are noted.
    int audioBoxes = 0;
    for (const QComboBox *box : m_form->findChildren<QComboBox *>())
        if (box->isVisible() && box->count() > 0 && box->itemText(0) == m_form->cboAudio->itemText(0))
            ++audioBoxes;
    if (audioBoxes > 1)
        m_tour.note(QStringLiteral("%1: %2 audio boxes shown").arg(state).arg(audioBoxes));
    checkPanes(state);
}

void TourWalk::checkPanes(const QString &state)
{
    // Every view shows its own panes and only those, over the window's whole client area.
    for (qint32 v = 1; v <= 5; ++v)
        if (m_form->ViewContainer(v)->isVisible() != (v == m_form->CurrentView))
            m_tour.note(
                QStringLiteral("%1: the panes of view %2 %3")
                    .arg(state)
                    .arg(v)
                    .arg(v == m_form->CurrentView ? QStringLiteral("are hidden") : QStringLiteral("show")));
    // pctMain must be as wide as the window, and the current view's container must be as wide as
    // pctMain and reach its bottom edge; the note gives the container's width and bottom against
    // the window.
    const QWidget *main = m_form->pctMain;
    const QWidget *container = m_form->ViewContainer(m_form->CurrentView);
    if (main->width() != m_form->width() || container->width() != main->width() ||
        container->y() + container->height() != main->height())
        m_tour.note(QStringLiteral("%1: the panes are laid out %2x%3 in a window of %4x%5")
                        .arg(state)
                        .arg(container->width())
                        .arg(container->y() + container->height())
                        .arg(m_form->width())
                        .arg(main->height()));
    // Both the TV pane and the right pane must be shown, at least 20x20, in the main window itself
    // and inside the current view's container.
    for (const QWidget *pane :
         {static_cast<const QWidget *>(m_form->pctTV), static_cast<const QWidget *>(m_form->pctMainRight)})
        if (!pane->isVisible() || pane->width() < 20 || pane->height() < 20 || pane->window() != m_form ||
            !container->isAncestorOf(pane))
            m_tour.note(QStringLiteral("%1: %2 is not shown in this view").arg(state, pane->objectName()));
    // Every control shown lies whole inside the window, but for what a pane the user closed (a
    // strip of 8 pixels at most) holds: it is clipped away with it.
    const auto inClosedPane = [&](const QWidget *part) {
        // Walks up to the window; any ancestor 8 pixels or less in width or height counts as a
        // closed pane.
        for (const QWidget *outer = part->parentWidget(); outer && outer != m_form;
             outer = outer->parentWidget())
            if (outer->width() <= 8 || outer->height() <= 8)
                return true;
        return false;
    };
    for (const QWidget *part : m_form->findChildren<QWidget *>()) {
        // The place is taken in window coordinates, so a control that passes its own pane's edge
        // but stays inside the window is not noted.
        const QRect at(part->mapTo(m_form, QPoint()), part->size());
        // Only shown controls, as isControl judges them, that belong to the main window itself are
        // checked; a dialog's or pop-up's widgets have another window.
        if (isControl(part) && part->isVisible() && part->window() == m_form &&
            !m_form->rect().contains(at) && !inClosedPane(part))
            m_tour.note(QStringLiteral("%1: %2 at %3 lies past the window's edge")
                            .arg(state, part->objectName(), rectText(at)));
    }
    // In view 2 the recordings list must show, with its header, and a viewport at least 20 pixels
    // high for rows.
    if (m_form->CurrentView == 2) {
        const ui::Grid *list = m_form->grdMovies;
        if (!list->isVisible() || !list->horizontalHeader()->isVisible() || list->viewport()->height() < 20)
            m_tour.note(QStringLiteral("%1: the recordings list shows no header or rows").arg(state));
    }
    // The layout follows the window's real size on the screen.
    const QString display = qEnvironmentVariable("DISPLAY");
    // outerRect asks the X server for the window's size; when it differs from the frame geometry
    // Qt laid out, the panes were laid out for a size the screen does not show.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && m_form->isVisible()) {
        const QRect real = mainwindowtest::outerRect(display, std::uint32_t(m_form->winId()));
        if (real.isValid() && real.size() != m_form->frameGeometry().size())
            m_tour.note(QStringLiteral("%1: the window is %2x%3 on the screen, laid out for %4x%5")
                            .arg(state)
                            .arg(real.width())
                            .arg(real.height())
                            .arg(m_form->frameGeometry().width())
                            .arg(m_form->frameGeometry().height()));
        // Each native pane shows where the window lays it out, and a pane of another view not at all.
        for (const QWidget *widget : m_form->findChildren<QWidget *>()) {
            // Only widgets with their own X window inside the main window are compared; widgets
            // flagged WA_OutsideWSRange are passed over.
            if (!widget->internalWinId() || widget->window() != m_form ||
                widget->testAttribute(Qt::WA_OutsideWSRange))
                continue;
            const mainwindowtest::NativeWindow shown =
                mainwindowtest::nativeWindow(display, std::uint32_t(widget->internalWinId()));
            // The laid-out place is taken relative to the nearest native parent, the frame in
            // which the X window's geometry is given.
            const QRect laidOut(widget->mapTo(widget->nativeParentWidget(), QPoint()), widget->size());
            // A hidden widget whose X window is still viewable is noted; a shown one must be
            // viewable at exactly its laid-out rectangle.
            if (!widget->isVisible() && shown.viewable)
                m_tour.note(QStringLiteral("%1: %2 shows, though its view is not shown")
                                .arg(state, widget->objectName()));
            else if (widget->isVisible() && (!shown.viewable || shown.geometry != laidOut))
                m_tour.note(QStringLiteral("%1: %2 shows at %3, laid out at %4")
                                .arg(state, widget->objectName(),
                                     shown.viewable ? rectText(shown.geometry) : QStringLiteral("nowhere"),
                                     rectText(laidOut)));
        }
    }
}

// Runs only on X with the player shown: checks that its native window covers its pane, that the
// player opened no window of this process matching "VLC", and that the pane shows a picture.
void TourWalk::checkPlayer(const QString &state)
{
    const QWidget *player = m_form->VLCPlugin1;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !player->isVisible())
        return;
    const QString display = qEnvironmentVariable("DISPLAY");
    const mainwindowtest::NativeWindow shown =
        mainwindowtest::nativeWindow(display, std::uint32_t(player->internalWinId()));
    const QRect laidOut(player->mapTo(player->nativeParentWidget(), QPoint()), player->size());
    if (!player->internalWinId() || !shown.viewable || shown.geometry != laidOut)
        m_tour.note(QStringLiteral("%1: the player draws outside its pane (its window %2, the pane %3)")
                        .arg(state, shown.viewable ? rectText(shown.geometry) : QStringLiteral("not shown"),
                             rectText(laidOut)));
    if (!mainwindowtest::programWindows(display, QCoreApplication::applicationPid(), "VLC").isEmpty())
        m_tour.note(QStringLiteral("%1: the player opened a window of its own").arg(state));
    // The picture: the pane on the screen shows more than its black.
    const QPoint at = player->mapToGlobal(QPoint(0, 0));
    // Grabbed from the screen at the pane's global place, so it holds what the screen shows there
    // and not what Qt paints.
    const QImage picture =
        m_form->screen()->grabWindow(0, at.x(), at.y(), player->width(), player->height()).toImage();
    QSet<QRgb> colours;
    // Sampled at every 8th pixel both ways; fewer than 3 distinct colours is taken as black or a
    // flat fill rather than a picture.
    for (int y = 0; y < picture.height(); y += 8)
        for (int x = 0; x < picture.width(); x += 8)
            colours.insert(picture.pixel(x, y));
    if (colours.size() < 3)
        m_tour.note(QStringLiteral("%1: the player's pane shows no picture").arg(state));
}

// The order matters: downloads queues recordings from the list recordingsView loaded, view
// "Vistrel" comes back before the restarts, and inGerman runs last, because setLanguageWord is not
// reset after it and every later picture would carry "de".
void TourWalk::run()
{
    tvView();
    menusAndOptions();
    liveTVAcrossOptions();
    timersView();
    recordingsView();
    downloads();
    screenshotsView();
    remoteControl();
    telnetView();
    view("Vistrel");
    m_tour.shot(QStringLiteral("tv-again"), QStringLiteral("TV view again after every other view"));
    restart();
    startFromLargerScreen();
    firstFrames();
    inGerman();
}

void TourWalk::chooseLanguage(const QString &name)
{
    // Picks the named entry in the languages dialog's List1 and pictures what its OK button
    // brings; a missing entry or OK button is noted, and the chooser is not touched further.
    m_tour.answer([&] { m_form->ShowLanguages(); },
                  [&](QWidget *chooser) {
                      auto *list = chooser->findChild<QListWidget *>(QStringLiteral("List1"));
                      const QList<QListWidgetItem *> found =
                          list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem *>();
                      auto *ok = chooser->findChild<QPushButton *>(QStringLiteral("Command1"));
                      if (found.isEmpty() || !ok) {
                          m_tour.note(QStringLiteral("languages: no %1 to choose").arg(name));
                          return;
                      }
                      list->setCurrentItem(found.first());
                      // The OK click is itself a dialog step nested in answer's action: the
                      // message it brings is pictured with "language-chosen" and closed by
                      // default.
                      m_tour.dialog(
                          QStringLiteral("language-chosen"),
                          QStringLiteral("Languages: %1 chosen, the program says when it applies").arg(name),
                          [&] { ok->click(); });
                  });
}

void TourWalk::inGerman()
{
    // The message after the choice speaks German already.
    m_tour.setLanguageWord(QStringLiteral("de"));
    chooseLanguage(QStringLiteral("German"));
    // This start gets "splash-waiting", so its splash is pictured while the held closing lock
    // keeps it waiting.
    if (!closeAndStart(QStringLiteral("the start in German failed"), QStringLiteral("splash-waiting")))
        return;
    view("Vistrel");
    // After the restart the receiver's lists come anew; up to 30 s for the channel list, as at the
    // first start.
    expect(
        QStringLiteral("channel list in German"), [&] { return m_form->grdThis->Rows() > 0; }, 30000);
    expect(QStringLiteral("channel EPG in German"), [&] { return m_form->grdThisEPG->Rows() > 0; });
    ScreenTour::settle(1000);
    m_tour.shot(QStringLiteral("tv"), QStringLiteral("TV view in German after a restart"));
    menusAndOptions();
    timersView();
    recordingsView();
    deleteQuestion();
    downloadInGerman();
    remoteControl();
    view("Vistrel");
}

void TourWalk::deleteQuestion()
{
    // The first recording is selected when the list has rows; the question is answered No, so no
    // recording is deleted.
    view("Marrowby");
    if (m_form->grdMovies->Rows() > 0)
        m_form->grdMovies->SetSelectedRow(1);
    m_tour.dialog(
        QStringLiteral("delete-question"), QStringLiteral("Recordings: delete, the question (answered No)"),
        [&] { click(m_form->cToolbarVideoManager, "DeleteMovie"); }, {},
        [](QWidget *question) {
            auto *box = qobject_cast<QMessageBox *>(question);
            if (box && box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
            else
                ScreenTour::dismiss(question);
        });
}

void TourWalk::tvView()
{
    // Up to 30 s for the channel list from the receiver; the steps after it go on even when it
    // never fills.
    expect(
        QStringLiteral("channel list"), [&] { return m_form->grdThis->Rows() > 0; }, 30000);
    // Rows start at 1 here and SelectedRow 0 stands for none, so the first channel is selected
    // when none is.
    if (m_form->grdThis->Rows() > 0 && m_form->grdThis->SelectedRow() == 0)
        m_form->grdThis->SetSelectedRow(1);
    expect(QStringLiteral("channel EPG"), [&] { return m_form->grdThisEPG->Rows() > 0; });
    ScreenTour::settle(1000);
    m_tour.shot(QStringLiteral("tv"),
                QStringLiteral("TV view: channels, the channel's EPG, information panel"));

    if (m_form->grdThisEPG->Rows() > 0)
        m_form->grdThisEPG->SetSelectedRow(1);
    m_tour.dialog(QStringLiteral("add-from-epg"),
                  QStringLiteral("EPG toolbar: add the selected event to the timers"),
                  [&] { click(m_form->cToolbarEPG, "AddToTimerlist"); });

    click(m_form->cToolbarEPG, "SearchEPGList");
    m_form->txtEPGSearch->setText(QStringLiteral("Tatort"));
    // The search runs as a user's Enter starts it: a Return key press sent straight to the search
    // box after its text is set.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(m_form->txtEPGSearch, &enter);
    expect(QStringLiteral("EPG search hits"), [&] { return m_form->grdThisEPGSearch->Rows() > 0; });
    m_tour.shot(QStringLiteral("epg-search"), QStringLiteral("TV view: EPG search for \"Tatort\""));
    // narrowWindow pictures the same search at two smaller sizes and maximises again;
    // SearchEPGList is clicked once more after it.
    narrowWindow();
    click(m_form->cToolbarEPG, "SearchEPGList");

    click(m_form->cToolbar1, "StartTV");
    // Live TV counts as playing once the player reports Playing; the pictures still need the
    // settle after it.
    expect(QStringLiteral("live TV playing"),
           [&] { return m_form->VLCPlugin1->State() == player::PlayerState::Playing; });
    // The first pictures take a few seconds to come.
    ScreenTour::settle(6000);
    checkPlayer(QStringLiteral("live TV"));
    m_tour.shot(QStringLiteral("live-tv"),
                QStringLiteral("TV view: live TV playing, the player's picture in its pane (headless, where "
                               "the player has no window to draw into, the pane stays empty)"));
    // alwaysOnTop runs while live TV plays, so its checkPlayer sees the player after the native
    // window is re-created.
    alwaysOnTop();
    m_tour.dialog(QStringLiteral("record-dropdown"), QStringLiteral("Live TV toolbar: the record drop-down"),
                  [&] { click(m_form->cToolbar1, "RecordStream"); });
    // Stopped only after the record drop-down, whose picture needs the live stream running.
    click(m_form->cToolbar1, "StopTV");
    expect(QStringLiteral("live TV stopped"),
           [&] { return m_form->VLCPlugin1->State() == player::PlayerState::Stopped; });
    m_tour.shot(QStringLiteral("live-tv-stopped"),
                QStringLiteral("TV view: live TV stopped (Stop looks disabled, Play enabled)"));
}

// 722x640 first, then the least size the window allows; each picture's name takes the size the
// window really got, which may differ from the one asked for.
void TourWalk::narrowWindow()
{
    // A user's narrow window, and the least the window allows: the panes share the room.
    for (const QSize size : {QSize(722, 640), m_form->minimumSize()}) {
        // Un-maximised first, so the resize is not held at the maximised size.
        m_form->showNormal();
        m_form->resize(size);
        ScreenTour::settle(1000);
        const QString name = QStringLiteral("epg-search-%1x%2").arg(m_form->width()).arg(m_form->height());
        checkLayout(name);
        m_tour.shot(name, QStringLiteral("TV view: EPG search in a window of %1x%2")
                              .arg(m_form->width())
                              .arg(m_form->height()));
    }
    m_form->showMaximized();
    expect(QStringLiteral("the window maximised again"), [&] { return m_form->isMaximized(); });
    ScreenTour::settle(1000);
}

void TourWalk::alwaysOnTop()
{
    // The toggle re-creates the native window: afterwards the panes follow the window's size and
    // each view shows its own.
    click(m_form->cToolbar1, "AOT");
    ScreenTour::settle(1500);
    checkLayout(QStringLiteral("always on top"));
    checkPlayer(QStringLiteral("always on top"));
    m_tour.shot(QStringLiteral("always-on-top-on"), QStringLiteral("Live TV toolbar: \"Always on top\" on"));
    click(m_form->cToolbar1, "AOT");
    ScreenTour::settle(1500);
    checkLayout(QStringLiteral("always on top off"));
    m_tour.shot(QStringLiteral("always-on-top-off"),
                QStringLiteral("Live TV toolbar: \"Always on top\" on, then off again"));
    // The recordings view and back show whether each view still gets its own panes after the
    // native window was re-created.
    view("Marrowby");
    m_tour.shot(QStringLiteral("always-on-top-recordings"),
                QStringLiteral("Recordings view after \"Always on top\" on and off"));
    view("Vistrel");
    m_tour.shot(QStringLiteral("always-on-top-tv"),
                QStringLiteral("TV view again after \"Always on top\" on and off and the recordings view"));
}

void TourWalk::menusAndOptions()
{
    m_tour.dialog(QStringLiteral("languages"), QStringLiteral("Extras, languages"),
                  [&] { m_form->ShowLanguages(); });
    m_tour.dialog(QStringLiteral("about"), QStringLiteral("Help, about"), [&] { m_form->ShowAbout(); });
    // Closed with its frame, which continues the program.
    m_tour.dialog(QStringLiteral("error"), QStringLiteral("The error dialog a failing step shows"), [] {
        // Proc runs the lambda as a named step of frmQuillhavenSuite; the RunTimeError it throws
        // brings up the error dialog this step pictures.
        Proc("frmQuillhavenSuite", "TourStep",
             [] { throw RunTimeError(5, QStringLiteral("Invalid procedure call or argument")); });
    });
    m_tour.dialog(
        QStringLiteral("options"), QStringLiteral("Extras, options"), [&] { m_form->Options(); },
        [&](QWidget *options) {
            // Every tab of the options is pictured in turn, then the first is selected again, so
            // the button search below starts from tab 1.
            if (auto *tabs = options->findChild<ui::TabStrip *>()) {
                const int count = tabs->findChild<QTabBar *>()->count();
                for (int tab = 0; tab < count; ++tab) {
                    tabs->SetSelectedIndex(tab);
                    m_tour.dialogShot(options, QStringLiteral("options-tab%1").arg(tab + 1),
                                      QStringLiteral("Options, tab %1").arg(tab + 1));
                }
                tabs->SetSelectedIndex(0);
            }
            // Each settings button opens its own dialog (the profiles one the profile editor);
            // Command2 closes the hub.
            for (int number : {1, 3, 4, 5, 6}) {
                auto *button = options->findChild<QPushButton *>(QStringLiteral("Command%1").arg(number));
                if (!button)
                    continue;
                // A button on a tab not shown is not visible, so tabs are selected one by one
                // until it is; the search ends after the last tab either way.
                if (auto *tabs = options->findChild<ui::TabStrip *>())
                    for (int tab = 0; tab < tabs->findChild<QTabBar *>()->count() && !button->isVisible();
                         ++tab)
                        tabs->SetSelectedIndex(tab);
                const QString name = QStringLiteral("options-button%1").arg(number);
                m_tour.dialog(
                    name, QStringLiteral("Options: \"%1\"").arg(button->text()), [&] { button->click(); },
                    [&](QWidget *sub) {
                        // Only the profiles dialog gets an inside step: its Command1 brings the
                        // new-profile dialog, pictured nested in it.
                        if (sub->objectName() != QLatin1String("frmProfiles"))
                            return;
                        auto *add = sub->findChild<QPushButton *>(QStringLiteral("Command1"));
                        if (add)
                            m_tour.dialog(QStringLiteral("new-profile"),
                                          QStringLiteral("Profiles: new profile"), [&] { add->click(); });
                    });
            }
        });
    // Closing the options switches to the active profile anew: the receiver's lists and the
    // information panel come back, as a user waits for them.
    const VistrelDisplay *panel = m_form->VistrelDisplay1;
    // Up to 30 s for the channel list and both panel labels to fill again after the options close.
    expect(
        QStringLiteral("the lists after the options"),
        [&] {
            return m_form->grdThis->Rows() > 0 && !panel->lblCurrentName->text().isEmpty() &&
                   !panel->lblNowDescription->text().isEmpty();
        },
        30000);
}

void TourWalk::liveTVAcrossOptions()
{
    click(m_form->cToolbar1, "StartTV");
    // If live TV never plays, the step ends here without opening the options.
    if (!expect(QStringLiteral("live TV playing before the options"),
                [&] { return m_form->VLCPlugin1->State() == player::PlayerState::Playing; }))
        return;
    ScreenTour::settle(6000);
    checkPlayer(QStringLiteral("live TV before the options"));
    // Opened and closed with its button, nothing changed: the receiver stays the same.
    m_tour.answer([&] { m_form->Options(); },
                  [](QWidget *options) {
                      if (auto *close = options->findChild<QPushButton *>(QStringLiteral("Command2")))
                          close->click();
                      else
                          ScreenTour::dismiss(options);
                  });
    const VistrelDisplay *panel = m_form->VistrelDisplay1;
    expect(
        QStringLiteral("the lists after the options closed during live TV"),
        [&] { return m_form->grdThis->Rows() > 0 && !panel->lblCurrentName->text().isEmpty(); }, 30000);
    ScreenTour::settle(3000);
    // A player that stopped is noted; one still playing is checked again after the 3 s settle.
    if (m_form->VLCPlugin1->State() != player::PlayerState::Playing)
        m_tour.note(
            QStringLiteral("live TV across the options (closed with their button, nothing changed): the "
                           "picture stopped"));
    else
        checkPlayer(QStringLiteral("live TV across the options"));
    m_tour.shot(
        QStringLiteral("live-tv-after-options"),
        QStringLiteral("TV view: live TV playing on after the options were opened and closed unchanged"));
    click(m_form->cToolbar1, "StopTV");
    expect(QStringLiteral("live TV stopped after the options"),
           [&] { return m_form->VLCPlugin1->State() == player::PlayerState::Stopped; });
}

void TourWalk::timersView()
{
    view("TimerManager");
    // The timer list is a tree; expandAll lets the group rows' children show in the picture and be
    // selected below.
    expect(QStringLiteral("timer list"), [&] { return m_form->tvwColumns->topLevelItemCount() > 0; });
    m_form->tvwColumns->expandAll();
    m_tour.shot(QStringLiteral("timers"), QStringLiteral("Timers view: the timer list"));
    m_tour.dialog(QStringLiteral("add-timer"), QStringLiteral("Timers: add a timer"),
                  [&] { click(m_form->cToolbarTimerManager, "AddNewTimer"); });
    // topLevelItem(0) is null on an empty tree, and the check keeps setCurrentItem off a null
    // group or a group without children.
    QTreeWidgetItem *group = m_form->tvwColumns->topLevelItem(0);
    // The last one-time timer of the demo data still waits: only a waiting timer can be edited.
    if (group && group->childCount() > 0)
        m_form->tvwColumns->setCurrentItem(group->child(group->childCount() - 1));
    m_tour.dialog(QStringLiteral("edit-timer"), QStringLiteral("Timers: edit the selected timer"),
                  [&] { click(m_form->cToolbarTimerManager, "EditTimer"); });
}

// Searches from row 1 for the first row whose reference or name contains text; 0 means none, which
// queueDownload and downloadInGerman treat as no recording.
int TourWalk::recordingRow(const QString &text) const
{
    for (int row = 1; row <= m_form->grdMovies->Rows(); ++row)
        if (m_form->grdMovies->CellValue(row, recordings::MovieColumn::Reference).toString().contains(text) ||
            m_form->grdMovies->CellValue(row, recordings::NameColumn()).toString().contains(text))
            return row;
    return 0;
}

void TourWalk::recordingsView()
{
    view("Marrowby");
    click(m_form->cToolbarVideoManager, "GetRecList");
    expect(QStringLiteral("recordings list"), [&] { return m_form->grdMovies->Rows() > 0; });
    if (m_form->grdMovies->Rows() > 0)
        m_form->grdMovies->SetSelectedRow(
            recordingRow(QStringLiteral("Kultur")) ? recordingRow(QStringLiteral("Kultur")) : 1);
    ScreenTour::settle(1500);
    m_tour.shot(QStringLiteral("recordings"),
                QStringLiteral("Recordings view: the list, the selected recording's information, the queue"));
    m_tour.dialog(QStringLiteral("rename"), QStringLiteral("Recordings: rename"),
                  [&] { click(m_form->cToolbarVideoManager, "RenameMovie"); });
    m_tour.dialog(QStringLiteral("order"), QStringLiteral("Recordings: order"),
                  [&] { click(m_form->cToolbarVideoManager, "SortMovies"); });
    // The order dialog reloads the list.
    if (expect(QStringLiteral("recordings list again"), [&] { return m_form->grdMovies->Rows() > 0; }))
        m_form->grdMovies->SetSelectedRow(1);
    m_tour.dialog(QStringLiteral("download-destination"),
                  QStringLiteral("Recordings: download, the destination"),
                  [&] { click(m_form->cToolbarVideoManager, "DownloadMovie"); });
    m_tour.dialog(QStringLiteral("queue-open"), QStringLiteral("Download queue: open a queue file"),
                  [&] { click(m_form->cToolbarDownloadMovie, "OpenQueueFile"); });
    m_tour.dialog(QStringLiteral("queue-save"), QStringLiteral("Download queue: save the queue"),
                  [&] { click(m_form->cToolbarDownloadMovie, "SaveQueueFile"); });
}

void TourWalk::queueDownload(int row, const QString &fileName)
{
    // Row 0 is recordingRow's "not found": noted, and nothing is queued.
    if (row == 0) {
        m_tour.note(QStringLiteral("no recording for %1").arg(fileName));
        return;
    }
    m_form->grdMovies->SetSelectedRow(row);
    m_tour.answer([&] { click(m_form->cToolbarVideoManager, "DownloadMovie"); },
                  [&](QWidget *dialog) {
                      auto *files = qobject_cast<QFileDialog *>(dialog);
                      if (!files) {
                          // Anything but a file dialog is dismissed, so the blocking click returns
                          // without a queued download.
                          ScreenTour::dismiss(dialog);
                          return;
                      }
                      // Typed into the name box, as a user does (selectFile leaves a focused box as it
                      // is).
                      files->setDirectory(m_downloadFolder);
                      if (auto *box = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                          box->setText(fileName);
                      // accept is virtual, so QFileDialog's own accept runs and takes the name
                      // typed in the box.
                      static_cast<QDialog *>(files)->accept();
                  });
}

void TourWalk::downloads()
{
    ui::Grid *queue = m_form->grdDownloadQueue;
    // Reads the Progress cell as a fraction: the receiver stops at 4194304 × 2 / 5 = 1677721
    // bytes, 0.4 of 4 MiB, and 0.39 leaves room for rounding.
    auto progress = [queue](int row) {
        return queue->CellValue(row, recordings::QueueColumn::Progress()).toDouble();
    };
    // A receiver that drops the connection for one recording (the row fails, again when the queue
    // starts anew) and stops at 40 % of another's 4 MiB, waiting there.
    m_receiver.setData({{QStringLiteral("ftp"),
                         QJsonArray{QJsonObject{{QStringLiteral("drop_after"), 300000},
                                                {QStringLiteral("match"), QStringLiteral("Kultur")}},
                                    QJsonObject{{QStringLiteral("stall_after"), 4194304 * 2 / 5},
                                                {QStringLiteral("match"), QStringLiteral("Wetten")}}}}});
    // The new rows come after those already queued: with 2 rows there, Kultur lands at row 3 and
    // Wetten at row 4, checked as first + 1.
    const int first = queue->Rows() + 1;
    queueDownload(recordingRow(QStringLiteral("Kultur")), QStringLiteral("Kultur.ts"));
    click(m_form->cToolbarDownloadMovie, "StartDownload");
    ScreenTour::settle(1000);
    // Waits until Kultur's row exists and the queue's lcTarnwell is false, up to 60 s, before
    // Wetten is queued.
    expect(
        QStringLiteral("the first download ends"),
        [&] { return queue->Rows() >= first && !m_form->Downloads().Queue().lcTarnwell(); }, 60000);
    queueDownload(recordingRow(QStringLiteral("Wetten")), QStringLiteral("Wetten.ts"));
    click(m_form->cToolbarDownloadMovie, "StartDownload");
    expect(
        QStringLiteral("a download at 40 %"),
        [&] { return queue->Rows() > first && progress(first + 1) >= 0.39; }, 60000);
    ScreenTour::settle(1500);
    m_tour.shot(QStringLiteral("downloads"),
                QStringLiteral("Recordings view: a failed download row and a download running at 40 %"));
    // What a running download needs to show lies in the pane without scrolling sideways.
    for (const int column : {recordings::QueueColumn::Status(), recordings::QueueColumn::Progress()}) {
        const QHeaderView *header = queue->horizontalHeader();
        // sectionViewportPosition counts sections from 0 while the QueueColumn numbers start at 1,
        // hence column − 1; a right edge past the viewport's width needs sideways scrolling.
        if (header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) >
            queue->viewport()->width())
            m_tour.note(QStringLiteral("download queue: the column \"%1\" lies past the pane's right edge")
                            .arg(queue->ColumnKey(column)));
    }
    // The running one cancelled through the queue's button: the queue says why each row ended.
    answerYes([&] { click(m_form->cToolbarDownloadMovie, "CancelCurrentDownload"); });
    expect(
        QStringLiteral("the cancelled download ends"),
        [&] { return !m_form->Downloads().Queue().lcTarnwell(); }, 60000);
    ScreenTour::settle(1500);
    m_tour.shot(QStringLiteral("downloads-cancelled"),
                QStringLiteral("Recordings view: a failed row and a cancelled row, each with its reason"));
}

void TourWalk::screenshotsView()
{
    view("Corvath");
    m_tour.shot(QStringLiteral("screenshots-empty"),
                QStringLiteral("Screenshots view before any screenshot"));
    // Saving and the wallpaper before any screenshot say there is none.
    const auto popUp = [&](const char *key) {
        // popUp returns the call itself, so each dialog's open runs the screenshot pop-up's entry
        // found by key; key is a literal that outlives the call.
        return [this, key] {
            m_form->m_cMenuPopUp_Click(m_form->m_cMenuPopUp->IndexForKey(QString::fromLatin1(key)));
        };
    };
    m_tour.dialog(QStringLiteral("save-before-screenshot"),
                  QStringLiteral("Screenshots: save before any screenshot"), popUp("CorvathPopUp1(0)"));
    m_tour.dialog(QStringLiteral("wallpaper-before-screenshot"),
                  QStringLiteral("Screenshots: as wallpaper before any screenshot"),
                  popUp("CorvathPopUp1(1)"));
    m_tour.dialog(QStringLiteral("save-screenshot-dropdown"),
                  QStringLiteral("Screenshots: the save drop-down"),
                  [&] { click(m_form->cToolbarCorvath, "SaveScreenShot"); });
    m_tour.dialog(
        QStringLiteral("screenshot-dropdown"), QStringLiteral("Screenshots: the screenshot drop-down"),
        [&] { click(m_form->cToolbarCorvath, "GetScreenShot"); }, {},
        [&](QWidget *menu) {
            // The first entry takes a screenshot.
            QList<QAction *> actions = menu->actions();
            // The first entry is triggered and the menu is then dismissed in every case, so the
            // finish step leaves no menu up.
            if (!actions.isEmpty())
                actions.first()->trigger();
            ScreenTour::dismiss(menu);
        });
    // Up to 30 s for the picture box to hold the screenshot the entry asked for.
    expect(
        QStringLiteral("a screenshot"), [&] { return !m_form->pctScreenShot->Picture().isNull(); }, 30000);
    ScreenTour::settle(1000);
    m_tour.shot(QStringLiteral("screenshot"), QStringLiteral("Screenshots view: a screenshot shown"));
    m_tour.dialog(
        QStringLiteral("save-screenshot"), QStringLiteral("Screenshots: save the screenshot"),
        [&] { click(m_form->cToolbarCorvath, "SaveScreenShot"); }, {},
        [&](QWidget *menu) {
            // The actions are copied before the menu is dismissed; the first one is then triggered
            // as its own dialog step for the save-as dialog.
            QList<QAction *> actions = menu->actions();
            ScreenTour::dismiss(menu);
            if (!actions.isEmpty())
                m_tour.dialog(
                    QStringLiteral("save-screenshot-file"), QStringLiteral("Screenshots: save as"),
                    [&] { actions.first()->trigger(); },
                    [&](QWidget *saveAs) {
                        auto *files = qobject_cast<QFileDialog *>(saveAs);
                        if (!files)
                            return;
                        // Typed as the user does: the name's box, not a chosen file.
                        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                        if (!name) {
                            m_tour.note(QStringLiteral("save as: no file name box"));
                            return;
                        }
                        // A name of one blank is accepted as a nested dialog step, whose message
                        // is pictured; the real name is typed afterwards, and the finish step
                        // accepts with it.
                        name->setText(QStringLiteral(" "));
                        m_tour.dialog(
                            QStringLiteral("save-screenshot-blank"),
                            QStringLiteral("Screenshots: save as with a name of one blank, refused"),
                            [&] { static_cast<QDialog *>(files)->accept(); });
                        name->setText(QStringLiteral("tour-screenshot"));
                    },
                    [&](QWidget *saveAs) {
                        if (auto *files = qobject_cast<QFileDialog *>(saveAs))
                            static_cast<QDialog *>(files)->accept();
                    });
        });
    ScreenTour::settle(1500);
    m_tour.shot(QStringLiteral("screenshot-saved"),
                QStringLiteral("Screenshots view: the screenshot saved, the status bar says where"));
}

void TourWalk::telnetView()
{
    // A new user's choice is the outside client: the click starts it in a window of its own.
    const bool onDisplay = QGuiApplication::platformName() == QLatin1String("xcb");
    const QString display = qEnvironmentVariable("DISPLAY");
    // The owners of the windows already there before the click, so only a process that gets a
    // window after it counts as the outside client.
    const QList<qint64> before = onDisplay ? mainwindowtest::windowOwners(display) : QList<qint64>();
    view("Telnet");
    if (onDisplay)
        expect(QStringLiteral("the outside telnet window"), [&] {
            // Every new owner that is not this process and not yet listed is kept, so
            // closeOutsideClients can end them all.
            for (const qint64 owner : mainwindowtest::windowOwners(display))
                if (!before.contains(owner) && owner != QCoreApplication::applicationPid() &&
                    !m_outsideClients.contains(owner))
                    m_outsideClients << owner;
            return !m_outsideClients.isEmpty();
        });
    ScreenTour::settle(1000);
    m_tour.shot(
        QStringLiteral("telnet-outside"),
        QStringLiteral("Telnet button with a new user's choice, the outside client: it starts in its own "
                       "window and the view stays"));
    closeOutsideClients();
    // As on a machine without that client: the message names it and offers the terminal in the window.
    const QByteArray path = qgetenv("PATH");
    // An empty folder beside the download folder becomes the whole PATH, so no outside client can
    // be found while Telnet is clicked; the old PATH is set back right after.
    const QString empty = QDir(m_downloadFolder).filePath(QStringLiteral("../no-programs"));
    QDir().mkpath(empty);
    qputenv("PATH", QFile::encodeName(empty));
    m_tour.dialog(
        QStringLiteral("telnet-missing-client"),
        QStringLiteral("Telnet button where the outside client is not installed: the message offers the "
                       "built-in terminal, which the tour takes"),
        [&] { click(m_form->cToolbarHaupt, "Telnet"); }, {},
        [&](QWidget *box) {
            if (auto *builtIn = box->findChild<QPushButton *>(QStringLiteral("cmdBuiltInTerminal")))
                builtIn->click();
            else
                ScreenTour::dismiss(box);
        });
    qputenv("PATH", path);
    // The simulated receiver's telnet log holding "password ok" shows that the built-in terminal
    // logged in.
    expect(QStringLiteral("telnet login"), [&] {
        return m_receiver.telnetLog().join(QLatin1Char('\n')).contains(QLatin1String("password ok"));
    });
    ScreenTour::settle(1500);
    // More than 30 lines of output: the newest line and the prompt stay at the pane's bottom.
    for (const char *key : {"ls", "df", "ps", "ls", "ps", "df"}) {
        click(m_form->cToolbarTelnet, key);
        ScreenTour::settle(500);
    }
    ScreenTour::settle(1500);
    m_tour.shot(
        QStringLiteral("telnet"),
        QStringLiteral("Telnet view: the built-in terminal logged in after more than 30 lines of output, "
                       "its rows fitted to the pane"));
}

void TourWalk::closeOutsideClients()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    // SIGTERM goes to each collected client, then the step waits for all their windows to go; the
    // list is cleared even when some stay.
    for (const qint64 client : std::as_const(m_outsideClients))
        ::kill(pid_t(client), SIGTERM);
    if (!m_outsideClients.isEmpty())
        expect(QStringLiteral("the outside telnet window closed"), [&] {
            const QList<qint64> owners = mainwindowtest::windowOwners(display);
            return std::none_of(m_outsideClients.cbegin(), m_outsideClients.cend(),
                                [&](qint64 client) { return owners.contains(client); });
        });
    m_outsideClients.clear();
}

void TourWalk::restart()
{
    // Closed where the live-TV pane is narrower, then where it is wider: each restores the bar
    // layouts the other size stored. The data folder is kept; a third start from the telnet view.
    // On an X display both lie on the screen, its title bar included.
    QSize narrow(1024, 700);
    QSize wide(1600, 1000);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // On X the sizes come from the screen's free area less 40x80 for the frame: with 1280x1000
        // free, narrow is 900x600 and wide 1240x920.
        const QSize room = m_form->screen()->availableSize() - QSize(40, 80);
        narrow = QSize(900, 600).boundedTo(room);
        wide = room;
    }
    restartFrom("Marrowby", narrow, QString());
    restartFrom("Vistrel", wide, QStringLiteral("-wide"));
    // The EPG pane closed by a drag stays closed across the third start; opened again after it.
    view("Vistrel");
    // A drag to x 5000 runs past the pane's edge and closes the EPG pane; after the third start
    // its width of more than 8 is noted as open.
    dragEPGBar(5000);
    restartFrom("Telnet", narrow, QStringLiteral("-third"));
    view("Vistrel");
    if (m_form->pctEPG->width() > 8)
        m_tour.note(QStringLiteral("the EPG pane closed by a drag came back open after the third start"));
    // Reopened by a drag to 60 % of the top pane: on a pane 1000 wide, to 600.
    dragEPGBar(m_form->pctTopQuillhaven->width() * 6 / 10);
    restartOnTopMaximised();
}

void TourWalk::dragEPGBar(int to)
{
    // As the user's drag: pressed on the bar, moved, released.
    const float from = float(m_form->m_cSplitVistrelTop->ShownPosition());
    // The press starts at the splitter's shown position so it lands on the bar; all three calls
    // keep the same y of 5.
    m_form->PaneMouseDown(m_form->pctTopQuillhaven, 1, 0, from, 5.0f);
    m_form->PaneMouseMove(m_form->pctTopQuillhaven, 1, 0, float(to), 5.0f);
    m_form->PaneMouseUp(m_form->pctTopQuillhaven, 1, 0, float(to), 5.0f);
    ScreenTour::settle();
}

void TourWalk::restartOnTopMaximised()
{
    view("Vistrel");
    m_form->showNormal();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect room = m_form->screen()->availableGeometry();
        // On X a normal geometry clearly smaller than the screen, kept in normal below, so
        // un-maximising after the restart can be checked against it.
        m_form->resize(QSize(900, 600).boundedTo(room.size() - QSize(80, 120)));
        m_form->move(room.topLeft() + QPoint(30, 40));
    }
    ScreenTour::settle(1000);
    const QRect normal = m_form->frameGeometry();
    m_form->showMaximized();
    expect(QStringLiteral("the window maximised"), [&] { return m_form->isMaximized(); });
    // AOT is clicked only when it is not already pressed, so the close stores it on.
    if (!m_form->cToolbar1->ButtonPressed(QStringLiteral("AOT")))
        click(m_form->cToolbar1, "AOT");
    ScreenTour::settle(1000);
    if (!closeAndStart(QStringLiteral("the start on top and maximised failed")))
        return;
    expect(QStringLiteral("the window maximised after the restart"), [&] { return m_form->isMaximized(); });
    if (!m_form->cToolbar1->ButtonPressed(QStringLiteral("AOT")))
        m_tour.note(QStringLiteral("always on top after the restart: the button is not pressed"));
    expect(
        QStringLiteral("channel list after the restart on top"), [&] { return m_form->grdThis->Rows() > 0; },
        30000);
    expect(QStringLiteral("channel EPG after the restart on top"),
           [&] { return m_form->grdThisEPG->Rows() > 0; });
    // A start that did not bring live TV back gets it started here, so the player can be checked
    // on top.
    if (m_form->VLCPlugin1->State() != player::PlayerState::Playing)
        click(m_form->cToolbar1, "StartTV");
    expect(QStringLiteral("live TV playing after the restart on top"),
           [&] { return m_form->VLCPlugin1->State() == player::PlayerState::Playing; });
    ScreenTour::settle(6000);
    checkLayout(QStringLiteral("always on top after a maximised restart"));
    checkPlayer(QStringLiteral("always on top after a maximised restart"));
    m_tour.shot(QStringLiteral("always-on-top-restart"),
                QStringLiteral("TV view started again maximised with \"Always on top\" on, live TV playing"));
    m_form->showNormal();
    // Up to 10 s for the window manager to put the frame back exactly at the geometry kept before
    // maximising.
    if (!testsupport::waitFor([&] { return m_form->frameGeometry() == normal; }, 10000))
        m_tour.note(QStringLiteral("un-maximised after a maximised restart: it was at %1, came back at %2")
                        .arg(rectText(normal), rectText(m_form->frameGeometry())));
    ScreenTour::settle(1500);
    checkLayout(QStringLiteral("un-maximised after a maximised restart"));
    checkPlayer(QStringLiteral("un-maximised after a maximised restart"));
    m_tour.shot(QStringLiteral("unmaximised-restart"),
                QStringLiteral("The same window un-maximised: back where and as large as before it was "
                               "maximised, live TV in its pane"));
    // Live TV stopped and AOT clicked once more, so the starts after this one do not begin on top.
    click(m_form->cToolbar1, "StopTV");
    click(m_form->cToolbar1, "AOT");
}

void TourWalk::closeWindow()
{
    // The close's question is answered Yes; every pointer to the window is dropped before
    // m_window, its owner, is reset.
    answerYes([&] { m_form->close(); });
    ScreenTour::settle(1000);
    m_form = nullptr;
    m_tour.setWindow(nullptr);
    m_window.reset();
}

bool TourWalk::closeAndStart(const QString &failure, const QString &waitingShot)
{
    closeWindow();
    // closeWindow runs first in every case, so after a false return m_form is null.
    if (start(waitingShot))
        return true;
    m_tour.note(failure);
    return false;
}

void TourWalk::restartFrom(const char *viewKey, const QSize &size, const QString &suffix)
{
    view(viewKey);
    // Un-maximised before the resize, so the size asked for is the one the close stores.
    m_form->showNormal();
    m_form->resize(size);
    ScreenTour::settle();
    // The frame geometry, title bar included, is kept to compare with the next start's.
    const QRect closed = m_form->frameGeometry();
    // A running download is cancelled with the window.
    if (!closeAndStart(QStringLiteral("the second start failed")))
        return;
    if (m_form->frameGeometry() != closed)
        m_tour.note(QStringLiteral("restart%1: closed at %2,%3 %4x%5, came back at %6,%7 %8x%9")
                        .arg(suffix)
                        .arg(closed.x())
                        .arg(closed.y())
                        .arg(closed.width())
                        .arg(closed.height())
                        .arg(m_form->frameGeometry().x())
                        .arg(m_form->frameGeometry().y())
                        .arg(m_form->frameGeometry().width())
                        .arg(m_form->frameGeometry().height()));
    // After each restart both lists must load again and the recordings must come back with
    // GetRecList before the pictures.
    expect(
        QStringLiteral("channel list after the restart"), [&] { return m_form->grdThis->Rows() > 0; }, 30000);
    expect(QStringLiteral("channel EPG after the restart"), [&] { return m_form->grdThisEPG->Rows() > 0; });
    view("Marrowby");
    click(m_form->cToolbarVideoManager, "GetRecList");
    expect(QStringLiteral("recordings list after the restart"),
           [&] { return m_form->grdMovies->Rows() > 0; });
    ScreenTour::settle(1000);
    checkLayout(QStringLiteral("recordings after the restart") + suffix);
    m_tour.shot(
        QStringLiteral("recordings-restarted") + suffix,
        QStringLiteral("Recordings view after closing at %1x%2 and starting again (restored bar layouts)")
            .arg(size.width())
            .arg(size.height()));
    view("Vistrel");
    m_tour.shot(QStringLiteral("tv-restarted") + suffix,
                QStringLiteral("TV view after closing at %1x%2 and starting again")
                    .arg(size.width())
                    .arg(size.height()));
}

void TourWalk::remoteControl()
{
    // The remote control: its own window beside the main one; the same button closes it.
    click(m_form->cToolbarCorvath, "ShowRC");
    if (expect(QStringLiteral("remote-control window"),
               [&] { return m_form->RCWindow && m_form->RCWindow->isVisible(); })) {
        // A radio button whose geometry leaves the remote-control window's rect is noted with its
        // text.
        for (const QRadioButton *option : m_form->RCWindow->findChildren<QRadioButton *>())
            if (!m_form->RCWindow->rect().contains(option->geometry()))
                m_tour.note(QStringLiteral("remote control: \"%1\" is cut").arg(option->text()));
        // Framed by the window manager and fitted to the screen.
        ScreenTour::settle(1000);
        // checkFits runs after the settle, when the window manager has framed and placed the
        // window.
        m_tour.checkFits(m_form->RCWindow, QStringLiteral("remote-control"));
        m_tour.dialogShot(m_form->RCWindow, QStringLiteral("remote-control"),
                          QStringLiteral("Screenshot toolbar: the remote-control window"));
        m_tour.shot(QStringLiteral("remote-control-screen"),
                    QStringLiteral("The remote-control window beside the main window, on the screen"));
        click(m_form->cToolbarCorvath, "ShowRC");
    }
}

} // namespace tour
