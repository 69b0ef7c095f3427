#pragma once
// The Progress cell of the download queue: a gradient bar over the part done (mdUtility's gradient),
// the percentage centred in the cell, a frame around the bar once the row has a value.
#include "platform/ui/Grid.h"

#include <QPalette>
#include <QRect>
#include <QVariant>
#include <functional>

class QPainter;

namespace qhs::recordings {

// Draws the cell whose rectangle runs from (left, top) to (right, bottom), right and bottom
// excluded. `value` is the fraction done (a number, or a queue file's text); none or empty text
// draws as 0 without a frame. The bar is clamped to 0..1 (a server's percentage may pass 100).
void DrawProgressBar(QPainter &painter, const QVariant &value, int left, int top, int right, int bottom,
                     const QPalette &palette);

// The fraction the bar shows for a cell value, clamped to 0..1; `hasValue` false for no value.
double ProgressFraction(const QVariant &value, bool *hasValue = nullptr);

// The owner drawing of the queue grid: the Progress cells, only while the recordings view shows.
class ProgressCellOwnerDraw : public ui::IGridCellOwnerDraw
{
public:
    ProgressCellOwnerDraw(const QWidget &grid, std::function<bool()> viewShown)
        : m_grid(grid), m_viewShown(std::move(viewShown))
    {
    }
    void Draw(const ui::GridCell &cell, QPainter &painter, int drawStage, int left, int top, int right,
              int bottom, bool &skipDefault) override;

private:
    const QWidget &m_grid;
    std::function<bool()> m_viewShown;
};

} // namespace qhs::recordings
