#pragma once
// A picture of a window put into a pixmap on the X server with few bytes: a window's picture is
// mostly areas of one colour and blocks that repeat (list rows, bar backgrounds), which the server
// fills and copies itself; only the rest goes over the connection.
#include <QImage>
#include <QRect>
#include <QRgb>
#include <xcb/xcb.h>

namespace qhs::ui {

struct SentPixmap
{
    xcb_pixmap_t pixmap = XCB_NONE;
    // What the requests carried to the server, headers included.
    qint64 bytes = 0;
};

// Makes a pixmap of depth 24 of `picture`'s size on the screen of `drawable` and puts `area` of
// `picture` (32 bits a pixel, RGB32 or an opaque window's premultiplied ARGB32, in the server's byte
// order, least significant byte first; the top byte is left out) into it; the rest is
// filled with `rest`. The caller frees the pixmap. Nothing is flushed.
SentPixmap SendPicture(xcb_connection_t *c, xcb_drawable_t drawable, const QImage &picture, const QRect &area,
                       QRgb rest);

} // namespace qhs::ui
