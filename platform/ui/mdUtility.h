#pragma once
// Two-colour gradient fill of a rectangle (the download queue's progress cells use it) and the
// colour helpers it needs. Colours are OLE colours: an RGB value 0x00BBGGRR, or a system colour
// reference 0x80000000 | index, resolved against the application palette.
#include <QtGlobal>

class QPainter;

namespace mdUtility {

// A gradient vertex: a position and four 16-bit channels of 0 .. 0xFF00 (8-bit value * 256).
struct TriVertex
{
    qint32 x = 0;
    qint32 y = 0;
    quint16 Red = 0;
    quint16 Green = 0;
    quint16 Blue = 0;
    quint16 Alpha = 0;
};

// direction: 0 horizontal (colour1 at the left edge, colour2 at the right edge),
// 1 vertical (colour1 at the top, colour2 at the bottom). right and bottom are exclusive.
void DrawGradient(QPainter &painter, qint32 left, qint32 top, qint32 right, qint32 bottom, qint32 colour1,
                  qint32 colour2, qint32 direction);
// The RGB value of an OLE colour; -1 when it cannot be translated.
qint32 TranslateColor(qint32 oleColour);
void ColourToVertex(TriVertex &vertex, qint32 rgb);
void ToVertexChannel(quint16 &channel, qint32 value);

} // namespace mdUtility
