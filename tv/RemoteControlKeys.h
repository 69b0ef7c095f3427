#pragma once
// The keys of the remote-control window: the key code each sends (a Linux input event code), its
// label on our drawing, and its hot spot on the picture in twips.
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <array>

namespace qhs::RemoteControlKeys {

struct Key
{
    qint16 code;
    const char *label;
    int left, top, width, height; // twips, relative to the picture
};

inline constexpr int kKeyCount = 36;
extern const std::array<Key, kKeyCount> kKeys;

// Twips to pixels at 15 twips a pixel, halves to the even neighbour.
int TwipsToPixels(int twips);
// The hot spot of a key in pixels.
QRect HotSpot(const Key &key);

} // namespace qhs::RemoteControlKeys
