/*
 * Draws the remote-control picture into a pixmap of kWidth by kHeight pixels: a shaded body
 * outline, a ring behind the cursor keys and a title line, then every key of
 * RemoteControlKeys::kKeys as a shaded rounded shape at its hot spot with its label fitted inside.
 * Draw builds the whole picture in one call and keeps no state between calls; DrawKey paints one
 * key and takes its base colour from KeyColour.
 */
#include "tv/RemoteControlPicture.h"

#include "tv/RemoteControlKeys.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qhs::RemoteControlPicture {

namespace {

// Base colour of a key by its code: a few codes get a colour of their own, every other key the
// same dark grey; DrawKey shades from a lighter to a darker form of it.
QColor KeyColour(qint16 code)
{
    switch (code) {
    case 116:
        return QColor(170, 40, 40); // power
    case 398:
        return QColor(200, 30, 30);
    case 399:
        return QColor(30, 160, 60);
    case 400:
        return QColor(220, 190, 30);
    case 401:
        return QColor(40, 80, 200);
    case 352:
        return QColor(90, 96, 110);
    default:
        return QColor(64, 68, 78);
    }
}

// Round keys where the hot spot is square, pills elsewhere.
void DrawKey(QPainter &painter, const RemoteControlKeys::Key &key)
{
    // Inset by 1.5 px so the 1 px outline stays inside the hot spot; a radius of half the shorter
    // side turns a square spot into a circle.
    const QRectF area = QRectF(RemoteControlKeys::HotSpot(key)).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = qMin(area.width(), area.height()) / 2.0;
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    const QColor colour = KeyColour(key.code);
    shade.setColorAt(0.0, colour.lighter(140));
    shade.setColorAt(1.0, colour.darker(120));
    painter.setPen(QPen(QColor(20, 20, 24), 1.0));
    painter.setBrush(shade);
    painter.drawRoundedRect(area, radius, radius);

    // The label shrinks until it fits its key.
    const QString label = QString::fromUtf8(key.label);
    QFont font = painter.font();
    font.setBold(true);
    // Starts at half the key height, at most 11 px, and steps down to 6; if 6 px is still too wide
    // the font stays at 6. A 24 px hot spot gives a 21 px area and starts at 10 px; an area under
    // 12 px high never enters the loop and keeps the painter's size.
    for (int size = qMin(int(area.height() * 0.5), 11); size >= 6; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(label) <= area.width() - 4)
            break;
    }
    painter.setFont(font);
    painter.setPen(QColor(235, 235, 240));
    painter.drawText(area, Qt::AlignCenter, label);
}

} // namespace

QPixmap Draw()
{
    QPixmap picture(kWidth, kHeight);
    picture.fill(QColor(200, 203, 210));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // The body, slightly narrower at the bottom.
    QPainterPath body;
    // The outline is 8 to 212 wide at the top and 16 to 204 at the bottom, its corners rounded
    // with quadratic curves.
    body.moveTo(22, 8);
    body.lineTo(198, 8);
    body.quadTo(212, 8, 212, 24);
    body.lineTo(204, 580);
    body.quadTo(203, 598, 186, 598);
    body.lineTo(34, 598);
    body.quadTo(17, 598, 16, 580);
    body.lineTo(8, 24);
    body.quadTo(8, 8, 22, 8);
    QLinearGradient bodyShade(0, 0, kWidth, 0);
    bodyShade.setColorAt(0.0, QColor(38, 40, 46));
    bodyShade.setColorAt(0.5, QColor(58, 61, 70));
    bodyShade.setColorAt(1.0, QColor(34, 36, 42));
    painter.setPen(QPen(QColor(16, 16, 20), 2.0));
    painter.setBrush(bodyShade);
    painter.drawPath(body);

    // The ring around the cursor keys.
    painter.setPen(QPen(QColor(90, 94, 104), 2.0));
    painter.setBrush(QColor(46, 49, 56));
    painter.drawEllipse(QPointF(107, 340), 62, 52);

    painter.setPen(QColor(150, 155, 165));
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 24, kWidth, 14), Qt::AlignCenter, QStringLiteral("QUILLHAVEN"));

    // Keys come last so they lie over the body and the ring.
    for (const RemoteControlKeys::Key &key : RemoteControlKeys::kKeys)
        DrawKey(painter, key);
    return picture;
}

} // namespace qhs::RemoteControlPicture
