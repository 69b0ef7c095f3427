#pragma once
// Painting of the style's tab parts, shared by the tab strip, the tab-page background controls
// and the tab strip panel library.
#include <QRect>

class QPainter;
class QWidget;

namespace qhs::ui {

enum class TabPart {
    Pane = 9,  // the tab pane with its border
    Body = 10, // the page's fill alone
};

// Draws the part over rect in the widget's style, clipped to clip when clip is not empty.
// Returns false when nothing could be drawn (no widget or an inactive painter).
bool DrawTabPart(QPainter &painter, const QWidget *widget, const QRect &rect, TabPart part,
                 const QRect &clip = {});

} // namespace qhs::ui
