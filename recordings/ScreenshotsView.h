#pragma once
// The screenshot view: taking, showing, saving screenshots, and the remote-control window.
#include <QObject>
#include <QPoint>
#include <QString>

namespace qhs {

class frmQuillhavenSuite;

class ScreenshotsView : public QObject
{
    Q_OBJECT
public:
    explicit ScreenshotsView(frmQuillhavenSuite &form) : m_form(form) {}

    void Bind() {}
    // Centres the picture and the busy indicator in the viewer and sets up its scroll bars.
    void ShowScreenShot() {}
    void SetUpScrollBars() {}
    // type: 0 TV picture with the on-screen display, 1 TV picture only, 2 on-screen display only.
    void GetScreenShot(qint16 /*type*/) {}
    void GetScreenShotRC(qint16 /*mode*/) {}
    void SaveScreenShot(bool /*automatic*/) {}
    void SetScreenShotAsWallpaper() {}
    void ShowRC() {}
    void UnloadRCForm() {}
    void cToolbarCorvath_ButtonClick(int /*index*/) {}
    // The drop-down buttons open the screenshot pop-ups below them.
    void cToolbarCorvath_DropDownPress(int /*index*/, const QPoint & /*screenPos*/) {}
    void pctScreenShotPlaceHolder_MouseUp(qint16 /*button*/, qint16 /*shift*/, float /*x*/, float /*y*/) {}

private:
    frmQuillhavenSuite &m_form;
};

} // namespace qhs
