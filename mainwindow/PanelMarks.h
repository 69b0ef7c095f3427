#pragma once
// The small marks of the information panels, drawn in code: gold when on, grey when off.
#include <QPixmap>

namespace qhs::PanelMarks {

// A card with a chip, 12 x 15 pixels.
QPixmap Crypt(bool on);
// The text 16:9, 28 x 14 pixels.
QPixmap Format(bool on);
// Two mirrored D shapes, the AC3 sound mark, 25 x 15 pixels.
QPixmap Dolby(bool on);
// Red letters REC, 20 x 10 pixels.
QPixmap Record();

} // namespace qhs::PanelMarks
