#pragma once
// The event information of the current recording in the recordings view: 500 ms after the last
// selection change of grdMovies, the event-information server reads the recording's event file and
// the answer fills the information panel. One request at a time; its answer shows only while the
// receiver it asked is still the profile's.
#include "servers/eventinfo/KestrineClient.h"
#include "tv/RequestGate.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

// The operations of the information panel that the answer uses.
class RecordingInfoPanel
{
public:
    virtual ~RecordingInfoPanel() = default;
    virtual void SetName(const QString &text) = 0;
    virtual void SetCurrentName(const QString &text) = 0;
    virtual void SetNowDescription(const QString &text) = 0;
    virtual void SetAC3(bool on, bool hide = false) = 0;
    virtual void SetFormat(bool on, bool hide = false) = 0;
};

class EventInformation : public QObject
{
    Q_OBJECT
public:
    // `Timer1` is the window's 100 ms timer; its owner sends each timeout to Timer1_Timer.
    EventInformation(ui::Grid &grdMovies, RecordingInfoPanel &panel, QTimer &Timer1,
                     QObject *parent = nullptr);
    ~EventInformation() override;

    std::function<std::unique_ptr<kestrine::KestrineClient>()> CreateServer = [] {
        return kestrine::KestrineClient::create();
    };

    void grdMovies_SelectionChange(int row, int col);
    void Timer1_Timer();
    void GetVideoInformation();
    // The list is fetched again, so its rows are gone: the panel is emptied and a running
    // request's answer is dropped.
    void ClearInformation();
    // The window's close is asked: the receiver is asked nothing more, and a running request is
    // given up, until ResumeAfterClose. The information due then is fetched once the close is
    // cancelled.
    void HoldForClose();
    void ResumeAfterClose();

    QTimer &Timer1;
    int m_iInfoDelayTicks = 0;
    kestrine::KestrineClient *lcKestrine() const { return m_lcKestrine.get(); }

signals:
    void StatusText(const QString &text);

private:
    void lcKestrine_Fertig(const QString &sMovieText, const QString &sMovieDescription,
                           const QString &sMovieName, bool bDolby, bool bFormat);
    void ReleaseServer();

    ui::Grid &m_grid;
    RecordingInfoPanel &m_panel;
    std::unique_ptr<kestrine::KestrineClient> m_lcKestrine;
    // Why the running request found no information, as its server said; empty when it did not say.
    QString m_reason;
    // The receiver the running request asked.
    tv::AnswerTicket m_asked;
    // Held for the close's question; the information of the selected recording is due then.
    bool m_held = false;
    bool m_due = false;
};

} // namespace qhs::recordings
