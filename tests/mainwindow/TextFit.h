#pragma once
// The texts a window shows that its controls cut: a button, check box or option button narrower
// than its text, a label narrower (or, wrapped, lower) than its text, a group box narrower than its
// title, a tab narrower than its caption. The tests and the screen tour look at every window with it.
#include <QStringList>

class QWidget;

namespace mainwindowtest {

// One line per cut text of the window's shown controls (its own, not those of windows over it):
// the control, its text, the room it has and the room it needs.
QStringList cutTexts(const QWidget *window);

// The captions a window's lists and status bar cut: a tree's top row (a group) narrower than its
// caption, a column header narrower than its caption, a status bar text wider (or, wrapped, higher)
// than its room. One line each: the control, its text, the room it has and the room it needs.
QStringList cutCaptions(const QWidget *window);

// The columns a window's shown lists with a column header cut: a header narrower than its caption,
// a cell beside the first column narrower than its text, a column past the list's right edge. One
// line each. (The first column holds names of any length, which a list may shorten.)
QStringList cutColumns(const QWidget *window);

// The status bars of the window that are taller than their texts: a text label higher than its
// lines (or, unwrapped, its one line) need, beyond what the bar's other parts need. One line each:
// the label, its text, its height and the height its text needs.
QStringList tallStatusBars(const QWidget *window);

// The same on every tab of the window's tab bars, each tab selected in turn (the first again at the
// end).
QStringList cutTextsOnEveryTab(QWidget *window);

} // namespace mainwindowtest
