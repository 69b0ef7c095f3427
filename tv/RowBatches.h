#pragma once
// A long list written into a grid: its rows are added a batch at a time (one model step each) and
// window events run only between batches, so a click never meets a row that is not yet written.
// Events that clear the grid or change its rows meanwhile take it from the fill.
#include "platform/ui/Grid.h"

#include <algorithm>
#include <functional>

namespace qhs::tv {

// Lets pending window events run between batches; false when the program is ending, which stops
// the fill as a cleared grid does.
using FillYield = std::function<bool()>;

class RowBatches
{
public:
    static constexpr int Batch = 256;

    // Made after the grid was emptied for the fill; `count` rows are to come.
    RowBatches(ui::Grid &grid, int count, const FillYield &yield)
        : m_grid(grid), m_count(count), m_yield(yield), m_clears(grid.ClearCount())
    {
    }

    // Lets pending events run; true when they took the grid from the fill or the program is ending.
    bool Stopped()
    {
        if (!m_yield)
            return false;
        if (!m_yield())
            return true;
        return m_grid.ClearCount() != m_clears || m_grid.Rows() != m_added;
    }

    // The row for the next record, added with its batch; 0 when events took the grid before it.
    int NextRow()
    {
        if (m_left == 0) {
            if (Stopped())
                return 0;
            m_left = std::min(Batch, m_count - m_added);
            m_row = m_grid.AddRows(m_left);
            m_added += m_left;
        }
        --m_left;
        return m_row++;
    }

private:
    ui::Grid &m_grid;
    const int m_count;
    const FillYield &m_yield;
    const quint64 m_clears;
    int m_added = 0;
    int m_left = 0; // rows of the batch not yet handed out
    int m_row = 0;
};

} // namespace qhs::tv
