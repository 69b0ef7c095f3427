#pragma once
// Composition of the screenshot frame from the pictures the screenshot server leaves in the cache
// folder: aspect correction into a black 720 x 576 letterbox and the colour-keyed OSD overlay.
// Pure picture work, no widgets, so the view and the benchmark call the same code.
#include "core/settings/StoredFileError.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

namespace qhs::recordings {

// Size of the screenshot frame in pixels.
constexpr int kFrameWidth = 720;
constexpr int kFrameHeight = 576;

// Names of the screenshot temporaries in the cache folder.
QString TvPicturePath(const QString &cacheFolder);       // qhs_2.bmp
QString OsdPicturePath(const QString &cacheFolder);      // qhs_1.gif
QString RescaledPicturePath(const QString &cacheFolder); // qhs_2.jpg

struct AspectCorrection
{
    int n = 4;
    int d = 4;
    double H = 720;   // corrected height of a 720-pixel-wide picture
    int offset = -72; // letterbox offset, (576 - H) / 2 rounded half to even
};

// The aspect table for the reported aspect text; an unknown text gives 4:4.
AspectCorrection AspectFor(const QString &sFormat, qint32 screenShotWidth);

// The blend function record for a percentage: source-over, constant alpha, no per-pixel alpha.
qint32 GetBlendVal(float value);

// Lays src over dest: src's pixels that equal the key replace nothing, the others are blended
// with dest at the constant alpha of blendPercent (at 100 they replace it). Sizes of 0 become
// src's size and are written back; a key of -1 becomes src's pixel (0, 0) as loaded, alpha included.
void AlphaBlitTransparent(QImage &dest, const QImage &src, float blendPercent, qint32 &destX, qint32 &destY,
                          qint32 &width, qint32 &height, qint32 &srcX, qint32 &srcY, qint32 &srcWidth,
                          qint32 &srcHeight, qint32 &transparentColour);

// Reads a picture; a missing or unreadable file raises a run-time error naming it.
QImage LoadPicture(const QString &path);

// Writes source scaled to exactly width x height (proportions not kept) through the image
// converter; the target's extension chooses the format. Raises a run-time error naming the
// target when the size can't be made or the conversion fails.
void ConvertExact(const QString &source, const QString &target, qint32 width, qint32 height, qint32 quality);
void ConvertExact(const QImage &source, const QString &target, qint32 width, qint32 height, qint32 quality);
// The same where the target's file can't be written: that failure comes back as a value, touching no
// language text (for a thread other than the window's); other failures raise as above.
StoredFileError TryConvertExact(const QImage &source, const QString &target, qint32 width, qint32 height,
                                qint32 quality);

// The picture the frame shows for a completed screenshot of this type, with the aspect button
// checked or not. Type 1 checked leaves qhs_2.jpg in the cache folder, type 0 deletes it. An
// unknown type gives a null picture.
QImage RenderScreenShot(const QString &cacheFolder, qint16 screenShotType, bool checked,
                        const QString &screenShotFormat, qint32 screenShotWidth);

// The frame's own picture: black 720 x 576 with the picture at its own size at the left edge,
// vertically centred (cut equally at the top and the bottom when taller).
QImage PaintIntoFrame(const QImage &picture);

} // namespace qhs::recordings
