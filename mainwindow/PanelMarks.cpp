/*
 * Each mark is painted into a new pixmap of fixed size with a QPainter. The on flag only picks the
 * ink, so an off mark has the same shape and size as its on mark. The text marks share one helper
 * that centres a bold word at a given pixel size.
 */
#include "mainwindow/PanelMarks.h"

#include <QPainter>
#include <QPainterPath>

namespace qhs::PanelMarks {

namespace {
QColor ink(bool on)
{
    // The on and off colours are chosen only here; Crypt and Dolby derive their outline and
    // highlight shades from this ink with darker and lighter.
    return on ? QColor(212, 160, 23) : QColor(150, 150, 150);
}

QPixmap blank(int width, int height)
{
    QPixmap picture(width, height);
    // A new QPixmap's contents are uninitialised, so it is cleared to transparent before anything
    // is drawn.
    picture.fill(Qt::transparent);
    return picture;
}

// A mark that is a bold word centred in its picture.
QPixmap word(int width, int height, int pixelSize, const QColor &colour, const QString &text)
{
    QPixmap picture = blank(width, height);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    return picture;
}
} // namespace

QPixmap Crypt(bool on)
{
    QPixmap picture = blank(12, 15);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ink(on).darker(140));
    painter.setBrush(ink(on));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 11, 14), 2, 2);
    painter.setBrush(ink(on).lighter(150));
    painter.drawRect(QRectF(3, 4, 5, 4)); // the chip
    return picture;
}

QPixmap Format(bool on)
{
    return word(28, 14, 11, ink(on), QStringLiteral("16:9"));
}

QPixmap Dolby(bool on)
{
    QPixmap picture = blank(25, 15);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink(on));
    painter.drawRect(QRectF(0, 0, 25, 15));
    painter.setBrush(on ? Qt::white : QColor(230, 230, 230));
    // Left: a D turned round; right: a D.
    QPainterPath left;
    left.moveTo(11, 2);
    left.lineTo(11, 13);
    // The arc starts at the bottom of the straight edge (270 degrees on a rectangle centred at x
    // 11) and sweeps clockwise, so this bowl bulges left; the right D sweeps the other way.
    left.arcTo(QRectF(4, 2, 14, 11), 270, -180);
    painter.drawPath(left);
    QPainterPath right;
    right.moveTo(14, 2);
    right.lineTo(14, 13);
    right.arcTo(QRectF(7, 2, 14, 11), 270, 180);
    painter.drawPath(right);
    return picture;
}

QPixmap Record()
{
    return word(20, 10, 10, Qt::red, QStringLiteral("REC"));
}

} // namespace qhs::PanelMarks
