#include "platform/ui/Grid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridModel.h"
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>

namespace qhs::ui {

namespace {

int vbButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

int vbShift(Qt::KeyboardModifiers modifiers)
{
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
           ((modifiers & Qt::AltModifier) ? 4 : 0);
}

} // namespace

Grid::Grid(QWidget *parent)
    : QTableView(parent), m_model(new GridModel(this)), m_delegate(new GridDelegate(this, m_model))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setSortingEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    verticalHeader()->hide();
    // Fixed row heights keep inserting, removing and scrolling cheap for long lists.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    // The header works out its smallest row height from font and style on every row resize; it is
    // worked out once here and again when they change.
    pinRowMinimum();
    verticalHeader()->installEventFilter(this);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) { emit ColumnClick(logical + 1); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // Hiding a column reports width 0; that is no width the user chose.
        if (newSize > 0 && logical < m_model->columnCount() && !m_settingWidth) {
            m_model->column(logical).width = newSize;
            emit ColumnWidthChanged(logical + 1, newSize);
        }
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) { emit DblClick(); });
    // The rows of the selection are worked out once per change, not once per question.
    auto forgetSelectedRows = [this] { m_selectedRows.reset(); };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, forgetSelectedRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, forgetSelectedRows);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, forgetSelectedRows);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, forgetSelectedRows);
    connect(m_model, &QAbstractItemModel::modelReset, this, forgetSelectedRows);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                emit SelectionChange(current.isValid() ? dataRowOf(current.row()) : 0,
                                     current.isValid() ? current.column() + 1 : 0);
            });
}

Grid::~Grid() = default;

int Grid::checkRow(int row) const
{
    if (row < 1 || row > Rows())
        throw GridError("Grid " + objectName().toStdString() + ": row " + std::to_string(row) +
                        " out of range 1.." + std::to_string(Rows()));
    return m_viewRowOfData.empty() ? row - 1 : m_viewRowOfData[std::size_t(row - 1)];
}

int Grid::dataRowOf(int row0) const
{
    if (m_dataOfViewRow.empty())
        return row0 + 1;
    if (row0 < 0 || row0 >= int(m_dataOfViewRow.size()))
        return 0;
    return m_dataOfViewRow[std::size_t(row0)] + 1;
}

int Grid::checkColumn(int column) const
{
    if (column < 1 || column > m_model->columnCount())
        throw GridError("Grid " + objectName().toStdString() + ": column " + std::to_string(column) +
                        " out of range 1.." + std::to_string(m_model->columnCount()));
    return column - 1;
}

int Grid::checkKey(const QString &key) const
{
    const int c = m_model->columnOfKey(key);
    if (c < 0)
        throw GridError("Grid " + objectName().toStdString() + ": no column with key \"" + key.toStdString() +
                        "\"");
    return c;
}

void Grid::Clear()
{
    ++m_clearCount;
    clearSpans();
    showGroupColumns();
    m_groups.clear();
    m_viewRowOfData.clear();
    m_dataOfViewRow.clear();
    m_groupOfViewRow.clear();
    m_model->clearRows();
}

int Grid::AddColumn(const QString &key, const QString &header, int alignment, int icon, int width,
                    bool visible, bool fixedWidth, const QString &keyBefore, bool includeInSelection,
                    const QString &format, bool rowTextColumn, int sortType)
{
    if (!key.isEmpty() && m_model->columnOfKey(key) >= 0)
        throw GridError("Grid " + objectName().toStdString() + ": column key \"" + key.toStdString() +
                        "\" is already used");
    const int before = keyBefore.isEmpty() ? -1 : checkKey(keyBefore);
    GridColumn col;
    col.key = key;
    col.header = header;
    col.alignment = alignment;
    col.icon = icon;
    col.width = width < 0 ? horizontalHeader()->defaultSectionSize() : width;
    col.visible = visible;
    col.fixedWidth = fixedWidth;
    col.includeInSelection = includeInSelection;
    col.format = format;
    col.rowTextColumn = rowTextColumn;
    col.sortType = sortType;
    m_model->appendColumn(col);

    const int c = m_model->columnCount() - 1;
    QHeaderView *header_ = horizontalHeader();
    m_settingWidth = true;
    header_->resizeSection(c, col.width);
    if (fixedWidth)
        header_->setSectionResizeMode(c, QHeaderView::Fixed);
    if (rowTextColumn)
        m_rowTextColumn = c;
    setColumnHidden(c, !visible || rowTextColumn);
    m_settingWidth = false;
    if (before >= 0)
        header_->moveSection(header_->visualIndex(c), header_->visualIndex(before));
    return c + 1;
}

int Grid::ColumnIndex(const QString &key) const
{
    return checkKey(key) + 1;
}

QString Grid::ColumnKey(int column) const
{
    return m_model->column(checkColumn(column)).key;
}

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

int Grid::ColumnPosition(const QString &key) const
{
    return horizontalHeader()->visualIndex(checkKey(key)) + 1;
}

void Grid::SetColumnPosition(const QString &key, int position)
{
    const int c = checkKey(key);
    const int to = std::clamp(position, 1, m_model->columnCount()) - 1;
    horizontalHeader()->moveSection(horizontalHeader()->visualIndex(c), to);
}

int Grid::ColumnSortOrder(int column) const
{
    return m_model->column(checkColumn(column)).sortOrder;
}

void Grid::SetColumnSortOrder(int column, int order)
{
    m_model->column(checkColumn(column)).sortOrder = order;
}

int Grid::ColumnSortType(int column) const
{
    return m_model->column(checkColumn(column)).sortType;
}

bool Grid::ColumnVisible(int column) const
{
    return !isColumnHidden(checkColumn(column));
}

int Grid::Rows() const
{
    return m_model->rowCount() - int(m_groups.size());
}

int Grid::Columns() const
{
    return m_model->columnCount();
}

int Grid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void Grid::SetDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

int Grid::RowHeight(int row) const
{
    return verticalHeader()->sectionSize(checkRow(row));
}

void Grid::SetRowHeight(int row, int height)
{
    verticalHeader()->resizeSection(checkRow(row), std::max(1, height));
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

int Grid::AddRow(int row)
{
    if (!m_groupColumns.empty())
        SetGroupColumns({});
    if (row == 0) {
        m_model->insertEmptyRow(m_model->rowCount());
        return m_model->rowCount();
    }
    // Inserting at one past the end appends.
    if (row < 1 || row > m_model->rowCount() + 1)
        throw GridError("Grid " + objectName().toStdString() + ": cannot insert a row at " +
                        std::to_string(row));
    m_model->insertEmptyRow(row - 1);
    return row;
}

int Grid::AddRows(int count)
{
    if (!m_groupColumns.empty())
        SetGroupColumns({});
    const int first = m_model->rowCount() + 1;
    m_model->appendEmptyRows(std::max(0, count));
    return first;
}

void Grid::RemoveRow(int row)
{
    checkRow(row);
    if (!m_groupColumns.empty())
        SetGroupColumns({});
    m_model->removeRowAt(checkRow(row));
}

QVariant Grid::CellValue(int row, int column) const
{
    return m_model->cell(checkRow(row), checkColumn(column)).value;
}

void Grid::SetCellValue(int row, int column, const QVariant &value)
{
    const int r = checkRow(row);
    const int c = checkColumn(column);
    m_model->cellForWrite(r, c).value = value;
    m_model->cellChanged(r, c);
}

int Grid::CellIcon(int row, int column) const
{
    return m_model->cell(checkRow(row), checkColumn(column)).icon;
}

void Grid::CellDetails(int row, int column, const QVariant &value, std::optional<int> textFlags,
                       std::optional<int> icon, std::optional<QColor> backColor,
                       std::optional<QColor> foreColor, std::optional<QFont> font)
{
    const int r = checkRow(row);
    const int c = checkColumn(column);
    GridCellData &cell = m_model->cellForWrite(r, c);
    cell.value = value;
    if (icon)
        cell.icon = *icon < 0 ? -1 : *icon;
    if (textFlags || backColor || foreColor || font) {
        GridCellLook look = m_model->look(cell.look);
        if (textFlags)
            look.textFlags = *textFlags;
        if (backColor)
            look.backColor = *backColor;
        if (foreColor)
            look.foreColor = *foreColor;
        if (font)
            look.font = std::move(font);
        cell.look = m_model->lookNumber(look);
    }
    m_model->cellChanged(r, c);
}

int Grid::CellLook(const GridCellLook &look)
{
    return m_model->lookNumber(look);
}

void Grid::SetCell(int row, int column, QVariant value, int look)
{
    const int r = checkRow(row);
    const int c = checkColumn(column);
    if (look < 0 || look >= m_model->lookCount())
        throw GridError("Grid " + objectName().toStdString() + ": no cell look " + std::to_string(look));
    GridCellData &cell = m_model->cellForWrite(r, c);
    cell.value = std::move(value);
    cell.look = look;
    m_model->cellChanged(r, c);
}

int Grid::SelectedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? dataRowOf(current.row()) : 0;
}

void Grid::SetSelectedRow(int row)
{
    if (row == 0) {
        selectionModel()->clear();
        return;
    }
    const int r = checkRow(row);
    int c = currentIndex().isValid() ? currentIndex().column() : -1;
    if (c < 0 || isColumnHidden(c)) {
        // The first column as shown that is not hidden.
        c = 0;
        for (int v = 0; v < m_model->columnCount(); ++v) {
            const int logical = horizontalHeader()->logicalIndex(v);
            if (!isColumnHidden(logical)) {
                c = logical;
                break;
            }
        }
    }
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    const QModelIndex target = m_model->index(r, c);
    selectionModel()->setCurrentIndex(target, flags);
    scrollTo(target);
}

int Grid::SelectedColumn() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() + 1 : 0;
}

const std::vector<int> &Grid::selectedRows() const
{
    if (!m_selectedRows) {
        std::vector<int> rows;
        for (const QItemSelectionRange &range : selectionModel()->selection()) {
            for (int r = range.top(); r <= range.bottom(); ++r) {
                if (const int row = dataRowOf(r); row > 0)
                    rows.push_back(row - 1);
            }
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        m_selectedRows = std::move(rows);
    }
    return *m_selectedRows;
}

int Grid::SelectedRowCount() const
{
    return int(selectedRows().size());
}

int Grid::SelectedRowByIndex(int index) const
{
    const std::vector<int> &rows = selectedRows();
    if (index < 1 || index > int(rows.size()))
        throw GridError("Grid " + objectName().toStdString() + ": selected row " + std::to_string(index) +
                        " out of range 1.." + std::to_string(rows.size()));
    return rows[std::size_t(index - 1)] + 1;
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

void Grid::ClearSortKeys()
{
    m_sortKeys.clear();
}

void Grid::SetSortKey(int index, int column, int order, int sortType)
{
    checkColumn(column);
    if (index < 1 || index > int(m_sortKeys.size()) + 1)
        throw GridError("Grid " + objectName().toStdString() + ": sort key " + std::to_string(index) +
                        " out of range 1.." + std::to_string(m_sortKeys.size() + 1));
    const GridSortKey key{column, order, sortType};
    if (index > int(m_sortKeys.size()))
        m_sortKeys.push_back(key);
    else
        m_sortKeys[std::size_t(index - 1)] = key;
}

void Grid::Sort()
{
    // Rows are sorted within their groups: grouping orders them again, stably.
    const std::vector<int> groupColumns = m_groupColumns;
    if (!groupColumns.empty())
        SetGroupColumns({});
    if (const std::vector<int> order = m_model->sortedOrder(m_sortKeys); !order.empty())
        reorderModelRows(order);
    if (!groupColumns.empty())
        SetGroupColumns(groupColumns);
    if (!m_sortKeys.empty()) {
        const GridSortKey &first = m_sortKeys.front();
        horizontalHeader()->setSortIndicatorShown(true);
        horizontalHeader()->setSortIndicator(
            first.column - 1, first.order == SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void Grid::SetImageList(const QList<QIcon> &icons)
{
    m_model->setImageList(icons);
}

void Grid::SetGridFont(const QString &name, double pointSize, bool bold)
{
    QFont f(name);
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    f.setBold(bold);
    setFont(f);
}

int Grid::checkGroup(int group) const
{
    if (group < 1 || group > int(m_groups.size()))
        throw GridError("Grid " + objectName().toStdString() + ": group row " + std::to_string(group) +
                        " out of range 1.." + std::to_string(m_groups.size()));
    return group - 1;
}

int Grid::groupAtViewRow(int row0) const
{
    if (m_dataOfViewRow.empty() || row0 < 0 || row0 >= int(m_dataOfViewRow.size()) ||
        m_dataOfViewRow[std::size_t(row0)] >= 0)
        return -1;
    return m_groupOfViewRow[std::size_t(row0)];
}

void Grid::showGroupColumns()
{
    m_settingWidth = true;
    for (std::size_t i = 0; i < m_groupColumns.size() && i < m_groupColumnHidden.size(); ++i)
        setColumnHidden(m_groupColumns[i] - 1, m_groupColumnHidden[i]);
    m_settingWidth = false;
    m_groupColumns.clear();
    m_groupColumnHidden.clear();
}

void Grid::reorderModelRows(const std::vector<int> &order)
{
    // Through a layout change the header would keep every row of its own height or hidden by a
    // persistent index, which is slow for long lists: the rows go through it plain and get their
    // heights and hidden state back after. Unpainted meanwhile, each of these steps is cheap.
    QHeaderView *header = verticalHeader();
    const int standard = header->defaultSectionSize();
    const int rows = int(order.size());
    std::vector<int> heights(std::size_t(rows), standard);
    std::vector<bool> hidden(std::size_t(rows), false);
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    for (int r = 0; r < rows; ++r) {
        if (isRowHidden(r)) {
            hidden[std::size_t(r)] = true;
            setRowHidden(r, false);
        }
        heights[std::size_t(r)] = header->sectionSize(r);
        if (heights[std::size_t(r)] != standard)
            header->resizeSection(r, standard);
    }
    m_model->reorderRows(order);
    for (int r = 0; r < rows; ++r) {
        const std::size_t from = std::size_t(order[std::size_t(r)]);
        if (heights[from] != standard)
            header->resizeSection(r, heights[from]);
        if (hidden[from])
            setRowHidden(r, true);
    }
    setUpdatesEnabled(updates);
}

void Grid::removeGroupRows()
{
    showGroupColumns();
    if (m_groups.empty() && m_viewRowOfData.empty())
        return;
    clearSpans();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (isRowHidden(r))
            setRowHidden(r, false);
    }
    // The rows in the order shown, the group rows behind them, removed in one go.
    std::vector<int> order = m_viewRowOfData;
    for (const GroupRow &group : m_groups)
        order.push_back(group.viewRow);
    reorderModelRows(order);
    m_model->removeLastRows(int(m_groups.size()));
    m_groups.clear();
    m_viewRowOfData.clear();
    m_dataOfViewRow.clear();
    m_groupOfViewRow.clear();
}

void Grid::SetGroupColumns(const std::vector<int> &columns)
{
    for (int column : columns)
        checkColumn(column);
    removeGroupRows();
    if (columns.empty())
        return;
    // A grouped column shows in its group rows, not as a column of its own.
    m_groupColumns = columns;
    m_settingWidth = true;
    for (int column : columns) {
        m_groupColumnHidden.push_back(isColumnHidden(column - 1));
        setColumnHidden(column - 1, true);
    }
    m_settingWidth = false;

    std::vector<GridSortKey> keys;
    for (int column : columns)
        keys.push_back({column, SortAscending, m_model->column(column - 1).sortType});
    const std::vector<int> sorted = m_model->sortedOrder(keys);

    // Lay out the group rows before the rows they hold; the model row shown at each place goes into
    // `order`, the group rows as rows appended behind the data.
    const std::size_t levels = columns.size();
    const int rows = m_model->rowCount();
    std::vector<QVariant> previousValues(levels);
    std::vector<QString> previous(levels);
    std::vector<int> open(levels, -1);
    std::vector<int> order;
    order.reserve(std::size_t(rows));
    m_viewRowOfData.assign(std::size_t(rows), 0);
    int viewRow = 0;
    for (int r = 0; r < rows; ++r) {
        const int source = sorted.empty() ? r : sorted[std::size_t(r)];
        std::size_t changed = levels;
        for (std::size_t l = 0; l < levels; ++l) {
            // Equal values show equal texts: a text is only worked out when the value changes.
            const QVariant &value = m_model->cell(source, columns[l] - 1).value;
            if (r > 0 && value == previousValues[l])
                continue;
            previousValues[l] = value;
            QString text = GridModel::displayText(value);
            if (r == 0 || text != previous[l])
                changed = std::min(changed, l);
            previous[l] = std::move(text);
        }
        for (std::size_t l = changed; l < levels; ++l) {
            if (open[l] >= 0)
                m_groups[std::size_t(open[l])].endViewRow = viewRow;
            GroupRow group;
            group.text = previous[l];
            group.level = int(l) + 1;
            group.parent = l > 0 ? open[l - 1] : -1;
            group.viewRow = viewRow++;
            open[l] = int(m_groups.size());
            order.push_back(rows + open[l]);
            m_groups.push_back(group);
            m_dataOfViewRow.push_back(-1);
            m_groupOfViewRow.push_back(open[l]);
        }
        order.push_back(source);
        m_viewRowOfData[std::size_t(r)] = viewRow++;
        m_dataOfViewRow.push_back(r);
        m_groupOfViewRow.push_back(open[levels - 1]);
    }
    for (int g : open) {
        if (g >= 0)
            m_groups[std::size_t(g)].endViewRow = viewRow;
    }
    m_model->appendEmptyRows(int(m_groups.size()));
    reorderModelRows(order);
    if (m_model->columnCount() > 1) {
        for (const GroupRow &group : m_groups)
            setSpan(group.viewRow, 0, 1, m_model->columnCount());
    }
    m_selectedRows.reset();
}

QString Grid::GroupRowText(int group) const
{
    return m_groups[std::size_t(checkGroup(group))].text;
}

int Grid::GroupRowLevel(int group) const
{
    return m_groups[std::size_t(checkGroup(group))].level;
}

bool Grid::GroupExpanded(int group) const
{
    return m_groups[std::size_t(checkGroup(group))].expanded;
}

void Grid::SetGroupExpanded(int group, bool expanded)
{
    GroupRow &g = m_groups[std::size_t(checkGroup(group))];
    if (g.expanded == expanded)
        return;
    g.expanded = expanded;
    showGroupedRows(g.viewRow + 1, g.endViewRow);
}

void Grid::showGroupedRows(int fromRow0, int toRow0)
{
    for (int row0 = fromRow0; row0 < toRow0; ++row0) {
        int g = m_groupOfViewRow[std::size_t(row0)];
        if (m_dataOfViewRow[std::size_t(row0)] < 0)
            g = m_groups[std::size_t(g)].parent; // a group row shows when its parents are open
        bool shown = true;
        for (; g >= 0 && shown; g = m_groups[std::size_t(g)].parent)
            shown = m_groups[std::size_t(g)].expanded;
        if (isRowHidden(row0) == shown)
            setRowHidden(row0, !shown);
    }
}

int Grid::GroupOfRow(int row, int level) const
{
    const int row0 = checkRow(row);
    if (m_groups.empty())
        return 0;
    int g = m_groupOfViewRow[std::size_t(row0)];
    while (g >= 0 && m_groups[std::size_t(g)].level > level)
        g = m_groups[std::size_t(g)].parent;
    return g + 1;
}

void Grid::SetGroupRowColours(const QColor &back, const QColor &fore)
{
    m_groupBack = back;
    m_groupFore = fore;
    viewport()->update();
}

bool Grid::RowShown(int row) const
{
    return !isRowHidden(checkRow(row));
}

void Grid::pinRowMinimum()
{
    QHeaderView *header = verticalHeader();
    header->setMinimumSectionSize(-1);
    header->setMinimumSectionSize(header->minimumSectionSize());
}

bool Grid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == verticalHeader() &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        pinRowMinimum();
    return QTableView::eventFilter(watched, event);
}

void Grid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int group = groupAtViewRow(rowAt(event->position().toPoint().y()));
    if (group < 0) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    SetGroupExpanded(group + 1, !m_groups[std::size_t(group)].expanded);
}

void Grid::mousePressEvent(QMouseEvent *event)
{
    // The view first moves the current cell, so a handler (a pop-up menu) sees the clicked row.
    QTableView::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    // A click on a group row's arrow opens or closes the group.
    if (const int group = groupAtViewRow(rowAt(pos.y())); group >= 0 && event->button() == Qt::LeftButton) {
        const int arrowRight = m_groups[std::size_t(group)].level * GroupIndent - horizontalOffset();
        if (pos.x() < arrowRight)
            SetGroupExpanded(group + 1, !m_groups[std::size_t(group)].expanded);
    }
    emit MouseDown(vbButton(event->button()), vbShift(event->modifiers()), pos.x(), pos.y());
}

void Grid::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Grid::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Grid::dropEvent(QDropEvent *event)
{
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    DroppedFrom(event->source(), event->position().toPoint());
}

Qt::DropAction Grid::StartDrag(const QPixmap &icon)
{
    auto *drag = new QDrag(this);
    drag->setMimeData(new QMimeData);
    if (!icon.isNull())
        drag->setPixmap(icon);
    return drag->exec(Qt::CopyAction);
}

void Grid::DroppedFrom(QObject *source, const QPoint &pos)
{
    emit DragDrop(source, pos.x(), pos.y());
}

} // namespace qhs::ui
