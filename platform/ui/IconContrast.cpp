/*
 * On a dark background, turns a dark icon light so it stays readable, and gives it a faint
 * disabled form. IconReadableOn draws the icon at the asked size and ratio and measures it with
 * MeanLightness. If the result is below the midpoint, it turns the lightness over with
 * LightnessTurnedOver and builds a new icon from that picture and its Faint copy. A null icon, a
 * light background or a fully transparent picture gives the icon back unchanged.
 */
#include "platform/ui/IconContrast.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace qhs::ui {

namespace {

// The midpoint of the 0 to 255 lightness scale, shared by IsDark and the test for a dark picture.
constexpr int kMiddle = 128;
// How much of a disabled picture shows.
constexpr qreal kDisabledOpacity = 0.3;

QImage LightnessTurnedOver(const QImage &picture)
{
    QImage turned = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < turned.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(turned.scanLine(y));
        for (int x = 0; x < turned.width(); ++x) {
            QColor colour = QColor::fromRgba(line[x]);
            // Lightness L becomes 255 - L, with hue, saturation and alpha kept: black (0) becomes
            // white (255), and a grey of 100 becomes 155.
            colour.setHsl(colour.hslHue(), colour.hslSaturation(), 255 - colour.lightness(), colour.alpha());
            line[x] = colour.rgba();
        }
    }
    return turned;
}

QPixmap Faint(const QPixmap &picture)
{
    QPixmap faint(picture.size());
    faint.setDevicePixelRatio(picture.devicePixelRatio());
    // Cleared first so the picture's transparent parts stay transparent after the faint draw.
    faint.fill(Qt::transparent);
    QPainter painter(&faint);
    painter.setOpacity(kDisabledOpacity);
    painter.drawPixmap(0, 0, picture);
    return faint;
}

} // namespace

bool IsDark(const QColor &colour)
{
    return colour.lightness() < kMiddle;
}

int MeanLightness(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    qint64 weighted = 0;
    qint64 weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = QColor::fromRgba(line[x]);
            // Weighted by alpha so that transparent pixels count for nothing. An opaque pixel of
            // lightness 200 and a half-transparent one (alpha 128) of lightness 0 give 200*255/383
            // = 133.
            weighted += qint64(colour.lightness()) * colour.alpha();
            weight += colour.alpha();
        }
    }
    // -1 when every pixel has alpha 0, or the picture has no pixels.
    return weight == 0 ? -1 : int(weighted / weight);
}

QIcon IconReadableOn(const QIcon &icon, const QColor &background, const QSize &size, qreal devicePixelRatio)
{
    if (icon.isNull() || !IsDark(background))
        return icon;
    QPixmap picture = icon.pixmap(size, devicePixelRatio);
    const int lightness = MeanLightness(picture.toImage());
    if (lightness < 0)
        return icon;
    // Only a dark picture is turned over; a light one is kept as drawn but still gets the faint
    // disabled form.
    if (lightness < kMiddle) {
        const qreal ratio = picture.devicePixelRatio();
        picture = QPixmap::fromImage(LightnessTurnedOver(picture.toImage()));
        picture.setDevicePixelRatio(ratio);
    }
    QIcon readable;
    readable.addPixmap(picture, QIcon::Normal);
    readable.addPixmap(Faint(picture), QIcon::Disabled);
    return readable;
}

} // namespace qhs::ui
