#pragma once
// The busy indicator's built-in animation, decoded once per process and shared by every
// indicator: its frames (already composed onto the logical screen, so each frame's position and
// disposal are applied), their delays and the logical screen size.
#include <QImage>
#include <QSize>
#include <vector>

namespace glimmerset {

struct GifFrame
{
    QImage picture;
    int delay = 1; // milliseconds, 1 .. 65535
};

class GifFrames
{
public:
    // Decodes the built-in animation (again) and returns the frame count; 0 when it is no GIF.
    static int LoadGifFrames();

    static int Count() { return int(frames().size()); }
    static QSize LogicalSize() { return logicalSize(); }
    // frame: 1 .. Count()
    static const GifFrame &Frame(int frame) { return frames()[std::size_t(frame - 1)]; }

    // The resource path of the built-in animation.
    static const char *const ResourcePath;

private:
    static std::vector<GifFrame> &frames();
    static QSize &logicalSize();
};

} // namespace glimmerset
