/*
 * Converts pictures. ConvertImage reads a file and hands the image to ConvertPicture, which scales
 * it and then either writes a GIF through giflib or encodes JPG, BMP or PNG with Qt and stores the
 * bytes. EncodePicture does the same scaling and encoding but keeps the result in memory. The
 * conversion calls first clear the error members; a failure sets m_lastError through fail() or
 * keeps a StoredFileError that lastError() turns into text. A GIF gets an exact palette when its
 * opaque colours fit, otherwise a quantized one, and the last entry is reserved for transparency.
 */
#include "servers/imageconvert/ImageConverter.h"

#include "core/errors/RunTimeError.h"
#include "core/settings/StoredFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace qhs::servers {

namespace {

QImage scaled(const QImage &image, int width, int height, bool keepAspect)
{
    // A size of zero or less counts as not given; e.g. width 0 and height 240 on a 640x480 picture
    // scale it to 320x240, keeping its proportions.
    if (width <= 0 && height <= 0)
        return image;
    if (width <= 0)
        return image.scaledToHeight(height, Qt::SmoothTransformation);
    if (height <= 0)
        return image.scaledToWidth(width, Qt::SmoothTransformation);
    return image.scaled(width, height, keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

struct GifCloser
{
    // Closes the GIF writer when an early return leaves it open, ignoring the close error; the
    // success path releases the handle and closes it itself so that it can read that error.
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct MapFree
{
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

bool isTransparent(QRgb pixel)
{
    // Alpha below 128 counts as transparent: a pixel with alpha 127 becomes the transparent
    // colour, while one with alpha 128 keeps its colour.
    return qAlpha(pixel) < 128;
}

// Gives every opaque colour its own palette entry when there are at most `limit` of them.
bool exactPalette(const QImage &image, int limit, std::vector<GifColorType> &palette,
                  std::vector<GifByteType> &indexes)
{
    // Each colour gets the next index in order of first sight; e.g. red first and then blue give
    // indexes 0 and 1.
    QHash<QRgb, int> known;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (isTransparent(line[x]))
                continue;
            // Masking off alpha lets the same colour at different opaque alphas share one entry.
            const QRgb colour = line[x] & 0xFFFFFF;
            auto found = known.constFind(colour);
            if (found == known.constEnd()) {
                // Returning false leaves the buffers partly filled; the caller then quantizes into
                // the same buffers.
                if (known.size() == limit)
                    return false;
                const int index = int(known.size());
                found = known.insert(colour, index);
                palette[index] = GifColorType{GifByteType(qRed(colour)), GifByteType(qGreen(colour)),
                                              GifByteType(qBlue(colour))};
            }
            // Transparent pixels get no index here; writeGif sets them to the transparent entry
            // afterwards.
            indexes[size_t(y) * image.width() + x] = GifByteType(*found);
        }
    }
    return true;
}

// Collects what giflib writes.
int appendGif(GifFileType *gif, const GifByteType *bytes, int size)
{
    // UserData is the QByteArray given to EGifOpen, and returning the full size reports every byte
    // as written.
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), size);
    return size;
}

// Writes the picture whole beside an earlier one, which it replaces only then. A failure comes back
// as `stored` where given, else as its text in `error`.
bool store(const QByteArray &bytes, const QString &fileName, QString *error, int *systemError,
           StoredFileError *stored = nullptr)
{
    // The returned error tests false when the file was written; otherwise its err field is the
    // system error number passed out.
    const StoredFileError failure = StoredFile::TryWrite(fileName, bytes, {});
    if (!failure)
        return true;
    if (systemError)
        *systemError = failure.err;
    // When a StoredFileError slot is given, the text is built later by lastError() and `error`
    // stays untouched.
    if (stored)
        *stored = failure;
    else
        *error = StoredFileMessage(failure);
    return false;
}

} // namespace

QString ImageConverter::lastError() const
{
    // A stored-file failure takes precedence over the plain message, and its text is built now
    // rather than when the failure happened.
    return m_lastStoredError ? StoredFileMessage(m_lastStoredError) : m_lastError;
}

bool ImageConverter::fail(const QString &message)
{
    m_lastError = message;
    return false;
}

bool ImageConverter::ConvertImage(const QString &sSource, const QString &sTarget, int lWidth, int lHeight,
                                  bool bKeepAspect, int iQuality)
{
    m_lastError.clear();
    m_lastStoredError = {};
    QImageReader reader(sSource);
    // A null image covers both a missing file and an unreadable format; the reader's errorString
    // tells which one it was.
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("Cannot read %1: %2").arg(sSource, reader.errorString()));
    return ConvertPicture(image, sTarget, lWidth, lHeight, bKeepAspect, iQuality);
}

bool ImageConverter::ConvertPicture(QImage image, const QString &sTarget, int lWidth, int lHeight,
                                    bool bKeepAspect, int iQuality)
{
    m_lastError.clear();
    m_lastSystemError = 0;
    m_lastStoredError = {};
    image = scaled(image, lWidth, lHeight, bKeepAspect);

    // The type comes only from the target's extension, compared case-insensitively; e.g.
    // "Shot.JPEG" selects jpeg.
    const QString suffix = QFileInfo(sTarget).suffix().toLower();
    if (suffix == QLatin1String("gif")) {
        QString error;
        // GIF reports write failures as error text and m_lastSystemError, never through
        // m_lastStoredError.
        if (!writeGif(image, sTarget, &error, &m_lastSystemError))
            return fail(error);
        return true;
    }
    QByteArray format;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "jpeg";
    else if (suffix == QLatin1String("bmp"))
        format = "bmp";
    else if (suffix == QLatin1String("png"))
        format = "png";
    else
        return fail(QStringLiteral("Unknown picture type of %1").arg(sTarget));
    QByteArray bytes;
    if (!encode(image, format, iQuality, &bytes))
        return fail(QStringLiteral("Cannot write %1: %2").arg(sTarget, m_lastError));
    QString error;
    if (!store(bytes, sTarget, &error, &m_lastSystemError, &m_lastStoredError))
        return fail(error);
    return true;
}

bool ImageConverter::EncodePicture(QImage image, const QByteArray &format, int lWidth, int lHeight,
                                   bool bKeepAspect, int iQuality, QByteArray *bytes)
{
    m_lastError.clear();
    m_lastSystemError = 0;
    m_lastStoredError = {};
    // Only jpeg and bmp get special handling in encode; any other format name goes straight to
    // QImageWriter.
    return encode(scaled(image, lWidth, lHeight, bKeepAspect), format, iQuality, bytes);
}

bool ImageConverter::encode(QImage image, const QByteArray &format, int iQuality, QByteArray *bytes)
{
    if (format == "jpeg" || format == "bmp") {
        // Neither keeps transparency: lay the picture on white rather than on undefined colours.
        if (image.hasAlphaChannel()) {
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            QImage opaque(image.size(), QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                const auto *src = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
                auto *dst = reinterpret_cast<QRgb *>(opaque.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int a = qAlpha(src[x]);
                    // Composites the pixel over white; e.g. a channel of 0 with alpha 128 gives
                    // (0*128 + 255*127)/255 = 127.
                    dst[x] = qRgb((qRed(src[x]) * a + 255 * (255 - a)) / 255,
                                  (qGreen(src[x]) * a + 255 * (255 - a)) / 255,
                                  (qBlue(src[x]) * a + 255 * (255 - a)) / 255);
                }
            }
            image = opaque;
        } else {
            // Other pixel formats, such as indexed ones, are normalized to 32-bit RGB before
            // writing.
            image = image.convertToFormat(QImage::Format_RGB32);
        }
    }
    QBuffer buffer(bytes);
    // The buffer writes into the caller's byte array, and opening it WriteOnly empties whatever
    // the array held before.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(qBound(0, iQuality, 100));
    if (!writer.write(image))
        return fail(writer.errorString());
    return true;
}

bool ImageConverter::writeGif(const QImage &source, const QString &fileName, QString *error, int *systemError)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    // A GIF stores width and height as 16-bit values, so oversized or empty pictures are refused
    // before any buffers are allocated.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        *error = QStringLiteral("Cannot write %1: the picture size does not fit a GIF").arg(fileName);
        return false;
    }
    const size_t count = size_t(width) * size_t(height);

    bool hasTransparency = false;
    // The separate channel planes are the input GifQuantizeBuffer takes; every pixel fills them,
    // including the transparent ones.
    std::vector<GifByteType> red(count), green(count), blue(count);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            red[i] = GifByteType(qRed(line[x]));
            green[i] = GifByteType(qGreen(line[x]));
            blue[i] = GifByteType(qBlue(line[x]));
            hasTransparency = hasTransparency || isTransparent(line[x]);
        }
    }

    // The transparent pixels take the last palette entry; the others share the rest. A picture of
    // few colours (an OSD) keeps them exactly; others are reduced by median cut.
    int colours = hasTransparency ? 255 : 256;
    // The palette keeps 256 entries, with unused ones black, because the map made below and the
    // screen descriptor both use 256 colours at 8 bits.
    std::vector<GifColorType> palette(256, GifColorType{0, 0, 0});
    std::vector<GifByteType> indexes(count);
    if (!exactPalette(image, colours, palette, indexes)) {
        if (GifQuantizeBuffer(unsigned(width), unsigned(height), &colours, red.data(), green.data(),
                              blue.data(), indexes.data(), palette.data()) != GIF_OK) {
            *error = QStringLiteral("Cannot reduce the colours of %1").arg(fileName);
            return false;
        }
    }
    const int transparentIndex = hasTransparency ? 255 : -1;
    if (hasTransparency) {
        // Index 255 is set to black so the reserved entry has a fixed value, whatever the palette
        // step left there.
        palette[255] = GifColorType{0, 0, 0};
        // Transparent pixels overwrite whatever index the palette step gave them, including the
        // quantizer's choice.
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (isTransparent(line[x]))
                    indexes[size_t(y) * width + x] = GifByteType(transparentIndex);
            }
        }
    }

    std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(256, palette.data()));
    int code = 0;
    QByteArray bytes;
    // The GIF is built in memory through appendGif and is only stored once it is complete, so a
    // failed encode leaves any earlier file in place.
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&bytes, appendGif, &code));
    if (!map || !gif) {
        *error = QStringLiteral("Cannot write %1: %2").arg(fileName, QString::fromUtf8(GifErrorString(code)));
        return false;
    }
    // This selects GIF89a, which the graphic control extension carrying the transparency needs.
    EGifSetGifVersion(gif.get(), true);
    bool ok = EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) == GIF_OK;
    if (ok && hasTransparency) {
        GraphicsControlBlock block{};
        block.DisposalMode = DISPOSAL_UNSPECIFIED;
        block.UserInputFlag = false;
        block.DelayTime = 0;
        block.TransparentColor = transparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&block, extension);
        ok = EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
    }
    // The image uses the global map with no local one, is not interlaced, and sits at offset 0,0.
    ok = ok && EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_OK;
    // Rows go top to bottom from the index buffer, and the loop stops at the first failed line.
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif.get(), indexes.data() + size_t(y) * width, width) == GIF_OK;
    // The writer's error is read before closing, since closing frees the handle; after a failed
    // write it names the cause, otherwise the close error is reported.
    const int lastError = gif->Error;
    int closeError = 0;
    // release() hands ownership to EGifCloseFile so that GifCloser does not close the handle a
    // second time.
    const bool closed = EGifCloseFile(gif.release(), &closeError) == GIF_OK;
    if (!ok || !closed) {
        *error = QStringLiteral("Cannot write %1: %2")
                     .arg(fileName, QString::fromUtf8(GifErrorString(ok ? closeError : lastError)));
        return false;
    }
    return store(bytes, fileName, error, systemError);
}

} // namespace qhs::servers
