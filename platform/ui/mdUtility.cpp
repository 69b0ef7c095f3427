#include "platform/ui/mdUtility.h"
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <array>
#include <optional>

namespace mdUtility {

namespace {

constexpr quint32 SystemColourFlag = 0x80000000u;

// The application palette's counterparts of the platform's system colour indexes 0 .. 30.
std::optional<QColor> systemColour(quint32 index)
{
    struct Entry
    {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    static const std::array<std::optional<Entry>, 31> table = {{
        Entry{QPalette::Active, QPalette::Button},            // 0 scroll bar
        Entry{QPalette::Active, QPalette::Dark},              // 1 desktop
        Entry{QPalette::Active, QPalette::Highlight},         // 2 active caption
        Entry{QPalette::Inactive, QPalette::Highlight},       // 3 inactive caption
        Entry{QPalette::Active, QPalette::Window},            // 4 menu
        Entry{QPalette::Active, QPalette::Base},              // 5 window
        Entry{QPalette::Active, QPalette::Shadow},            // 6 window frame
        Entry{QPalette::Active, QPalette::WindowText},        // 7 menu text
        Entry{QPalette::Active, QPalette::Text},              // 8 window text
        Entry{QPalette::Active, QPalette::HighlightedText},   // 9 caption text
        Entry{QPalette::Active, QPalette::Window},            // 10 active border
        Entry{QPalette::Inactive, QPalette::Window},          // 11 inactive border
        Entry{QPalette::Active, QPalette::Dark},              // 12 application workspace
        Entry{QPalette::Active, QPalette::Highlight},         // 13 highlight
        Entry{QPalette::Active, QPalette::HighlightedText},   // 14 highlight text
        Entry{QPalette::Active, QPalette::Button},            // 15 button face
        Entry{QPalette::Active, QPalette::Dark},              // 16 button shadow
        Entry{QPalette::Disabled, QPalette::Text},            // 17 grey text
        Entry{QPalette::Active, QPalette::ButtonText},        // 18 button text
        Entry{QPalette::Inactive, QPalette::HighlightedText}, // 19 inactive caption text
        Entry{QPalette::Active, QPalette::Light},             // 20 button highlight
        Entry{QPalette::Active, QPalette::Shadow},            // 21 3-D dark shadow
        Entry{QPalette::Active, QPalette::Midlight},          // 22 3-D light
        Entry{QPalette::Active, QPalette::ToolTipText},       // 23 info text
        Entry{QPalette::Active, QPalette::ToolTipBase},       // 24 info background
        std::nullopt,                                         // 25 unused
        Entry{QPalette::Active, QPalette::Link},              // 26 hot-tracked item
        Entry{QPalette::Active, QPalette::Highlight},         // 27 active caption gradient
        Entry{QPalette::Inactive, QPalette::Highlight},       // 28 inactive caption gradient
        Entry{QPalette::Active, QPalette::Highlight},         // 29 menu highlight
        Entry{QPalette::Active, QPalette::Window},            // 30 menu bar
    }};
    if (index >= table.size() || !table[index])
        return std::nullopt;
    return QApplication::palette().color(table[index]->group, table[index]->role);
}

QColor vertexColour(const TriVertex &v)
{
    return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8);
}

} // namespace

qint32 TranslateColor(qint32 oleColour)
{
    const quint32 value = quint32(oleColour);
    if (value & SystemColourFlag) {
        if ((value & 0x7FFF0000u) != 0)
            return -1;
        const std::optional<QColor> c = systemColour(value & 0xFFFFu);
        if (!c)
            return -1;
        return qint32(quint32(c->red()) | quint32(c->green()) << 8 | quint32(c->blue()) << 16);
    }
    // Palette indexes and other high-byte forms need a palette, which is not given.
    if (value & 0xFF000000u)
        return -1;
    return oleColour;
}

void ToVertexChannel(quint16 &channel, qint32 value)
{
    channel = quint16(quint32(value) & 0xFFFFu);
}

void ColourToVertex(TriVertex &vertex, qint32 rgb)
{
    const quint32 value = quint32(rgb);
    ToVertexChannel(vertex.Red, qint32((value & 0xFFu) * 256));
    ToVertexChannel(vertex.Green, qint32(((value >> 8) & 0xFFu) * 256));
    ToVertexChannel(vertex.Blue, qint32(((value >> 16) & 0xFFu) * 256));
}

void DrawGradient(QPainter &painter, qint32 left, qint32 top, qint32 right, qint32 bottom, qint32 colour1,
                  qint32 colour2, qint32 direction)
{
    TriVertex upperLeft;
    upperLeft.x = left;
    upperLeft.y = top;
    ColourToVertex(upperLeft, TranslateColor(colour1));
    TriVertex lowerRight;
    lowerRight.x = right;
    lowerRight.y = bottom;
    ColourToVertex(lowerRight, TranslateColor(colour2));

    const QRect area(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (area.isEmpty())
        return;
    // From the centre of the first pixel to the centre of the last: the edges show the pure colours.
    QLinearGradient gradient = direction == 1 ? QLinearGradient(0, upperLeft.y + 0.5, 0, lowerRight.y - 0.5)
                                              : QLinearGradient(upperLeft.x + 0.5, 0, lowerRight.x - 0.5, 0);
    gradient.setColorAt(0, vertexColour(upperLeft));
    gradient.setColorAt(1, vertexColour(lowerRight));
    painter.fillRect(area, gradient);
}

} // namespace mdUtility
