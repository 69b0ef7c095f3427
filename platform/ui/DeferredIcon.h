#pragma once
// An icon made only when it is first drawn or measured. Decoding the style's and theme's pictures
// takes a noticeable part of building the main window, and most of its pictures belong to views and
// bars that are not shown yet; a deferred icon costs nothing until its button or row is painted, and
// then looks exactly like the icon its maker returns.
#include <QIcon>
#include <functional>

namespace qhs::ui {

// `make` runs at most once per icon (copies share the result) on the thread that draws the icon.
// Until then the icon counts as not empty without running it (buttons ask while they are laid out),
// so `make` must always give a picture, as a style's standard picture behind a theme's does.
QIcon DeferredIcon(std::function<QIcon()> make);

} // namespace qhs::ui
