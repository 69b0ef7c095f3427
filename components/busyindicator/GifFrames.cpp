/*
 * Decodes the built-in GIF resource into one frame list and logical size, both held in
 * function-local statics so every indicator shares them; each LoadGifFrames call clears and
 * refills the list.
 */
#include "components/busyindicator/GifFrames.h"
#include <QImageReader>
#include <algorithm>

namespace glimmerset {

const char *const GifFrames::ResourcePath = ":/glimmerset/indicator.gif";

std::vector<GifFrame> &GifFrames::frames()
{
    static std::vector<GifFrame> all;
    return all;
}

QSize &GifFrames::logicalSize()
{
    static QSize size;
    return size;
}

int GifFrames::LoadGifFrames()
{
    frames().clear();
    // Decoded in memory from the library's resource: no frame file is written anywhere.
    QImageReader reader(QString::fromLatin1(ResourcePath), "gif");
    if (!reader.canRead())
        return 0;
    logicalSize() = reader.size();
    QImage picture;
    while (reader.read(&picture)) {
        GifFrame frame;
        frame.picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A frame's delay is kept within 1 .. 65535 ms, so a reported 0 plays for 1 ms and the
        // timer never gets a zero interval.
        frame.delay = std::clamp(reader.nextImageDelay(), 1, 65535);
        frames().push_back(std::move(frame));
    }
    return Count();
}

} // namespace glimmerset
