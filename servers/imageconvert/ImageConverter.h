#pragma once
// The image converter the screenshot server and the main program call: reads a BMP, PNG, JPG or
// GIF picture and writes it as GIF, JPG, BMP or PNG, chosen by the target's file extension.
//
// Qt reads every source format and writes JPG, BMP and PNG; GIF is written with giflib, since Qt
// cannot write it. A GIF keeps the transparency of the source (alpha below one half becomes the
// transparent colour), which the OSD overlay relies on.
#include "core/settings/StoredFileError.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qhs::servers {

class ImageConverter
{
public:
    // Converts sSource into sTarget. Width and height 0 keep the picture's size; with one of them
    // 0 the other one scales the picture. bKeepAspect keeps the aspect ratio when both are given
    // (the picture fits into width x height). iQuality (0 to 100) applies to JPG. Returns false
    // with lastError() when the source cannot be read or the target cannot be written. The target is
    // written whole beside an earlier picture, which it replaces only then; a failure keeps that.
    bool ConvertImage(const QString &sSource, const QString &sTarget, int lWidth, int lHeight,
                      bool bKeepAspect, int iQuality);
    // The same for a picture in memory, which needs no source file.
    bool ConvertPicture(QImage image, const QString &sTarget, int lWidth, int lHeight, bool bKeepAspect,
                        int iQuality);
    // The bytes ConvertPicture writes for a JPG ("jpeg"), BMP or PNG, kept in memory: for a picture
    // that is only looked at, no file is written and flushed.
    bool EncodePicture(QImage image, const QByteArray &format, int lWidth, int lHeight, bool bKeepAspect,
                       int iQuality, QByteArray *bytes);

    // Why the last call failed; where the picture's file could not be written, the text is made from
    // lastStoredError() when asked for (in the user's language, so on the thread that owns it).
    QString lastError() const;
    // The system's error number of the last failure to write (errno), 0 for other failures.
    int lastSystemError() const { return m_lastSystemError; }
    // Why the last picture could not be written as its file, where that was the failure.
    const StoredFileError &lastStoredError() const { return m_lastStoredError; }

    // Writes the image as a GIF file of at most 256 colours, replacing an earlier one once whole.
    static bool writeGif(const QImage &image, const QString &fileName, QString *error,
                         int *systemError = nullptr);

private:
    bool fail(const QString &message);
    // The scaled picture in `format`; false with lastError() the encoder's reason.
    bool encode(QImage image, const QByteArray &format, int iQuality, QByteArray *bytes);

    QString m_lastError;
    int m_lastSystemError = 0;
    StoredFileError m_lastStoredError;
};

} // namespace qhs::servers
