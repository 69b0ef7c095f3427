#pragma once
// Icons on a dark pane: the icon lists hold pictures made for light bars, and a dark one of them
// (the style's play and stop pictures) is hardly seen on a black pane, where its disabled form (the
// style greys it) looks much the same. On a dark background a dark picture gets its lightness
// turned over (hue and transparency kept), and its disabled form is that picture faint, so an
// enabled button stands out and a disabled one recedes. On a light background icons stay as made.
#include <QColor>
#include <QIcon>
#include <QSize>

namespace qhs::ui {

// A colour on which light text and pictures read better than dark ones.
bool IsDark(const QColor &colour);

QIcon IconReadableOn(const QIcon &icon, const QColor &background, const QSize &size, qreal devicePixelRatio);

// The lightness (0 to 255) of a picture's visible pixels, each weighted by its opacity; -1 for a
// picture without any.
int MeanLightness(const QImage &picture);

} // namespace qhs::ui
