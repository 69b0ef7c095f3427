/*
 * Sends a 4-byte-per-pixel QImage into a 24-bit X pixmap with few request bytes and counts those
 * bytes. MakeBlankPixmap first fills the pixmap with one colour. SendPicture then walks the area
 * in 32 × 16 blocks, band by band. Each block is skipped when it is all the blank colour, filled
 * when it is one other colour, copied inside the pixmap from an identical block put earlier, or
 * else put as pixels. Band merges neighbouring fills and neighbouring puts along its row and hands
 * them to Sender, which issues the xcb requests and adds up their sizes. The table of seen blocks
 * is shared by all bands, so a copy may come from any earlier band.
 */
#include "platform/ui/PicturePixmap.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <algorithm>
#include <cstring>

namespace qhs::ui {

namespace {

// Small enough that a bar's plain stretches and a list's empty rows come out as blocks of one
// colour or as repeats; large enough that the requests' headers stay a small share.
constexpr int kBlockWidth = 32;
constexpr int kBlockHeight = 16;

const QRgb *row(const QImage &picture, int x, int y)
{
    return reinterpret_cast<const QRgb *>(picture.constScanLine(y)) + x;
}

// The block's first row all of one colour (most blocks that aren't show it there), and every other
// row the same as the first.
bool oneColour(const QImage &picture, const QRect &block, QRgb &colour)
{
    // The whole QRgb, alpha included, is compared here, while the blank test and Fill use only the
    // low 24 bits.
    const QRgb *first = row(picture, block.x(), block.y());
    colour = first[0];
    for (int x = 1; x < block.width(); ++x)
        if (first[x] != colour)
            return false;
    for (int y = block.top() + 1; y <= block.bottom(); ++y)
        if (std::memcmp(row(picture, block.x(), y), first, size_t(block.width()) * 4))
            return false;
    return true;
}

// A quick mix of the block's pixels, in four lanes of two pixels that don't wait for each other: a
// block found by it is compared pixel for pixel before it is copied.
size_t hashOf(const QImage &picture, const QRect &block)
{
    constexpr quint64 kMix = 0x9e3779b97f4a7c15ull;
    // Seeding with the block size makes edge blocks of other sizes unlikely to collide. A 32-pixel
    // row is 128 bytes, four 32-byte steps with no tail; a 10-pixel edge row takes one step and
    // then 2 pixels into lane 0.
    quint64 lanes[4] = {quint64(block.width()), quint64(block.height()), 1, 2};
    const auto mix = [](quint64 &lane, quint64 pixels) {
        lane = (lane ^ pixels) * kMix;
        lane ^= lane >> 29;
    };
    const size_t bytes = size_t(block.width()) * 4;
    for (int y = block.top(); y <= block.bottom(); ++y) {
        const auto *line = reinterpret_cast<const uchar *>(row(picture, block.x(), y));
        size_t i = 0;
        for (; i + 32 <= bytes; i += 32)
            for (int lane = 0; lane < 4; ++lane) {
                quint64 pixels;
                std::memcpy(&pixels, line + i + lane * 8, 8);
                mix(lanes[lane], pixels);
            }
        for (; i + 4 <= bytes; i += 4) {
            quint32 pixel;
            std::memcpy(&pixel, line + i, 4);
            mix(lanes[0], pixel);
        }
    }
    quint64 hash = lanes[0];
    for (int lane = 1; lane < 4; ++lane)
        mix(hash, lanes[lane]);
    return size_t(hash);
}

bool samePixels(const QImage &picture, const QRect &a, const QRect &b)
{
    // Blocks of different sizes never match.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(row(picture, a.x(), a.y() + y), row(picture, b.x(), b.y() + y),
                        size_t(a.width()) * 4))
            return false;
    return true;
}

class Sender
{
public:
    Sender(xcb_connection_t *c, const BlankPixmap &blank, const QImage &picture)
        : m_c(c), m_picture(picture), m_pixmap(blank.pixmap)
    {
        m_gc = xcb_generate_id(c);
        // Copies inside the pixmap ask for no exposure events.
        const uint32_t noExposures = 0;
        xcb_create_gc(c, m_gc, m_pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        // Adds this CreateGC with its one value (20 bytes); Result adds the 8-byte FreeGC the
        // destructor sends.
        m_bytes = blank.bytes + 20;
        // The limit is in 4-byte units, less headroom for a put's header: 65535 units give 262076
        // bytes, so a 1000-pixel-wide area goes in bands of 65 rows.
        m_most = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    }
    ~Sender() { xcb_free_gc(m_c, m_gc); }

    SentPixmap Result() const { return {m_pixmap, m_bytes + 8}; }

    void Fill(const QRect &area, QRgb colour)
    {
        // Only the RGB bits reach the depth-24 pixmap; alpha is dropped.
        const uint32_t pixel = colour & 0xffffffu;
        // The GC changes only when the colour differs, so a run of fills in one colour pays for
        // one ChangeGC.
        if (!m_foregroundSet || pixel != m_foreground) {
            xcb_change_gc(m_c, m_gc, XCB_GC_FOREGROUND, &pixel);
            m_foreground = pixel;
            m_foregroundSet = true;
            m_bytes += 16;
        }
        const xcb_rectangle_t rect{int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                   uint16_t(area.height())};
        xcb_poly_fill_rectangle(m_c, m_pixmap, m_gc, 1, &rect);
        m_bytes += 20;
    }

    void Copy(const QPoint &from, const QRect &to)
    {
        xcb_copy_area(m_c, m_pixmap, m_pixmap, m_gc, int16_t(from.x()), int16_t(from.y()), int16_t(to.x()),
                      int16_t(to.y()), uint16_t(to.width()), uint16_t(to.height()));
        m_bytes += 28;
    }

    // In bands of rows that fit a request.
    void Put(const QRect &area)
    {
        const qsizetype line = qsizetype(area.width()) * 4;
        // At least one row goes per request even when one line alone passes the limit.
        const int band = int(std::max<qsizetype>(1, std::min<qsizetype>(area.height(), m_most / line)));
        for (int y = area.top(); y <= area.bottom(); y += band) {
            const int rows = std::min(band, area.bottom() + 1 - y);
            // Rows are packed tightly, because the picture's lines may be longer than the area.
            m_buffer.resize(line * rows);
            for (int r = 0; r < rows; ++r)
                std::memcpy(m_buffer.data() + r * line, row(m_picture, area.x(), y + r), size_t(line));
            xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, m_gc, uint16_t(area.width()),
                          uint16_t(rows), int16_t(area.x()), int16_t(y), 0, 24, uint32_t(m_buffer.size()),
                          reinterpret_cast<const uint8_t *>(m_buffer.constData()));
            m_bytes += 24 + m_buffer.size();
        }
    }

private:
    xcb_connection_t *m_c;
    const QImage &m_picture;
    xcb_pixmap_t m_pixmap = XCB_NONE;
    xcb_gcontext_t m_gc = XCB_NONE;
    qint64 m_bytes = 0;
    qsizetype m_most = 0;
    uint32_t m_foreground = 0;
    bool m_foregroundSet = false;
    QByteArray m_buffer;
};

// One band of blocks, left to right: neighbouring blocks of one colour become one fill, neighbouring
// new blocks one put; a block seen before is copied from where it was put.
class Band
{
public:
    Band(Sender &sender, const QImage &picture, QRgb blank, QHash<size_t, QRect> &seen)
        : m_sender(sender), m_picture(picture), m_blank(blank & 0xffffffu), m_seen(seen)
    {
    }
    // Sends whatever the band still holds; SendPicture makes one Band per row of blocks, so each
    // band is complete before the next one starts.
    ~Band()
    {
        FlushFill();
        FlushPut();
    }

    void Add(const QRect &block)
    {
        QRgb colour = 0;
        if (oneColour(m_picture, block, colour)) {
            // Flushed first so the pending put stays one run of touching blocks; a union across a
            // gap would also cover the blocks in between.
            FlushPut();
            // The pixmap holds it already.
            if ((colour & 0xffffffu) == m_blank) {
                FlushFill();
                return;
            }
            // Blocks arrive left to right, so a pending fill of the same colour is the block's
            // left neighbour and the union stays a rectangle.
            if (m_fill.isValid() && colour == m_colour) {
                m_fill = m_fill.united(block);
                return;
            }
            FlushFill();
            m_fill = block;
            m_colour = colour;
            return;
        }
        // Likewise keeps a fill from spanning the block that breaks it.
        FlushFill();
        const size_t hash = hashOf(m_picture, block);
        // Only a pixel-for-pixel match is copied; on a hash collision the insert below replaces
        // the earlier block.
        if (const auto found = m_seen.constFind(hash);
            found != m_seen.cend() && samePixels(m_picture, *found, block)) {
            // The copy's source reaches the server first.
            FlushPut();
            m_sender.Copy(found->topLeft(), block);
            return;
        }
        // Only put blocks are recorded, so a copy's source always holds pixels that were put.
        m_seen.insert(hash, block);
        m_put = m_put.isValid() ? m_put.united(block) : block;
    }

private:
    void FlushFill()
    {
        if (m_fill.isValid())
            m_sender.Fill(m_fill, m_colour);
        m_fill = QRect();
    }
    void FlushPut()
    {
        if (m_put.isValid())
            m_sender.Put(m_put);
        m_put = QRect();
    }

    Sender &m_sender;
    const QImage &m_picture;
    const QRgb m_blank;
    QHash<size_t, QRect> &m_seen;
    QRect m_fill;
    QRgb m_colour = 0;
    QRect m_put;
};

} // namespace

BlankPixmap MakeBlankPixmap(xcb_connection_t *c, xcb_drawable_t drawable, const QSize &size, QRgb colour)
{
    // The byte count covers CreatePixmap (16), CreateGC with one value (20), one PolyFillRectangle
    // (20) and FreeGC (8).
    BlankPixmap blank{xcb_generate_id(c), size, colour, 0};
    xcb_create_pixmap(c, 24, blank.pixmap, drawable, uint16_t(size.width()), uint16_t(size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t pixel = colour & 0xffffffu;
    xcb_create_gc(c, gc, blank.pixmap, XCB_GC_FOREGROUND, &pixel);
    const xcb_rectangle_t all{0, 0, uint16_t(size.width()), uint16_t(size.height())};
    xcb_poly_fill_rectangle(c, blank.pixmap, gc, 1, &all);
    xcb_free_gc(c, gc);
    blank.bytes = 16 + 20 + 20 + 8;
    return blank;
}

SentPixmap SendPicture(xcb_connection_t *c, const BlankPixmap &blank, const QImage &picture,
                       const QRect &area)
{
    Sender sender(c, blank, picture);
    // Limited to both the picture and the pixmap; an empty result sends no blocks and counts only
    // the GC's requests.
    const QRect put = area.intersected(picture.rect()).intersected(QRect(QPoint(), blank.size));
    QHash<size_t, QRect> seen;
    for (int y = put.top(); y <= put.bottom(); y += kBlockHeight) {
        Band band(sender, picture, blank.colour, seen);
        // Edge blocks are cut short: a 100-pixel-wide area gives blocks 32, 32, 32 and 4 wide.
        for (int x = put.left(); x <= put.right(); x += kBlockWidth)
            band.Add(QRect(x, y, std::min(kBlockWidth, put.right() + 1 - x),
                           std::min(kBlockHeight, put.bottom() + 1 - y)));
    }
    return sender.Result();
}

SentPixmap SendPicture(xcb_connection_t *c, xcb_drawable_t drawable, const QImage &picture, const QRect &area,
                       QRgb rest)
{
    // Pixels outside `area` keep the colour `rest` the pixmap was filled with.
    return SendPicture(c, MakeBlankPixmap(c, drawable, picture.size(), rest), picture, area);
}

} // namespace qhs::ui
