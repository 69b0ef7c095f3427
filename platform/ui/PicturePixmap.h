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

// A pixmap of depth 24 made on the server ahead of the picture that goes into it, all of one
// colour: the server makes and fills it while the picture is drawn.
struct BlankPixmap
{
    xcb_pixmap_t pixmap = XCB_NONE;
    QSize size;
    QRgb colour = 0;
    qint64 bytes = 0;
};

// Makes a blank pixmap of `size` on the screen of `drawable`, filled with `colour`. The caller frees
// the pixmap. Nothing is flushed.
BlankPixmap MakeBlankPixmap(xcb_connection_t *c, xcb_drawable_t drawable, const QSize &size, QRgb colour);

// Puts `area` of `picture` (32 bits a pixel, RGB32 or an opaque window's premultiplied ARGB32, in
// the server's byte order, least significant byte first; the top byte is left out) into `blank`, of
// the picture's size; the rest keeps the blank colour. The pixmap is the result's. Nothing is
// flushed.
SentPixmap SendPicture(xcb_connection_t *c, const BlankPixmap &blank, const QImage &picture,
                       const QRect &area);

// The same into a new pixmap of `picture`'s size on the screen of `drawable`, `rest` outside `area`.
SentPixmap SendPicture(xcb_connection_t *c, xcb_drawable_t drawable, const QImage &picture, const QRect &area,
                       QRgb rest);

} // namespace qhs::ui
