#pragma once
// The simulated receiver's live test picture (colour bars above a black band, 4:3) as a native
// window on a virtual display shows it: where its yellow bar lies, and where it lies when the picture
// is fitted into the pane and centred in it.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <utility>

namespace mainwindowtest {

// Where a frame shows the yellow bar, the second of eight across the picture's upper two thirds;
// empty when it shows none (no picture yet).
QRect yellowBar(const QImage &frame);

// Where the yellow bar lies in a 4:3 picture fitted into the pane and centred in it.
QRect fittedYellowBar(const QSize &pane);

// Whether a bar seen lies where it is wanted, to a few pixels.
bool nearBar(const QRect &seen, const QRect &wanted);

// The test picture as a pane inside the native window `outer` shows it: the pane's size and where
// its yellow bar lies, with the cyan bar right of it (which tells it from other yellow things); no
// size while no pane shows it. The player draws into a native window of its own.
std::pair<QSize, QRect> testPicture(const QString &display, std::uint32_t outer);

} // namespace mainwindowtest
