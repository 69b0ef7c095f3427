// The grid's interaction: selection, header and mouse, dragging and dropping.
#include "platform/ui/Grid.h"
#include "platform/ui/GridModel.h"
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

namespace qhs::ui {

namespace {

// Maps the pressed button to 1, 2 or 4 for MouseDown. Any other button, such as the extra side
// buttons, gives 0.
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

// Each held modifier adds its own bit, so Shift+Alt gives 5. The Meta key is not counted.
int vbShift(Qt::KeyboardModifiers modifiers)
{
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
           ((modifiers & Qt::AltModifier) ? 4 : 0);
}

} // namespace

void Grid::connectViewSignals()
{
    QHeaderView *header = horizontalHeader();
    // The view selects a whole column on a header press (with row selection: every row) and moves
    // the current cell; a header click here only sorts, so the selection stays the user's.
    disconnect(header, &QHeaderView::sectionPressed, this, nullptr);
    // The header viewport's presses and releases set m_headerDrag in eventFilter, and the resize
    // handler below only records widths while that flag is set.
    disconnect(header, &QHeaderView::sectionEntered, this, nullptr);
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int logical) { emit ColumnClick(logical + 1); });
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // Only a drag on the header is the user's choice: not the program's widths, not a hidden
        // column's 0, not a stretched last column.
        if (newSize > 0 && logical < m_model->columnCount() && !m_settingWidth && m_headerDrag &&
            !stretchedColumn(logical)) {
            // The column now counts as user-sized, so widening to content and fitting kept columns
            // leave it alone. Clearing widthBeforeFit drops any width remembered from before a
            // fit.
            GridColumn &column = m_model->column(logical);
            column.width = newSize;
            column.userSized = true;
            column.widthBeforeFit = 0;
            emit ColumnWidthChanged(logical + 1, newSize);
        }
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) { emit DblClick(); });
    // The rows of the selection are worked out once per change, not once per question.
    auto forgetSelectedRows = [this] { m_selectedRows.reset(); };
    // selectionModel() exists only once a model is set, so m_model must be set on the view before
    // these connections are made.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, forgetSelectedRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, forgetSelectedRows);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, forgetSelectedRows);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, forgetSelectedRows);
    connect(m_model, &QAbstractItemModel::modelReset, this, forgetSelectedRows);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                // Both numbers are 1-based, and both are 0 when there is no current cell.
                emit SelectionChange(current.isValid() ? dataRowOf(current.row()) : 0,
                                     current.isValid() ? current.column() + 1 : 0);
            });
}

bool Grid::stretchedColumn(int logical) const
{
    const QHeaderView *header = horizontalHeader();
    if (!header->stretchLastSection())
        return false;
    // Only the rightmost section that is not hidden stretches. With the last two sections hidden,
    // it is the third from the right.
    for (int v = header->count() - 1; v >= 0; --v) {
        if (!header->isSectionHidden(header->logicalIndex(v)))
            return header->logicalIndex(v) == logical;
    }
    return false;
}

int Grid::SelectedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? dataRowOf(current.row()) : 0;
}

void Grid::SetSelectedRow(int row)
{
    if (row == 0) {
        // Row 0 clears both the selection and the current index.
        selectionModel()->clear();
        return;
    }
    const int r = checkRow(row);
    // Keeps the current column when there is one that is shown. If every column is hidden, c stays
    // 0.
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
    // In row-selection mode the Rows flag selects the whole row rather than a single cell.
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
        // Two selected cells in one row give two ranges and the same row twice. Sorting and unique
        // leave it once, as a 0-based data row. Rows that dataRowOf maps to no positive number are
        // skipped.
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
    // The index is 1-based into the sorted rows, so with nothing selected every index throws.
    if (index < 1 || index > int(rows.size()))
        throw GridError("Grid " + objectName().toStdString() + ": selected row " + std::to_string(index) +
                        " out of range 1.." + std::to_string(rows.size()));
    return rows[std::size_t(index - 1)] + 1;
}

void Grid::SelectRows(const QList<int> &rows)
{
    // The first row becomes current and replaces the old selection; an empty list clears it. The
    // rest are added after that.
    SetSelectedRow(rows.isEmpty() ? 0 : rows.first());
    // The others as the view selects them: whole rows, or the current row's cell.
    const bool wholeRows = selectionBehavior() == QAbstractItemView::SelectRows;
    const int column = currentIndex().column();
    QItemSelection more;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const int r = checkRow(rows[i]);
        more.select(m_model->index(r, wholeRows ? 0 : column),
                    m_model->index(r, wholeRows ? m_model->columnCount() - 1 : column));
    }
    selectionModel()->select(more, QItemSelectionModel::Select);
}

void Grid::pinRowMinimum()
{
    QHeaderView *header = verticalHeader();
    // -1 makes the header take its minimum from the current style and font again. Setting that
    // value back explicitly holds it until eventFilter sees the next font or style change.
    header->setMinimumSectionSize(-1);
    header->setMinimumSectionSize(header->minimumSectionSize());
}

bool Grid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()) {
        // A double-click counts as a press too. The flag lasts until the release, and every event
        // is still passed on unconsumed.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_headerDrag = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerDrag = false;
    }
    if (watched == verticalHeader() &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        pinRowMinimum();
    return QTableView::eventFilter(watched, event);
}

void Grid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // rowAt gives -1 below the last row, and groupAtViewRow then gives a negative number, so the
    // view handles the click and DblClick is emitted.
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
        // The arrow zone ends level*GroupIndent pixels into the row, shifted by the horizontal
        // scroll. For example, at level 2 with a horizontal offset of 10, only x below
        // 2*GroupIndent-10 toggles.
        const int arrowRight = m_groups[std::size_t(group)].level * GroupIndent - horizontalOffset();
        if (pos.x() < arrowRight)
            SetGroupExpanded(group + 1, !m_groups[std::size_t(group)].expanded);
    }
    // Emitted for every press, after any group toggle, with x and y in viewport pixels.
    emit MouseDown(vbButton(event->button()), vbShift(event->modifiers()), pos.x(), pos.y());
}

void Grid::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags from other applications have no source and are refused; drags started inside this
    // application are accepted.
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
    // The drag carries empty mime data and offers only copying.
    drag->setMimeData(new QMimeData);
    if (!icon.isNull())
        drag->setPixmap(icon);
    // exec blocks until the drop or a cancel, and gives back the action taken, which is
    // IgnoreAction when cancelled.
    return drag->exec(Qt::CopyAction);
}

void Grid::DroppedFrom(QObject *source, const QPoint &pos)
{
    // Can also be called directly to report a drop at a given viewport position.
    emit DragDrop(source, pos.x(), pos.y());
}

} // namespace qhs::ui
