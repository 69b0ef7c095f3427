#pragma once
// The screenshot view: a request to the screenshot server and its events, the 720 x 576 frame in
// the viewer pane with its scroll bars, the aspect button, saving, the wallpaper and the
// remote-control window's screenshots.
#include "recordings/ScreenshotSaving.h"
#include "tv/RequestGate.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

namespace qhs {

namespace corvath {
class CorvathClient;
}

class frmQuillhavenSuite;

class ScreenshotsView : public QObject
{
    Q_OBJECT
public:
    explicit ScreenshotsView(frmQuillhavenSuite &form);
    ~ScreenshotsView() override;

    // Connects the scroll bars and the saving's status texts.
    void Bind();
    // Places the frame in the viewer pane, paints the current picture into it and sets up the
    // scroll bars. Errors are skipped step by step.
    void ShowScreenShot();
    void SetUpScrollBars();
    // type: 0 TV picture with the on-screen display, 1 TV picture only, 2 on-screen display only.
    // A request that still runs is abandoned: only the newest one's events arrive.
    void GetScreenShot(qint16 aType);
    // The active profile changed: a running request that asked another receiver ends now, not when
    // that receiver answers or gives up.
    void ProfileChanged();
    void SaveScreenShot(bool bAutomatic);
    void SetScreenShotAsWallpaper();
    void cToolbarCorvath_ButtonClick(int index);
    // The drop-down buttons open the screenshot pop-ups below them.
    void cToolbarCorvath_DropDownPress(int index, const QPoint &screenPos);
    void pctScreenShotPlaceHolder_MouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void HScroll1_Change();
    void VScroll1_Change();
    // Where the status lines printed at the pane's top left end, with a gap, in the pane's twips
    // (0 without lines): the frame starts right of it, so the lines stay whole.
    double StatusTextRight() const;

    // The screenshot server's events.
    void lcCorvath_ConnectionError(const QString &sText);
    void lcCorvath_Fertig(qint32 lBreite, qint32 lHoehe, const QString &sFormat);
    void lcCorvath_FileTransferProgress(const QString &sText);
    void lcCorvath_Message(const QString &sText);

    // The last request's type, and what the last completed screenshot reported.
    qint16 ScreenShotType = 0;
    qint32 ScreenShotWidth = 0;
    qint32 ScreenShotHeight = 0;
    QString ScreenShotFormat;

    // Makes the server object of a request (tests host it in this process).
    std::function<std::unique_ptr<corvath::CorvathClient>()> CreateServer;
    // Saving and the wallpaper; tests set its clock and its bus.
    recordings::ScreenshotSaving &Saving() { return m_saving; }

private:
    // The rendering entry of the toolbar click: composes the frame's picture for "APR".
    void RenderScreenShot(int index);
    // Lets go of the running request's server object; its events no longer arrive.
    void ReleaseServer();
    // Hides the busy indicator and stops it at its first frame.
    void StopBusyIndicator();
    // True when the running request asked the receiver of another profile than the active one: it
    // ends without showing anything.
    bool Abandoned();

    frmQuillhavenSuite &m_form;
    recordings::ScreenshotSaving m_saving;
    // The receiver the running request asked.
    tv::AnswerTicket m_asked;
};

} // namespace qhs
