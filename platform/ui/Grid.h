#pragma once
// The suite's grid control: columns addressed by 1-based index (creation order) or key, rows
// counted from 1, cells holding a value and a look, single or multiple selection, suspended
// painting for bulk fills, multi-key sorting by text, number, date or icon, an image list for
// cell icons, owner drawing per cell and the grid's events. Built on QTableView over a table
// model, so lists of many thousand rows stay smooth. Presentation switches (grid lines, whole-row
// selection, multiple selection, row height, movable columns) are the QTableView ones.
//
// Grouping: the rows can be grouped by one or more columns. A group row above each run of equal
// values shows the value and expands or collapses its rows (a click on its arrow, a double click on
// it). Group rows are shown only: callers keep addressing the rows 1 .. Rows() without them.
#include "platform/ui/GridTypes.h"
#include "platform/ui/WrappedTextHeight.h"
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QPainter;

namespace qhs::ui {

class GridModel;
class GridDelegate;

// A caller's index or key that names no row or column.
class GridError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// Implemented by an owner that draws cells itself. Called for every painted cell and stage;
// setting skipDefault keeps the grid from drawing that stage of the cell.
class IGridCellOwnerDraw
{
public:
    virtual ~IGridCellOwnerDraw() = default;
    virtual void Draw(const GridCell &cell, QPainter &painter, int drawStage, int left, int top, int right,
                      int bottom, bool &skipDefault) = 0;
};

class Grid : public QTableView
{
    Q_OBJECT
public:
    // Drawing stages passed to the owner-draw implementer, in the order they are drawn.
    static constexpr int DrawStageBackground = 1; // back colour and selection highlight
    static constexpr int DrawStageContent = 10;   // icon and text

    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    // Removes all rows and ends grouping; the columns stay.
    void Clear();
    // Counts the calls of Clear, so a fill that lets events run can see that its rows were taken.
    quint64 ClearCount() const { return m_clearCount; }

    // Appends a column and returns its index. width -1: the default width. keyBefore names a
    // column before which the new one is shown (empty: shown last). A row-text column gets no
    // place of its own: its text is drawn as a further line under the row, from the row-text
    // start column to the right end. format is kept for the caller; cells show their values as
    // they are.
    int AddColumn(const QString &key, const QString &header = {}, int alignment = AlignLeft, int icon = -1,
                  int width = -1, bool visible = true, bool fixedWidth = false, const QString &keyBefore = {},
                  bool includeInSelection = true, const QString &format = {}, bool rowTextColumn = false,
                  int sortType = SortText);

    int ColumnIndex(const QString &key) const;
    QString ColumnKey(int column) const;
    // The width shown, widened to the content or not.
    int ColumnWidth(const QString &key) const;
    // The width the program or the user set, without widening: the one to keep in the settings.
    int ChosenColumnWidth(const QString &key) const;
    // chosen: the user picked this width (a stored one of theirs), so the content never widens it.
    void SetColumnWidth(const QString &key, int width, bool chosen = false);
    // 1-based place among all columns (hidden ones included) as shown.
    int ColumnPosition(const QString &key) const;
    void SetColumnPosition(const QString &key, int position);
    int ColumnSortOrder(int column) const;
    void SetColumnSortOrder(int column, int order);
    int ColumnSortType(int column) const;
    bool ColumnVisible(int column) const;
    // Whether the column was added as a shown one (a row-text column never is).
    bool ColumnVisibleAsAdded(int column) const;

    int Rows() const;
    int Columns() const;

    // Row heights in pixels; rows start at the default height. While painting is suspended a set
    // height is kept with its row and reaches the view when painting resumes.
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int height);
    // The column (index) at which row text starts; 0 until set, meaning the first shown column.
    int RowTextStartColumn() const { return m_rowTextStart; }
    void SetRowTextStartColumn(int column);
    // The height the cell's text takes word-wrapped in the width it is drawn in (for the row-text
    // column: from the row-text start column to the right end).
    int EvaluateTextHeight(int row, int column) const;

    // Without an index (0) appends an empty row; with one inserts an empty row that takes it.
    // Returns the new row's index. Adding or removing a row ends grouping.
    int AddRow(int row = 0);
    // Appends `count` empty rows in one step (cheaper than one by one for long lists) and returns
    // the first one's index. Ends grouping like AddRow.
    int AddRows(int count);
    // The rows below move up by one.
    void RemoveRow(int row);
    // Puts rows made elsewhere (a worker may make them) in place of all rows in one step, ending
    // grouping and counted as Clear is, and gives the old ones back (group rows among them) to be
    // freed where the caller likes: neither making nor freeing a long list's cells then holds the
    // window's thread. A row holds at most Columns() cells, each with a look that CellLook gave
    // (GridError otherwise, the grid unchanged); a cell holding a value, an icon or a look counts
    // as written for the widening.
    GridRows ReplaceRows(GridRows rows);
    // A row's cells as ReplaceRows takes them, values, icons and looks as they are.
    GridRow RowCells(int row) const;
    // Every row in the grid's order, as ReplaceRows takes them, in about a millisecond for the most
    // rows: a row's cells are shared with the grid until either side writes one (only the grid
    // does), so a worker may read the copy on its thread while the grid goes on.
    GridRows SharedRows() const;

    // An unset cell reads as an empty (invalid) value.
    QVariant CellValue(int row, int column) const;
    QVariant CellValue(int row, const QString &key) const { return CellValue(row, ColumnIndex(key)); }
    void SetCellValue(int row, int column, const QVariant &value);
    void SetCellValue(int row, const QString &key, const QVariant &value)
    {
        SetCellValue(row, ColumnIndex(key), value);
    }
    int CellIcon(int row, int column) const;
    // Value and look in one call; an omitted argument keeps that part of the look. icon -1 means
    // no icon, an invalid colour the grid's own colour; textFlags are TextFlags bits.
    void CellDetails(int row, int column, const QVariant &value, std::optional<int> textFlags = {},
                     std::optional<int> icon = {}, std::optional<QColor> backColor = {},
                     std::optional<QColor> foreColor = {}, std::optional<QFont> font = {});
    // For fills of many cells: a look's number, the same for equal looks, given to SetCell.
    int CellLook(const GridCellLook &look);
    // Value and look (a CellLook number) in one call; the icon stays.
    void SetCell(int row, int column, QVariant value, int look);

    // The current cell's row and column, 0 for none. Setting row 0 clears the selection.
    int SelectedRow() const;
    void SetSelectedRow(int row);
    int SelectedColumn() const;
    // Rows of the (multiple) selection in ascending order, addressed 1 .. SelectedRowCount().
    int SelectedRowCount() const;
    int SelectedRowByIndex(int index) const;
    // Selects these rows (and no other), the first of them the current row; none clears the selection.
    void SelectRows(const QList<int> &rows);

    // False suspends painting, True repaints (and widens the columns to their content).
    void SetRedraw(bool redraw);
    bool Redraw() const { return m_redraw; }
    // Widens each shown column to its header and the texts of the first thousand rows written
    // since the last widening, up to WidenedCharsAtMost average characters. A wider width stays,
    // and so does a width the user chose. In a grid that has a size the columns shown whole stay
    // in view: the widened ones share the room left.
    void WidenColumnsToContent();
    static constexpr int WidenedCharsAtMost = 50;
    // While the viewport is narrower than the columns up to the last of `kept`, those stay in view:
    // the columns `givingFirst` narrow first, then the other columns before it, each down to its
    // header, the first of them and the columns `readable` (a list's titles) to ReadableCharsAtLeast
    // average characters; widths the user chose and columns without a header (an icon's) stay. A
    // wider viewport gives the room back. The widths set stay the ones to keep in the settings. The
    // columns `whole` (a list's times, short and cut unreadable) never give, and widen to their texts
    // before the other columns, taking the room from the givers.
    void KeepColumnsInView(const QStringList &kept, const QStringList &givingFirst,
                           const QStringList &readable = {}, const QStringList &whole = {});
    static constexpr int ReadableCharsAtLeast = 14;

    // Sort keys: callers clear them, set key 1 (and more), then call Sort.
    void ClearSortKeys();
    void SetSortKey(int index, int column, int order, int sortType);
    int SortKeyCount() const { return int(m_sortKeys.size()); }
    void Sort();

    // Groups the rows by the values of `columns` (1-based, outermost first; none ends grouping).
    // The rows are first ordered by those columns (stably, each by its sort type), so row numbers
    // follow the order shown. Groups start expanded. Grouped columns show in the group rows only;
    // ending grouping shows or hides them as before.
    void SetGroupColumns(const std::vector<int> &columns);
    const std::vector<int> &GroupColumns() const { return m_groupColumns; }
    // The group rows in the order shown, addressed 1 .. GroupRowCount().
    int GroupRowCount() const { return int(m_groups.size()); }
    QString GroupRowText(int group) const;
    // 1 for the outermost grouping column, 2 for the next.
    int GroupRowLevel(int group) const;
    bool GroupExpanded(int group) const;
    void SetGroupExpanded(int group, bool expanded);
    // The group row of `level` that holds row `row`, 0 without grouping.
    int GroupOfRow(int row, int level = 1) const;
    // False while a group that holds the row is collapsed.
    bool RowShown(int row) const;
    // The group rows' colours; invalid colours: the palette's button colours.
    void SetGroupRowColours(const QColor &back, const QColor &fore);
    QColor GroupRowBackColour() const { return m_groupBack; }
    QColor GroupRowForeColour() const { return m_groupFore; }

    // Cell and header icon numbers index this list, from 0.
    void SetImageList(const QList<QIcon> &icons);
    void SetGridFont(const QString &name, double pointSize, bool bold);

    // The implementer stays owned by the caller and must outlive the grid or be reset to null.
    void SetOwnerDraw(IGridCellOwnerDraw *ownerDraw) { m_ownerDraw = ownerDraw; }
    IGridCellOwnerDraw *OwnerDraw() const { return m_ownerDraw; }

    // Starts dragging from this grid (a copy) with `icon` under the pointer; returns when it is
    // dropped or given up. The drop target sees this grid as the source.
    Qt::DropAction StartDrag(const QPixmap &icon);

signals:
    void ColumnClick(int column);
    void SelectionChange(int row, int column);
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt; x, y in pixels.
    void MouseDown(int button, int shift, int x, int y);
    // A control of this program was dragged onto the grid and dropped at x, y.
    void DragDrop(QObject *source, int x, int y);
    void DblClick();
    // The user gave a column a new width.
    void ColumnWidthChanged(int column, int width);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A drop from a control of this program; drops from other programs are refused earlier.
    void DroppedFrom(QObject *source, const QPoint &pos);

public:
    // For the cell painter: the row-text column (0-based, -1 none) and the area of a row's text
    // in viewport coordinates (empty when the row has no row text).
    int rowTextColumn() const { return m_rowTextColumn; }
    // For the painter: the group (0-based) a view row shows, -1 for a row of data.
    int groupAtViewRow(int row0) const;
    static constexpr int GroupIndent = 16; // pixels per grouping level, the arrow's box
    QRect rowTextRect(int row0) const;
    int contentHeight(int row0) const;

private:
    struct GroupRow
    {
        QString text;
        int level = 1;
        int parent = -1;    // enclosing group, -1 for the outermost level
        int viewRow = 0;    // 0-based row of the model
        int endViewRow = 0; // one past the last row it holds
        bool expanded = true;
    };

    // The model row of a caller's row (1-based), checked.
    int checkRow(int row) const;
    // The caller's row (1-based) of a model row, 0 for a group row.
    int dataRowOf(int row0) const;
    int checkGroup(int group) const;
    // What Clear and ReplaceRows do besides the model's rows: grouping and spans end.
    void forgetRows();
    void removeGroupRows();
    // Puts model row order[i] at place i, row heights and hidden rows following their rows.
    void reorderModelRows(const std::vector<int> &order);
    void showGroupColumns();
    // Hands the row heights set while painting was suspended to the view.
    void applyPendingHeights();
    void showGroupedRows(int fromRow0, int toRow0);
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Keeps the row header's smallest row height as its font and style give it.
    void pinRowMinimum();
    // Header, click and selection signals of the view turned into the grid's own.
    void connectViewSignals();
    // The last shown column while the header stretches it to the edge.
    bool stretchedColumn(int logical) const;
    int rowTextLeft() const;
    const std::vector<int> &selectedRows() const;
    int checkColumn(int column) const;
    int checkKey(const QString &key) const;
    int contentWidth(int column, const std::vector<GridChangedRow> &rows, int needed) const;
    // A column a fill widens: to `wanted`, and at least to `least` (its width before or its header).
    struct Widening
    {
        int column;
        int least;
        int wanted;
    };
    // The width a column has as the program or the user set it, whether or not it is stretched.
    int unstretchedWidth(int logical) const;
    // The width the columns have without a sideways scroll.
    int columnsRoom() const;
    // The least a column gives way to: its header, and a readable width for the columns kept readable.
    int givingLeast(int logical) const;
    // Lets the widenings take only the room the viewport has left past the columns shown whole,
    // so that those stay in view, and what the columns that give first (KeepColumnsInView) have
    // above their headers: those go into `givings`, narrowed to `wanted`.
    void keepColumnsInView(std::vector<Widening> &widenings, std::vector<Widening> &givings) const;
    // Narrows or widens the columns before the last kept one to the viewport (KeepColumnsInView).
    void fitKeptColumns();

    GridModel *m_model;
    GridDelegate *m_delegate;
    IGridCellOwnerDraw *m_ownerDraw = nullptr;
    std::vector<GridSortKey> m_sortKeys;
    bool m_redraw = true;
    bool m_settingWidth = false; // widths set by the program are no user change
    bool m_headerDrag = false;   // a mouse button is down on the header: resizing is the user's
    bool m_headersToWiden = false;
    int m_rowTextColumn = -1;
    int m_rowTextStart = 0;
    QStringList m_keptInView;
    QStringList m_givingFirst;
    QStringList m_keptReadable;
    QStringList m_keptWhole;
    quint64 m_clearCount = 0;
    QColor m_groupBack;
    QColor m_groupFore;
    std::vector<int> m_groupColumns;       // 1-based
    std::vector<bool> m_groupColumnHidden; // their hidden state before grouping
    std::vector<GroupRow> m_groups;        // in model order
    std::vector<int> m_viewRowOfData;      // empty without grouping
    std::vector<int> m_dataOfViewRow;      // caller's row 0-based, -1 for a group row
    std::vector<int> m_groupOfViewRow;     // innermost group holding a model row (a group row: itself)
    mutable std::optional<std::vector<int>> m_selectedRows;
    // Word widths of the last cell font, for the heights of wrapped texts.
    mutable std::unique_ptr<WrappedTextHeight> m_textHeights;
};

} // namespace qhs::ui
