/*
 * Shows a frameless splash window with four generated start pictures stacked on each other and a
 * white status line at the bottom. Initialize picks one picture from the system name and colour
 * scheme, SetCaption updates the status text, and FitStatus trims and places that text inside the
 * room between the picture's title and the bottom edge. While the splash is up, an
 * application-wide event filter drops its always-on-top state when a modal window shows and
 * restores it when the last of them hides. Closing fades the window out.
 */
#include "core/dialogs/frmSplash.h"

#include "core/dialogs/mdFade.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/cOSVersion.h"
#include "core/helpers/mdLanguage.h"
#include "core/start/mdStart.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

namespace qhs {

namespace {

// The window is 450 by 258 pixels.
constexpr int kWidth = 6750 / 15;
constexpr int kHeight = 3870 / 15;
// The status line's room: one line at the bottom edge, growing upwards below the picture's title.
constexpr int kStatusLeft = 12;
// The status room spans y 140 to 252, a height of 112, across 426 pixels once the 12-pixel side
// margins are taken off.
constexpr int kStatusBottom = kHeight - 6;
constexpr int kStatusLineHeight = 20;
constexpr int kStatusTop = 140;

// One start picture per look, drawn in its colours.
QPixmap startPicture(int index)
{
    // Each entry holds the gradient's start and end colour for one picture index.
    static const std::array<std::pair<QColor, QColor>, 4> colours = {{
        {QColor(0x24, 0x5e, 0xdc), QColor(0xd6, 0xe4, 0xfb)},
        {QColor(0x5b, 0x72, 0x2f), QColor(0xe5, 0xe9, 0xcf)},
        {QColor(0x73, 0x7b, 0x8c), QColor(0xf0, 0xf0, 0xf4)},
        {QColor(0x1c, 0x2a, 0x48), QColor(0x9a, 0xb2, 0xd6)},
    }};
    QPixmap picture(kWidth, kHeight);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, kWidth, kHeight);
    gradient.setColorAt(0, colours[index].first);
    gradient.setColorAt(1, colours[index].second);
    painter.fillRect(picture.rect(), gradient);
    QFont font(QStringLiteral("Tahoma"), 26, QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(24, 40, kWidth - 48, 60), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("QuillhavenSuite"));
    font.setPointSize(11);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(24, 100, kWidth - 48, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Version 2"));
    return picture;
}

} // namespace

frmSplash::frmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("QuillhavenSuite"));
    setFixedSize(kWidth, kHeight);
    // All four pictures cover the full window and start hidden; Initialize shows one of them.
    for (int i = 0; i < 4; ++i) {
        Image_Splash[i] = new QLabel(this);
        Image_Splash[i]->setObjectName(QStringLiteral("Image_Splash_%1").arg(i));
        Image_Splash[i]->setPixmap(startPicture(i));
        Image_Splash[i]->setGeometry(0, 0, kWidth, kHeight);
        Image_Splash[i]->hide();
    }
    lblStatus = new QLabel(mdLanguage::LoadLanguageString(4660), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFont(QFont(QStringLiteral("Tahoma"), 8, QFont::Bold));
    lblStatus->setStyleSheet(QStringLiteral("color: white;"));
    lblStatus->setWordWrap(true);
    // Fits the default text before the first paint; raise keeps the status line above the
    // pictures.
    FitStatus();
    lblStatus->raise();
    // Centres the window on its screen's available area when a screen is known.
    if (screen())
        move(screen()->availableGeometry().center() - rect().center());
    // Filtering at the application sees the show and hide events of every widget, which
    // eventFilter needs to notice modal windows.
    QCoreApplication::instance()->installEventFilter(this);
}

int frmSplash::PictureIndex(const QString &osName, const QString &colorScheme)
{
    // Example: a Windows 2000 name ignores the scheme and gives 3; otherwise NormalColor gives 0,
    // HomeStead 1, Metallic 2, and any other scheme 3.
    const QString scheme = osName.contains(QLatin1String("Windows 2000")) ? QString() : colorScheme;
    if (scheme == QLatin1String("NormalColor"))
        return 0;
    if (scheme == QLatin1String("HomeStead"))
        return 1;
    if (scheme == QLatin1String("Metallic"))
        return 2;
    return 3;
}

QString frmSplash::CurrentColorScheme()
{
    return QString();
}

void frmSplash::Initialize()
{
    Proc("frmSplash", "Initialize", [&] {
        const QString osName = cOSVersion().GetOSName();
        const QString scheme =
            osName.contains(QLatin1String("Windows 2000")) ? QString() : CurrentColorScheme();
        const int shown = PictureIndex(osName, scheme);
        for (int i = 0; i < 4; ++i)
            Image_Splash[i]->setVisible(i == shown);
        lblStatus->raise();
    });
}

void frmSplash::SetCaption(const QString &argText)
{
    Proc("frmSplash", "SetCaption", [&] {
        // Pending events, queued paints among them, are handled before the new text is set.
        QCoreApplication::processEvents();
        lblStatus->setText(argText);
        FitStatus();
        emit CaptionShown(argText);
    });
}

void frmSplash::FitStatus()
{
    const QString text = lblStatus->text();
    const QFontMetrics metrics(lblStatus->font());
    const int width = kWidth - 2 * kStatusLeft;
    const QSize room(width, kStatusBottom - kStatusTop);
    const auto needs = [&](const QString &candidate) {
        return metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, candidate).size();
    };
    const auto fits = [&](const QString &candidate) {
        const QSize size = needs(candidate);
        return size.width() <= room.width() && size.height() <= room.height();
    };
    // A text longer than the room keeps as many of its first characters as fit with an ellipsis.
    QString shown = text;
    if (!fits(shown)) {
        qsizetype kept = 0;
        // Binary search for the longest prefix that still fits after trimming and adding the
        // ellipsis; kept stays 0 when none fits, leaving only the ellipsis.
        for (qsizetype low = 0, high = text.size(); low <= high;) {
            const qsizetype middle = (low + high) / 2;
            if (fits(text.left(middle).trimmed() + QChar(0x2026))) {
                kept = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        shown = text.left(kept).trimmed() + QChar(0x2026);
        lblStatus->setText(shown);
    }
    // The label is at least one 20-pixel line high and grows upwards from y 252, so a 40-pixel
    // text starts at y 212.
    const int height = std::max(kStatusLineHeight, needs(shown).height());
    lblStatus->setGeometry(kStatusLeft, kStatusBottom - height, width, height);
}

bool frmSplash::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only show and hide events of other widgets pass on, and below only those of modal top-level
    // windows; every event still reaches the base filter, so none is swallowed.
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType() || watched == this)
        return QWidget::eventFilter(watched, event);
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow() || !window->isModal())
        return QWidget::eventFilter(watched, event);
    // Drops entries whose windows were deleted, so they cannot keep the list non-empty.
    m_over.removeAll(QPointer<QWidget>());
    if (type == QEvent::Show) {
        // Out of the band already (the start's own new-profile dialog): nothing to put back later.
        if (m_over.isEmpty() && !windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return QWidget::eventFilter(watched, event);
        // The first tracked modal window takes the splash out of the top band; later ones are only
        // added to the list.
        if (m_over.isEmpty())
            mdStart::AlwaysOnTop(this, false);
        if (!m_over.contains(window))
            m_over.append(window);
    } else if (m_over.removeAll(window) > 0 && m_over.isEmpty()) {
        mdStart::AlwaysOnTop(this, true);
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::closeEvent(QCloseEvent *event)
{
    // The fade runs before the close is accepted.
    Proc("frmSplash", "Form_Unload", [&] { mdFade::FadeOutWindow(this, 1); });
    event->accept();
}

} // namespace qhs
