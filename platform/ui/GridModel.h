#pragma once
// The table behind a Grid: columns in creation order, rows of cells, the image list that cell
// icons index. Indexes here are 0-based; the Grid turns the callers' 1-based numbers into them.
#include "platform/ui/GridTypes.h"
#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace qhs::ui {

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void clearRows();
    // Puts `rows` in place of all rows (a removal and an insertion) and gives the old ones back;
    // `written` holds their columns written, a bit per column as columnBit gives them.
    GridRows replaceRows(GridRows rows, std::vector<quint64> written);
    void appendColumn(const GridColumn &column);
    const GridColumn &column(int c) const { return m_columns[std::size_t(c)]; }
    GridColumn &column(int c) { return m_columns[std::size_t(c)]; }
    // -1 when no column has the key.
    int columnOfKey(const QString &key) const;

    void insertEmptyRow(int r);
    // Appends `count` empty rows in one insertion.
    void appendEmptyRows(int count);
    void removeRowAt(int r);
    // Removes the last `count` rows in one removal.
    void removeLastRows(int count);

    const GridCellData &cell(int r, int c) const;
    const GridRows &rows() const { return m_rows; }
    GridCellData &cellForWrite(int r, int c);
    void cellChanged(int r, int c);

    const GridCellLook &look(int number) const { return m_looks[std::size_t(number)]; }
    int lookCount() const { return int(m_looks.size()); }
    // The number of `look`, kept from now on if it is new.
    int lookNumber(const GridCellLook &look);

    void setImageList(const QList<QIcon> &icons);
    QIcon icon(int index) const;

    // Per row written since the last call (0-based, ascending, at most `most` rows): its row and
    // the columns written, a bit per column (columns past 63 share the last bit). For widening the
    // columns from what a fill changed; the marks are cleared.
    std::vector<GridChangedRow> takeChangedRows(int most);
    static quint64 columnBit(int c) { return quint64(1) << std::min(c, 63); }

    // Row heights set while painting is suspended, kept with their rows (0: none) and handed to the
    // header in one go when it resumes: a fill that groups or sorts its rows then moves no header
    // sections of its own height.
    int pendingHeight(int r) const { return m_heights.empty() ? 0 : m_heights[std::size_t(r)]; }
    void setPendingHeight(int r, int height);
    // The rows with a pending height and their heights; the pending heights are cleared.
    std::vector<std::pair<int, int>> takePendingHeights();

    // While painting is suspended no change notifications for cell contents go out; the view
    // repaints everything when painting resumes.
    void setNotifyCellChanges(bool on) { m_notifyCells = on; }

    // How a cell value shows as text.
    static QString displayText(const QVariant &value);

    // The order of the rows by the keys (entry i: the row that goes to place i); rows with equal
    // keys keep their order. Empty when the rows already stand in that order.
    std::vector<int> sortedOrder(const std::vector<GridSortKey> &keys) const;
    // Puts row order[i] at place i, in one layout change; selection and current cell follow.
    void reorderRows(const std::vector<int> &order);

private:
    using Row = GridRows::value_type;
    std::vector<GridColumn> m_columns;
    GridRows m_rows;
    std::vector<quint64> m_changed; // per row: the columns written since takeChangedRows
    std::size_t m_changedCount = 0;
    std::vector<int> m_heights; // per row: pending height, 0 none; empty while none is pending
    std::vector<GridCellLook> m_looks{GridCellLook()};
    int m_lastLook = 0; // cells are mostly written row by row with the looks of the row before
    QList<QIcon> m_icons;
    bool m_notifyCells = true;
};

} // namespace qhs::ui
