// The grid's core: columns, rows, cells and their looks.
#include "platform/ui/Grid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridModel.h"
#include <QHeaderView>

namespace qhs::ui {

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
    // Drag and drop events reach the viewport rather than the view itself, so it must accept drops
    // as well as the view.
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

    // This comes after setModel: the view's selection model, whose signals are turned into the
    // grid's own, exists only once a model is set.
    connectViewSignals();
}

Grid::~Grid() = default;

int Grid::checkRow(int row) const
{
    // Rows() leaves out group rows. For example, with 10 data rows in 2 groups the model has 12
    // rows and Rows() is 10. Without grouping, caller row 3 is model row 2; with grouping it is
    // m_viewRowOfData[2].
    if (row < 1 || row > Rows())
        throw GridError("Grid " + objectName().toStdString() + ": row " + std::to_string(row) +
                        " out of range 1.." + std::to_string(Rows()));
    return m_viewRowOfData.empty() ? row - 1 : m_viewRowOfData[std::size_t(row - 1)];
}

int Grid::dataRowOf(int row0) const
{
    // Without grouping, model rows and caller rows match one to one, so the index is only shifted
    // by one. With grouping, an index outside the table gives 0, and so does a group row, whose
    // entry of -1 plus 1 is 0.
    if (m_dataOfViewRow.empty())
        return row0 + 1;
    if (row0 < 0 || row0 >= int(m_dataOfViewRow.size()))
        return 0;
    return m_dataOfViewRow[std::size_t(row0)] + 1;
}

int Grid::checkColumn(int column) const
{
    // Columns are checked against the model's count and turned from 1-based to 0-based.
    if (column < 1 || column > m_model->columnCount())
        throw GridError("Grid " + objectName().toStdString() + ": column " + std::to_string(column) +
                        " out of range 1.." + std::to_string(m_model->columnCount()));
    return column - 1;
}

int Grid::checkKey(const QString &key) const
{
    // A negative result means that no column has this key.
    const int c = m_model->columnOfKey(key);
    if (c < 0)
        throw GridError("Grid " + objectName().toStdString() + ": no column with key \"" + key.toStdString() +
                        "\"");
    return c;
}

void Grid::forgetRows()
{
    // The count goes up first, so a fill that lets events run can compare it with the value it saw
    // when it started.
    ++m_clearCount;
    clearSpans();
    showGroupColumns();
    m_groups.clear();
    m_viewRowOfData.clear();
    m_dataOfViewRow.clear();
    m_groupOfViewRow.clear();
}

void Grid::Clear()
{
    forgetRows();
    // The grouping maps are dropped before the model's rows, so they never name rows that are
    // gone.
    m_model->clearRows();
}

GridRows Grid::ReplaceRows(GridRows rows)
{
    // Every row is checked before anything changes, so a GridError leaves the rows, grouping and
    // spans as they were.
    const qsizetype columns = m_model->columnCount();
    const int looks = m_model->lookCount();
    // Each row gets one mask of the columns it writes, which the model receives together with the
    // rows.
    std::vector<quint64> written(rows.size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() > columns)
            throw GridError("Grid " + objectName().toStdString() + ": row " + std::to_string(r + 1) +
                            " has " + std::to_string(rows[r].size()) + " cells for " +
                            std::to_string(columns) + " columns");
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            // Reading through a const reference keeps a row that shares its cells with another
            // copy from making its own copy.
            const GridCellData &cell = std::as_const(rows[r])[c];
            if (cell.look < 0 || cell.look >= looks)
                throw GridError("Grid " + objectName().toStdString() + ": no cell look " +
                                std::to_string(cell.look));
            // A cell with no value, no icon and look 0 does not count as written.
            if (cell.value.isValid() || cell.icon >= 0 || cell.look != 0)
                written[r] |= GridModel::columnBit(int(c));
        }
    }
    forgetRows();
    return m_model->replaceRows(std::move(rows), std::move(written));
}

GridRow Grid::RowCells(int row) const
{
    const int r = checkRow(row);
    // The row always has Columns() cells, each read from the model.
    GridRow cells(m_model->columnCount());
    for (qsizetype c = 0; c < cells.size(); ++c)
        cells[c] = m_model->cell(r, int(c));
    return cells;
}

GridRows Grid::SharedRows() const
{
    // Without grouping the model's order is the grid's order. With grouping, m_viewRowOfData lists
    // the model rows of the caller's rows in order, which skips the group rows.
    if (m_viewRowOfData.empty())
        return m_model->rows();
    GridRows rows;
    rows.reserve(m_viewRowOfData.size());
    for (const int r : m_viewRowOfData)
        rows.push_back(m_model->rows()[std::size_t(r)]);
    return rows;
}

int Grid::AddColumn(const QString &key, const QString &header, int alignment, int icon, int width,
                    bool visible, bool fixedWidth, const QString &keyBefore, bool includeInSelection,
                    const QString &format, bool rowTextColumn, int sortType)
{
    // An empty key may be used by many columns; any non-empty key must be unique.
    if (!key.isEmpty() && m_model->columnOfKey(key) >= 0)
        throw GridError("Grid " + objectName().toStdString() + ": column key \"" + key.toStdString() +
                        "\" is already used");
    // The key before is resolved first, so an unknown one throws before the column is added.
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
    // The resizes below are the program's, so they must not count as a user's width change.
    m_settingWidth = true;
    header_->resizeSection(c, col.width);
    if (fixedWidth)
        header_->setSectionResizeMode(c, QHeaderView::Fixed);
    if (rowTextColumn)
        m_rowTextColumn = c;
    // A row-text column stays hidden because its text is drawn under the row instead of in a
    // section.
    setColumnHidden(c, !visible || rowTextColumn);
    m_settingWidth = false;
    m_headersToWiden = true;
    // Visual places are used because sections may have been moved. For example, with A and B
    // shown, adding C before B moves C from visual place 2 to place 1, which gives A, C, B.
    if (before >= 0)
        header_->moveSection(header_->visualIndex(c), header_->visualIndex(before));
    // The model index is 0-based, and callers get it 1-based.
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

int Grid::ColumnPosition(const QString &key) const
{
    return horizontalHeader()->visualIndex(checkKey(key)) + 1;
}

void Grid::SetColumnPosition(const QString &key, int position)
{
    const int c = checkKey(key);
    // Out-of-range places are clamped. For example, with 5 columns, position 9 becomes visual
    // index 4 and position 0 becomes index 0.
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
    // This is the view's current state, so a column that grouping hides reads as not visible here,
    // unlike ColumnVisibleAsAdded.
    return !isColumnHidden(checkColumn(column));
}

bool Grid::ColumnVisibleAsAdded(int column) const
{
    const GridColumn &added = m_model->column(checkColumn(column));
    return added.visible && !added.rowTextColumn;
}

int Grid::Rows() const
{
    // The model's rows include the group rows, which callers never address.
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
    const int r = checkRow(row);
    const int pending = m_model->pendingHeight(r);
    // While painting is suspended, a height set on the row is only pending, so that height is the
    // one reported.
    return pending > 0 ? pending : verticalHeader()->sectionSize(r);
}

void Grid::SetRowHeight(int row, int height)
{
    const int r = checkRow(row);
    // A height below 1 becomes 1, so SetRowHeight(r, 0) gives 1.
    if (m_redraw)
        verticalHeader()->resizeSection(r, std::max(1, height));
    else
        m_model->setPendingHeight(r, std::max(1, height));
}

void Grid::applyPendingHeights()
{
    QHeaderView *header = verticalHeader();
    for (const auto &[r, height] : m_model->takePendingHeights())
        header->resizeSection(r, height);
}

int Grid::AddRow(int row)
{
    // Grouping ends first, so the model row numbers match the caller's rows again before the index
    // is used.
    if (!m_groupColumns.empty())
        SetGroupColumns({});
    if (row == 0) {
        // The returned index is the new row count, which is the appended row's 1-based index.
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
    // The first new index is taken before appending. A count of 0 or less appends nothing, yet the
    // index one past the end is still returned.
    const int first = m_model->rowCount() + 1;
    m_model->appendEmptyRows(std::max(0, count));
    return first;
}

void Grid::RemoveRow(int row)
{
    // The row is checked before grouping ends, so a bad row throws with the grouping intact. It is
    // looked up again below because ending grouping reorders the model's rows.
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
    // Any negative icon number is stored as -1, meaning no icon.
    if (icon)
        cell.icon = *icon < 0 ? -1 : *icon;
    if (textFlags || backColor || foreColor || font) {
        // The cell's current look is copied, the given parts are changed, and lookNumber gives the
        // number of an equal look. Equal looks thus share one number.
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
    // SetCell takes only numbers that CellLook or lookNumber handed out.
    if (look < 0 || look >= m_model->lookCount())
        throw GridError("Grid " + objectName().toStdString() + ": no cell look " + std::to_string(look));
    GridCellData &cell = m_model->cellForWrite(r, c);
    cell.value = std::move(value);
    cell.look = look;
    m_model->cellChanged(r, c);
}

void Grid::SetImageList(const QList<QIcon> &icons)
{
    m_model->setImageList(icons);
}

void Grid::SetGridFont(const QString &name, double pointSize, bool bold)
{
    QFont f(name);
    // A point size of 0 or below keeps the named font's own size.
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    f.setBold(bold);
    setFont(f);
}
} // namespace qhs::ui
