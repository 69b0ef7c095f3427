#pragma once
// The remote-control window: a picture of a remote whose keys send their key code to the receiver
// ("/cgi-bin/rc?" and the code) and then ask the main window for a fresh screenshot in the mode the
// three option buttons choose. Closing stores the window's outer rectangle in the settings.
//
// Its procedures have no error handler of their own.
#include "tv/RemoteControlKeys.h"

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <array>

class QLabel;
class QRadioButton;

namespace qhs {

class frmRC : public QWidget
{
    Q_OBJECT
public:
    // What the window calls on the main window.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void GetScreenShotRC(qint16 &mode) = 0;
        virtual void UnloadRCForm() = 0;
    };

    explicit frmRC(Host &mainWindow, QWidget *parent = nullptr);

    // Receiver address, user name, password and HTTP port for the window's own requests.
    void Ini(const QString &IP, const QString &UserName, const QString &Passwort, const QString &HTTPPort);

    void imgAction_Click(int index);
    void Option1_Click(int index);

    qint16 ScreenshotMode() const { return m_ScreenshotMode; }
    // True once closing has begun (its unload calls back into the main window).
    bool IsUnloading() const { return m_unloading; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The receiver the window's keys go to, as Ini gave it.
    struct Receiver
    {
        QString IP;
        QString UserName;
        QString Passwort;
        QString HTTPPort;
        bool operator==(const Receiver &) const = default;
    };

    // Sends the key and asks for the screenshot after it.
    void sendKey(int index);
    void Form_Load();
    void Form_Unload();
    // The picture, its keys and the option buttons at the window's height: on a screen too low for
    // the whole remote the picture shrinks and the buttons stay below it.
    void LayOut();

    Host &m_mainWindow;
    QLabel *Picture1 = nullptr;
    QPixmap m_picture;
    std::array<QWidget *, RemoteControlKeys::kKeyCount> m_hotSpots{};
    std::array<QRadioButton *, 3> Option1{};
    Receiver m_receiver;
    qint16 m_ScreenshotMode = 0;
    bool m_unloading = false;
    // Keys whose request runs: each is inside an event delivered to one of the window's keys. A
    // close meanwhile deletes the window only once the last of them has returned.
    int m_keysRunning = 0;
    bool m_deleteWhenIdle = false;
};

} // namespace qhs
