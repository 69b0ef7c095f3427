#include "tv/frmRC.h"

#include "core/dialogs/ClickLabel.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/settings/mdSettings.h"
#include "servers/http/clsPlumweb.h"
#include "tv/RemoteControlKeys.h"
#include "tv/RemoteControlPicture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace qhs {

namespace {

using RemoteControlKeys::TwipsToPixels;

struct OptionLayout
{
    int top, width;
    const char *tag;
    qint16 caption;
};

// Left 840 and 255 high each; the middle one is selected at start.
constexpr int kOptionLeft = 840;
constexpr int kOptionHeight = 255;
constexpr OptionLayout kOptions[] = {
    {9120, 1335, "1", 506},
    {9480, 1900, "0", 507},
    {9840, 1800, "2", 508},
};

constexpr int kClientWidth = 3285;
constexpr int kClientHeight = 10275;
constexpr int kPictureHeight = 9045;
// Half the picture's height and the option buttons below it.
constexpr int kLeastClientHeight = kClientHeight - kPictureHeight / 2;

} // namespace

frmRC::frmRC(Host &mainWindow, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmRC"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Its width is fixed; a screen too low for the whole remote gets a smaller picture.
    setMinimumSize(TwipsToPixels(kClientWidth), TwipsToPixels(kLeastClientHeight));
    setMaximumSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    resize(maximumSize());

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture = RemoteControlPicture::Draw();

    for (std::size_t i = 0; i < RemoteControlKeys::kKeys.size(); ++i) {
        const RemoteControlKeys::Key &key = RemoteControlKeys::kKeys[i];
        auto *hotSpot = new ClickLabel(Picture1);
        m_hotSpots[i] = hotSpot;
        hotSpot->setObjectName(QStringLiteral("imgAction_%1").arg(key.code));
        hotSpot->setAttribute(Qt::WA_TranslucentBackground);
        hotSpot->setCursor(Qt::PointingHandCursor);
        const int index = key.code;
        hotSpot->Click = [this, index] { imgAction_Click(index); };
    }

    for (int i = 0; i < int(Option1.size()); ++i) {
        const OptionLayout &layout = kOptions[i];
        auto *option = new QRadioButton(QString::fromLatin1(layout.tag), this);
        option->setObjectName(QStringLiteral("Option1_%1").arg(i));
        option->setProperty("Tag", QString::fromLatin1(layout.tag));
        option->setGeometry(TwipsToPixels(kOptionLeft), TwipsToPixels(layout.top),
                            TwipsToPixels(layout.width), TwipsToPixels(kOptionHeight));
        option->setChecked(i == 1);
        connect(option, &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
        Option1[i] = option;
    }
    LayOut();
    Form_Load();
}

void frmRC::LayOut()
{
    if (!Picture1)
        return;
    const int natural = TwipsToPixels(kPictureHeight);
    const int pictureHeight = std::clamp(height() - (TwipsToPixels(kClientHeight) - natural), 1, natural);
    const double scale = double(pictureHeight) / natural;
    const auto scaled = [scale](int pixels) { return int(std::lround(pixels * scale)); };
    const int pictureWidth = scaled(width());
    Picture1->setGeometry((width() - pictureWidth) / 2, 0, pictureWidth, pictureHeight);
    Picture1->setPixmap(pictureHeight == natural
                            ? m_picture
                            : m_picture.scaled(scaled(m_picture.width()), scaled(m_picture.height()),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    for (std::size_t i = 0; i < m_hotSpots.size(); ++i) {
        // Edges scaled alike: a key on the picture's edge stays on the picture.
        const QRect spot = RemoteControlKeys::HotSpot(RemoteControlKeys::kKeys[i]);
        m_hotSpots[i]->setGeometry(
            QRect(QPoint(scaled(spot.left()), scaled(spot.top())),
                  QPoint(scaled(spot.right() + 1) - 1, scaled(spot.bottom() + 1) - 1)));
    }
    for (int i = 0; i < int(Option1.size()); ++i)
        Option1[i]->move(Option1[i]->x(), TwipsToPixels(kOptions[i].top) - natural + pictureHeight);
}

void frmRC::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void frmRC::Ini(const QString &IP, const QString &UserName, const QString &Passwort, const QString &HTTPPort)
{
    m_receiver = {IP, UserName, Passwort, HTTPPort};
}

void frmRC::Form_Load()
{
    m_ScreenshotMode = 0;
    setWindowTitle(mdLanguage::LoadLanguageString(424));
    for (int i = 0; i < int(Option1.size()); ++i) {
        QRadioButton *option = Option1[i];
        option->setText(mdLanguage::LoadLanguageString(kOptions[i].caption));
        // Wide enough for its caption in the font it has, within the window: a caption wider than
        // the room right of its place moves the button left.
        const int wanted = std::max(TwipsToPixels(kOptions[i].width), option->sizeHint().width());
        const int left = std::max(0, std::min(TwipsToPixels(kOptionLeft), width() - wanted));
        option->setGeometry(left, option->y(), std::min(width() - left, wanted), option->height());
    }
}

void frmRC::imgAction_Click(int index)
{
    ++m_keysRunning;
    const auto done = qScopeGuard([this] {
        if (--m_keysRunning == 0 && m_deleteWhenIdle)
            deleteLater();
    });
    sendKey(index);
}

void frmRC::sendKey(int index)
{
    // The key belongs to the receiver active when it was pressed.
    const Receiver receiver = m_receiver;
    qint16 port = 0;
    try {
        port = frmNewProfiles::HttpPortValue(receiver.HTTPPort);
    } catch (const RunTimeError &error) {
        // Nothing is sent with a port that is no number.
        QMessageBox::critical(this, QStringLiteral("QuillhavenSuite"),
                              mdLanguage::LoadLanguageString(806) +
                                  QStringLiteral(" \"%1\"\n\n").arg(receiver.HTTPPort) + error.description());
        return;
    }

    ScreenPointerScope hourglass(ScreenPointer::Hourglass);
    {
        clsPlumweb web;
        web.setIP(receiver.IP);
        web.setUsername(receiver.UserName);
        web.setPassword(receiver.Passwort);
        web.setPort(port);
        web.setURLPath(QStringLiteral("/cgi-bin/rc?") + QString::number(index));
        // The receiver's answer tells nothing useful; the screenshot shows the effect.
        web.GetUrlText();
        // Closed while the key was sent: no screenshot is asked for a window that is gone. Another
        // receiver active since: its screenshot would not show the key's effect.
        if (m_unloading || !(m_receiver == receiver))
            return;
    }
    // The screenshot waits for the receiver too, and the window may close meanwhile: it gets the
    // mode, not a reference into the window.
    qint16 mode = m_ScreenshotMode;
    m_mainWindow.GetScreenShotRC(mode);
}

void frmRC::Option1_Click(int index)
{
    if (Option1[index]->isChecked())
        m_ScreenshotMode = qint16(Option1[index]->property("Tag").toString().toInt());
}

void frmRC::closeEvent(QCloseEvent *event)
{
    if (!m_unloading) {
        m_unloading = true;
        Form_Unload();
    }
    // Closed while a key's request waits: the close's deferred delete would run in that request's
    // yield, and the event that clicked the key would go on with a freed window.
    if (m_keysRunning > 0) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        m_deleteWhenIdle = true;
    }
    event->accept();
}

void frmRC::Form_Unload()
{
    const QRect frame = frameGeometry();
    UserSettings.RCRect.left = frame.left();
    UserSettings.RCRect.top = frame.top();
    // Right and bottom are the first pixel outside, as the stored rectangle has always had them.
    UserSettings.RCRect.right = frame.left() + frame.width();
    UserSettings.RCRect.bottom = frame.top() + frame.height();
    m_mainWindow.UnloadRCForm();
}

} // namespace qhs
