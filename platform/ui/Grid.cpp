#include "platform/ui/Grid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridModel.h"
#include <QDropEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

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
                emit SelectionChange(current.isValid() ? current.row() + 1 : 0,
                                     current.isValid() ? current.column() + 1 : 0);
            });
}

Grid::~Grid() = default;

int Grid::checkRow(int row) const
{
    if (row < 1 || row > m_model->rowCount())
        throw GridError("Grid " + objectName().toStdString() + ": row " + std::to_string(row) +
                        " out of range 1.." + std::to_string(m_model->rowCount()));
    return row - 1;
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
    return m_model->rowCount();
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
    const QFontMetrics metrics(cell.font ? *cell.font : font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width - 4), 100000),
                                              Qt::TextWordWrap | Qt::AlignLeft, text);
    return bounds.height();
}

int Grid::AddRow(int row)
{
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

void Grid::RemoveRow(int row)
{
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
    if (textFlags)
        cell.textFlags = *textFlags;
    if (icon)
        cell.icon = *icon < 0 ? -1 : *icon;
    if (backColor)
        cell.backColor = *backColor;
    if (foreColor)
        cell.foreColor = *foreColor;
    if (font)
        cell.font = *font;
    m_model->cellChanged(r, c);
}

int Grid::SelectedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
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
            for (int r = range.top(); r <= range.bottom(); ++r)
                rows.push_back(r);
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

void Grid::SetRedraw(bool redraw)
{
    if (redraw == m_redraw)
        return;
    m_redraw = redraw;
    m_model->setNotifyCellChanges(redraw);
    setUpdatesEnabled(redraw);
    if (redraw)
        viewport()->update();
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
    m_model->sortRows(m_sortKeys);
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

void Grid::mousePressEvent(QMouseEvent *event)
{
    // The view first moves the current cell, so a handler (a pop-up menu) sees the clicked row.
    QTableView::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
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

void Grid::DroppedFrom(QObject *source, const QPoint &pos)
{
    emit DragDrop(source, pos.x(), pos.y());
}

} // namespace qhs::ui
