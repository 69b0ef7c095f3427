// The grid's sizes: column widths, widening to content, and the heights of row texts.
#include "platform/ui/Grid.h"
#include "platform/ui/GridModel.h"
#include <QHeaderView>
#include <QSet>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>

namespace qhs::ui {

int Grid::ColumnWidth(const QString &key) const
{
    const int c = checkKey(key);
    // A hidden section reports 0; its width is kept for when it is shown.
    return isColumnHidden(c) ? m_model->column(c).width : horizontalHeader()->sectionSize(c);
}

void Grid::SetColumnWidth(const QString &key, int width)
{
    const int c = checkKey(key);
    if (width < 0)
        width = horizontalHeader()->defaultSectionSize();
    m_model->column(c).width = width;
    if (!isColumnHidden(c)) {
        m_settingWidth = true;
        horizontalHeader()->resizeSection(c, width);
        m_settingWidth = false;
    }
}

void Grid::SetRowTextStartColumn(int column)
{
    checkColumn(column);
    m_rowTextStart = column;
    viewport()->update();
}

int Grid::rowTextLeft() const
{
    // The start column as shown; without one, the first shown column.
    if (m_rowTextStart > 0)
        return columnViewportPosition(m_rowTextStart - 1);
    for (int v = 0; v < m_model->columnCount(); ++v) {
        const int logical = horizontalHeader()->logicalIndex(v);
        if (!isColumnHidden(logical))
            return columnViewportPosition(logical);
    }
    return 0;
}

int Grid::contentHeight(int row0) const
{
    const int height = rowHeight(row0);
    if (m_rowTextColumn < 0 || m_model->cell(row0, m_rowTextColumn).value.toString().isEmpty())
        return height;
    return std::min(height, DefaultRowHeight());
}

QRect Grid::rowTextRect(int row0) const
{
    const int top = rowViewportPosition(row0) + contentHeight(row0);
    const int bottom = rowViewportPosition(row0) + rowHeight(row0);
    if (m_rowTextColumn < 0 || bottom <= top)
        return {};
    const int right = horizontalHeader()->length() - horizontalHeader()->offset();
    return QRect(QPoint(rowTextLeft(), top), QPoint(right - 1, bottom - 1));
}

int Grid::EvaluateTextHeight(int row, int column) const
{
    const int r = checkRow(row);
    const int c = checkColumn(column);
    const GridCellData &cell = m_model->cell(r, c);
    const QString text = cell.value.toString();
    if (text.isEmpty())
        return 0;
    int width = columnWidth(c);
    if (c == m_rowTextColumn)
        width = horizontalHeader()->length() - horizontalHeader()->offset() - rowTextLeft();
    const GridCellLook &look = m_model->look(cell.look);
    const QFont cellFont = look.font ? *look.font : font();
    if (!m_textHeights || m_textHeights->font() != cellFont)
        m_textHeights = std::make_unique<WrappedTextHeight>(cellFont);
    return m_textHeights->height(text, std::max(1, width - 4));
}

namespace {

// An upper bound of a text's width from the widths of its characters alone, so that a text which
// cannot widen a column is not shaped: each character is given a pixel more for kerning and
// rounding. None (-1) for control characters and scripts whose letters join or shape together.
class TextWidthBound
{
public:
    explicit TextWidthBound(const QFont &font) : m_metrics(font) { m_advance.fill(-1); }
    int operator()(const QString &text)
    {
        qreal sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u >= m_advance.size())
                return -1;
            if (m_advance[u] < 0)
                m_advance[u] = m_metrics.horizontalAdvance(c);
            sum += m_advance[u] + 1;
        }
        return int(std::ceil(sum));
    }

private:
    QFontMetricsF m_metrics;
    std::array<qreal, 0x590> m_advance;
};

// The width a column's header and the texts of its first rows take (enough to judge a list, cheap
// for long ones), with the margins and icon the cell draws, or `shown` when that is wider. Group
// rows span the grid: not counted.
int contentWidth(const Grid &grid, int column, int shown)
{
    const QAbstractItemModel &model = *grid.model();
    const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 4;
    const int iconWidth = (grid.iconSize().isValid() ? grid.iconSize().width() : 16) + 4;
    int needed = std::max(shown, grid.horizontalHeader()->sectionSizeHint(column));
    const int rows = std::min(model.rowCount(), 1000);
    // Cells mostly share one font and many repeat a text (a date, a genre): each is measured once,
    // and only when it might be wider than what is needed so far.
    QFont font = grid.font();
    QFontMetrics metrics(font);
    auto bound = std::make_unique<TextWidthBound>(font);
    QSet<QString> measured;
    for (int r = 0; r < rows; ++r) {
        if (grid.groupAtViewRow(r) >= 0)
            continue;
        const QModelIndex index = model.index(r, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QVariant cellFont = index.data(Qt::FontRole);
        if (const QFont wanted = cellFont.isValid() ? cellFont.value<QFont>() : grid.font(); wanted != font) {
            font = wanted;
            metrics = QFontMetrics(font);
            bound = std::make_unique<TextWidthBound>(font);
            measured.clear();
        }
        const int extra = margin + (index.data(Qt::DecorationRole).isNull() ? 0 : iconWidth);
        if (const int most = (*bound)(text); most >= 0 && most + extra <= needed)
            continue;
        if (extra == margin && measured.contains(text))
            continue;
        measured.insert(text);
        needed = std::max(needed, metrics.horizontalAdvance(text) + extra);
    }
    return needed;
}

} // namespace

void Grid::SetRedraw(bool redraw)
{
    if (redraw == m_redraw)
        return;
    m_redraw = redraw;
    m_model->setNotifyCellChanges(redraw);
    setUpdatesEnabled(redraw);
    if (redraw) {
        // A fill widens each column to what it shows.
        WidenColumnsToContent();
        viewport()->update();
    }
}

void Grid::WidenColumnsToContent()
{
    // A wider stored width stays.
    m_settingWidth = true;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (isColumnHidden(c) || c == m_rowTextColumn || m_model->column(c).fixedWidth)
            continue;
        const int needed = contentWidth(*this, c, horizontalHeader()->sectionSize(c));
        if (horizontalHeader()->sectionSize(c) < needed)
            horizontalHeader()->resizeSection(c, needed);
    }
    m_settingWidth = false;
}
} // namespace qhs::ui
