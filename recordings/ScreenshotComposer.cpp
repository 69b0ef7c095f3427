#include "recordings/ScreenshotComposer.h"

#include "core/errors/RunTimeError.h"
#include "recordings/ScreenshotGeometry.h"
#include "servers/imageconvert/ImageConverter.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qhs::recordings {

namespace {

// Larger pictures would need gigabytes; the converter is never asked for them.
constexpr qint32 kMaxPictureSide = 8192;

int roundHalfEven(double value)
{
    return int(std::nearbyint(value)); // the default rounding mode rounds half to even
}

// GDI's alpha blend with a constant source alpha and no per-pixel alpha.
inline QRgb blendPixel(QRgb src, QRgb dst, int alpha)
{
    const int inverse = 255 - alpha;
    return qRgb((qRed(src) * alpha + qRed(dst) * inverse + 127) / 255,
                (qGreen(src) * alpha + qGreen(dst) * inverse + 127) / 255,
                (qBlue(src) * alpha + qBlue(dst) * inverse + 127) / 255);
}

// The overlay step of the rendering: the OSD at the top left, keyed on its own pixel (0, 0).
void OverlayOsd(QImage &destination, const QImage &osd)
{
    qint32 destX = 0, destY = 0, width = 0, height = 0, srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    qint32 transparentColour = -1;
    AlphaBlitTransparent(destination, osd, 100, destX, destY, width, height, srcX, srcY, srcWidth, srcHeight,
                         transparentColour);
}

} // namespace

QString TvPicturePath(const QString &cacheFolder)
{
    return cacheFolder + QStringLiteral("/qhs_2.bmp");
}

QString OsdPicturePath(const QString &cacheFolder)
{
    return cacheFolder + QStringLiteral("/qhs_1.gif");
}

QString RescaledPicturePath(const QString &cacheFolder)
{
    return cacheFolder + QStringLiteral("/qhs_2.jpg");
}

AspectCorrection AspectFor(const QString &sFormat, qint32 screenShotWidth)
{
    AspectCorrection aspect;
    if (sFormat == QLatin1String("4:3")) {
        aspect.n = 4;
        aspect.d = 3;
    } else if (sFormat == QLatin1String("16:9")) {
        aspect.n = 16;
        aspect.d = 9;
    } else if (sFormat == QLatin1String("20:9")) {
        aspect.n = 20;
        aspect.d = 9;
    } else {
        aspect.n = 4;
        aspect.d = 4;
    }
    const double width = screenShotWidth != 0 ? double(screenShotWidth) : double(kFrameWidth);
    aspect.H = width * aspect.d / aspect.n * kFrameWidth / width;
    aspect.offset = roundHalfEven((kFrameHeight - aspect.H) / 2.0);
    return aspect;
}

qint32 GetBlendVal(float value)
{
    const double percent = std::clamp(double(value), 0.0, 100.0);
    const qint32 alpha = roundHalfEven(percent / 100.0 * 255.0);
    return alpha * 65536;
}

void AlphaBlitTransparent(QImage &dest, const QImage &src, float blendPercent, qint32 &destX, qint32 &destY,
                          qint32 &width, qint32 &height, qint32 &srcX, qint32 &srcY, qint32 &srcWidth,
                          qint32 &srcHeight, qint32 &transparentColour)
{
    if (srcWidth == 0)
        srcWidth = src.width();
    if (srcHeight == 0)
        srcHeight = src.height();
    if (width == 0)
        width = src.width();
    if (height == 0)
        height = src.height();
    if (src.isNull() || dest.isNull() || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;

    // A device context holds no alpha: the destination is opaque, the source is compared as loaded.
    if (dest.format() != QImage::Format_RGB32)
        dest = dest.convertToFormat(QImage::Format_RGB32);
    const QImage source =
        src.format() == QImage::Format_ARGB32 ? src : src.convertToFormat(QImage::Format_ARGB32);
    // -1 keys on the source's own pixel, alpha included; a given colour is a COLORREF (0x00BBGGRR),
    // compared with the pixel's colour alone, as the platform sees no alpha.
    const bool ownKey = transparentColour == -1;
    const QRgb key = ownKey ? source.pixel(0, 0)
                            : qRgb(transparentColour & 0xFF, (transparentColour >> 8) & 0xFF,
                                   (transparentColour >> 16) & 0xFF);
    const QRgb keyMask = ownKey ? 0xFFFFFFFFu : 0x00FFFFFFu;
    const int alpha = (GetBlendVal(blendPercent) >> 16) & 0xFF;

    // The scratch surface has the source's size; what lies outside it or outside dest is not drawn.
    const int right = std::min({width, source.width(), dest.width() - destX});
    const int bottom = std::min({height, source.height(), dest.height() - destY});
    const int left = std::max(0, -destX);
    const int top = std::max(0, -destY);
    for (int y = top; y < bottom; ++y) {
        // The colour-keyed copy stretches by nearest pixel when the two rectangles differ.
        const int sy = srcY + int(qint64(y) * srcHeight / height);
        if (sy < 0 || sy >= source.height())
            continue;
        const auto *srcLine = reinterpret_cast<const QRgb *>(source.constScanLine(sy));
        auto *dstLine = reinterpret_cast<QRgb *>(dest.scanLine(destY + y));
        for (int x = left; x < right; ++x) {
            const int sx = srcX + int(qint64(x) * srcWidth / width);
            if (sx < 0 || sx >= source.width())
                continue;
            const QRgb pixel = srcLine[sx];
            if ((pixel & keyMask) == (key & keyMask))
                continue; // the background blends with itself and stays as it is
            QRgb &target = dstLine[destX + x];
            target = alpha == 255 ? (pixel | 0xFF000000u) : blendPixel(pixel, target, alpha);
        }
    }
}

QImage LoadPicture(const QString &path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        const qint32 number = QFile::exists(path) ? ErrBadFileFormat : ErrFileNotFound;
        throw RunTimeError(number,
                           QStringLiteral("Cannot load the picture %1: %2").arg(path, reader.errorString()));
    }
    return image;
}

namespace {

// A size the converter can make, or a run-time error naming the target.
void CheckPictureSize(const QString &target, qint32 width, qint32 height)
{
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        throw RunTimeError(ErrInvalidCall,
                           QStringLiteral("Cannot write %1 at %2 x %3 pixels: width and height "
                                          "must lie between 1 and %4")
                               .arg(target)
                               .arg(width)
                               .arg(height)
                               .arg(kMaxPictureSide));
}

// The picture of `source` as ConvertExact writes it as a JPG, made in memory: one that is only looked
// at is never written, flushed and deleted.
QImage ConvertExactInMemory(const QString &source, qint32 width, qint32 height, qint32 quality)
{
    CheckPictureSize(source, width, height);
    servers::ImageConverter converter;
    QByteArray bytes;
    if (!converter.EncodePicture(LoadPicture(source), "jpeg", width, height, false, quality, &bytes))
        throw RunTimeError(ErrPathAccess,
                           QStringLiteral("Cannot convert %1: %2").arg(source, converter.lastError()));
    return QImage::fromData(bytes, "JPEG");
}

} // namespace

void ConvertExact(const QString &source, const QString &target, qint32 width, qint32 height, qint32 quality)
{
    CheckPictureSize(target, width, height);
    servers::ImageConverter converter;
    if (!converter.ConvertImage(source, target, width, height, false, quality))
        throw RunTimeError(ErrPathAccess, converter.lastError());
}

void ConvertExact(const QImage &source, const QString &target, qint32 width, qint32 height, qint32 quality)
{
    if (const StoredFileError error = TryConvertExact(source, target, width, height, quality))
        throw StoredFileFailure(error);
}

StoredFileError TryConvertExact(const QImage &source, const QString &target, qint32 width, qint32 height,
                                qint32 quality)
{
    CheckPictureSize(target, width, height);
    servers::ImageConverter converter;
    if (converter.ConvertPicture(source, target, width, height, false, quality))
        return {};
    if (converter.lastStoredError())
        return converter.lastStoredError();
    throw RunTimeError(ErrPathAccess, converter.lastError(), QString(), converter.lastSystemError());
}

QImage RenderScreenShot(const QString &cacheFolder, qint16 screenShotType, bool checked,
                        const QString &screenShotFormat, qint32 screenShotWidth)
{
    const AspectCorrection aspect = AspectFor(screenShotFormat, screenShotWidth);
    const QString tv = TvPicturePath(cacheFolder);
    const QString osd = OsdPicturePath(cacheFolder);
    const QString rescaled = RescaledPicturePath(cacheFolder);
    const int correctedHeight = roundHalfEven(aspect.H);

    if (checked) {
        switch (screenShotType) {
        case 0: {
            const QImage picture = ConvertExactInMemory(tv, kFrameWidth, correctedHeight, 100);
            const QImage object = LoadPicture(osd);
            QImage destination(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
            destination.fill(Qt::black);
            {
                QPainter painter(&destination);
                painter.drawImage(QRect(0, aspect.offset, kFrameWidth, correctedHeight), picture);
            }
            OverlayOsd(destination, object);
            // One that type 1 left is no longer what the frame shows.
            QFile::remove(rescaled);
            return destination;
        }
        case 1:
            ConvertExact(tv, rescaled, kFrameWidth, correctedHeight, 100);
            return LoadPicture(rescaled);
        case 2:
            return LoadPicture(osd);
        default:
            return QImage();
        }
    }
    switch (screenShotType) {
    case 0: {
        const QImage object = LoadPicture(osd);
        QImage destination = LoadPicture(tv);
        OverlayOsd(destination, object);
        return destination;
    }
    case 1:
        return LoadPicture(tv);
    case 2:
        return LoadPicture(osd);
    default:
        return QImage();
    }
}

QImage PaintIntoFrame(const QImage &picture)
{
    QImage frame(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    frame.fill(Qt::black);
    if (!picture.isNull()) {
        QPainter painter(&frame);
        painter.drawImage(0, PictureOffsetInFrame(kFrameHeight, picture.height()), picture);
    }
    return frame;
}

} // namespace qhs::recordings
