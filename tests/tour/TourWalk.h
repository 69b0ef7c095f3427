#pragma once
// The screen tour's walk through the main window against the simulated receiver from a new user's
// settings: every view with its lists filled, the toolbar drop-downs and dialogs, and the states that
// matter (a download at 40 %, a failed and a cancelled row, saving before any screenshot, a
// screenshot, live TV, live TV across the options, the outside telnet client and the built-in terminal after
// a missing one, 30 lines of terminal output, the views after restarts with the data folder kept),
// then the views and dialogs again in German.
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

namespace testsupport {
class SimulatedReceiver;
}
namespace qhs {
class cMainWindowBase;
class frmQuillhavenSuite;
namespace ui {
class Toolbar;
}
} // namespace qhs

namespace tour {

class ScreenTour;

class TourWalk
{
public:
    TourWalk(ScreenTour &tour, testsupport::SimulatedReceiver &receiver, const QString &downloadFolder);
    ~TourWalk();

    // Starts the program as its main does, each text of its splash measured; false when the start
    // failed. With `waitingShot` the start first waits for another copy's close, its splash
    // pictured under that name.
    bool start(const QString &waitingShot = QString());
    // Closes the window as the user does (a question answered Yes) and starts the program again
    // with the same data folder; a failed start is noted with `failure`.
    bool closeAndStart(const QString &failure, const QString &waitingShot = QString());
    void run();
    // Closes the window as the user does (a question answered Yes).
    void closeWindow();

private:
    void tvView();
    // The TV view with the EPG search in narrow normal windows, then maximised again.
    void narrowWindow();
    void menusAndOptions();
    void timersView();
    void recordingsView();
    void downloads();
    void screenshotsView();
    void remoteControl();
    void telnetView();
    // Live TV playing across the options closed with their button and nothing changed: the picture
    // plays on.
    void liveTVAcrossOptions();
    // Ends the outside telnet clients that the telnet button started, so that no later picture
    // shows their windows.
    void closeOutsideClients();
    // Closes the window (which stores the bar layouts) and starts again, once closed at 1024x700 in
    // the recordings view and once at 1600x1000 in the TV view.
    void restart();
    void restartFrom(const char *viewKey, const QSize &size, const QString &suffix);
    // The user chooses German and starts the program again; then the views and every dialog again,
    // their pictures named with "de".
    void inGerman();
    // Chooses a language in the languages dialog, with a picture of what the program says then.
    void chooseLanguage(const QString &name);
    // The recordings' delete question, answered No.
    void deleteQuestion();
    // A download running at 40 % in German, its sizes as the Size column writes them; then cancelled.
    void downloadInGerman();
    // Notes what the picture of a state should not show: an information panel without its event, the
    // live-TV bar over the information panel, bands of one bar on each other.
    void checkLayout(const QString &state);
    // Notes a view that does not show its own panes over the window's client area.
    void checkPanes(const QString &state);
    // "Always on top" on and off, pictured after each, then the recordings and TV views.
    void alwaysOnTop();
    // Drags the TV view's EPG bar to `to` (pixels in its container).
    void dragEPGBar(int to);
    // Closed maximised with "Always on top" on, started again, live TV, then un-maximised: it comes
    // back where and as large as it was before it was maximised.
    void restartOnTopMaximised();
    // A start with the rectangle stored on a screen larger than this one: noted when the window lies
    // past the screen's edge, or when the stored rectangle changed without a move.
    void startFromLargerScreen();
    // The first frames of a start as the screen shows them, over the splash and its close: noted
    // when one shows an unpainted area.
    void firstFrames();
    // Notes a live-TV player whose window is not where its pane lies, or a pane that shows no picture.
    void checkPlayer(const QString &state);

    void view(const char *key);
    // Queues the recording of a row of the recordings list into the download folder.
    void queueDownload(int row, const QString &fileName);
    // The recordings list's row whose name holds the text, or 0.
    int recordingRow(const QString &text) const;
    void click(qhs::ui::Toolbar *bar, const char *key);
    // Runs open and answers the question it may ask with Yes.
    void answerYes(const std::function<void()> &open);
    // Waits for a condition; a note on the index page when it does not come.
    template <class Condition>
    bool expect(const QString &what, Condition condition, int timeoutMs = 20000);

    ScreenTour &m_tour;
    testsupport::SimulatedReceiver &m_receiver;
    QString m_downloadFolder;
    std::unique_ptr<qhs::cMainWindowBase> m_window;
    qhs::frmQuillhavenSuite *m_form = nullptr;
    bool m_started = false;
    QList<qint64> m_outsideClients; // the processes of the outside telnet windows
};

} // namespace tour
