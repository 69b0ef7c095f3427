#pragma once
// The picture of the remote-control window: a remote of our own design, drawn in code, with each
// key where its hot spot lies.
#include <QPixmap>

namespace qhs::RemoteControlPicture {

inline constexpr int kWidth = 220;
inline constexpr int kHeight = 607;

QPixmap Draw();

} // namespace qhs::RemoteControlPicture
