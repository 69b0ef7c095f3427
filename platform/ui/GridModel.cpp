/*
 * Holds a grid's rows and columns as a flat Qt table model. Alongside the rows it keeps a per-row
 * mask of written columns and an optional vector of pending row heights, and inserts, removes and
 * reorders keep both the same length as the rows. data serves each cell's value, icon and look
 * through the standard roles, with a look's text flags taking precedence over the column's
 * alignment. cellForWrite marks cells as changed, and takeChangedRows hands out and clears those
 * marks. sortedOrder computes a stable order from sort keys, and reorderRows applies it while
 * moving persistent indexes so the selection follows its rows.
 */
#include "platform/ui/GridModel.h"
#include "platform/ui/GridSortKeys.h"
#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>

namespace qhs::ui {

namespace {

Qt::Alignment columnAlignment(int alignment)
{
    switch (alignment) {
    case AlignRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case AlignCentre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Right wins over Centre when both are set. For example, Right|Bottom gives
// AlignRight|AlignBottom, and no flags give AlignLeft|AlignVCenter.
Qt::Alignment textFlagsAlignment(int flags)
{
    Qt::Alignment a = (flags & TextFlags::Right)    ? Qt::AlignRight
                      : (flags & TextFlags::Centre) ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
    // Rows are one line high, so text sits in the middle unless asked for the bottom.
    a |= (flags & TextFlags::Bottom) ? Qt::AlignBottom : Qt::AlignVCenter;
    return a;
}

} // namespace

// Dates use the locale's short form. Doubles and floats use up to 15 significant digits and no
// group separators, so 1234567.5 shows as 1234567.5 in an English locale rather than 1,234,567.5.
// Other types fall back to QVariant::toString.
QString GridModel::displayText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(value.toDouble(), 'g', 15);
    }
    default:
        return value.toString();
    }
}

namespace {

// A shared default returned for columns beyond a short row's length, so reading a cell never has
// to grow its row.
const GridCellData &emptyCell()
{
    static const GridCellData empty;
    return empty;
}

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}
GridModel::~GridModel() = default;

int GridModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat, so only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const GridCellData &c = cell(index.row(), index.column());
    const GridCellLook &l = look(c.look);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(c.value);
    case Qt::EditRole:
        return c.value;
    case Qt::DecorationRole:
        return c.icon >= 0 ? QVariant(icon(c.icon)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(l.textFlags >= 0 ? textFlagsAlignment(l.textFlags)
                                                    : columnAlignment(column(index.column()).alignment));
    case Qt::BackgroundRole:
        return l.backColor.isValid() ? QVariant(l.backColor) : QVariant();
    case Qt::ForegroundRole:
        return l.foreColor.isValid() ? QVariant(l.foreColor) : QVariant();
    case Qt::FontRole:
        return l.font ? QVariant(*l.font) : QVariant();
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn &col = column(section);
    switch (role) {
    case Qt::DisplayRole:
        return col.header;
    case Qt::DecorationRole:
        return col.icon >= 0 ? QVariant(icon(col.icon)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(col.alignment));
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected but never edited through the view.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void GridModel::clearRows()
{
    replaceRows({}, {});
}

// The old rows are removed as one block and returned to the caller, then the new rows are inserted
// as one block. written holds a changed-column mask per row, is padded with zeros to the row
// count, and the changed count is recomputed from it. Pending heights are dropped.
GridRows GridModel::replaceRows(GridRows rows, std::vector<quint64> written)
{
    GridRows old;
    if (!m_rows.empty()) {
        beginRemoveRows({}, 0, int(m_rows.size()) - 1);
        old.swap(m_rows);
        m_changed.clear();
        m_changedCount = 0;
        m_heights.clear();
        endRemoveRows();
    }
    if (!rows.empty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        m_rows = std::move(rows);
        written.resize(m_rows.size(), 0);
        m_changed = std::move(written);
        m_changedCount = std::size_t(
            std::count_if(m_changed.begin(), m_changed.end(), [](quint64 columns) { return columns != 0; }));
        endInsertRows();
    }
    return old;
}

void GridModel::appendColumn(const GridColumn &col)
{
    const int c = int(m_columns.size());
    beginInsertColumns({}, c, c);
    m_columns.push_back(col);
    endInsertColumns();
}

int GridModel::columnOfKey(const QString &key) const
{
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].key == key)
            return int(c);
    }
    return -1;
}

void GridModel::insertEmptyRow(int r)
{
    beginInsertRows({}, r, r);
    // Unlike appendEmptyRows, the new row is default-constructed; cell and cellForWrite both cope
    // with rows shorter than the column count.
    m_rows.insert(m_rows.begin() + r, Row());
    m_changed.insert(m_changed.begin() + r, 0);
    // m_heights stays empty until a height is pending, so it is updated only when it is in use.
    if (!m_heights.empty())
        m_heights.insert(m_heights.begin() + r, 0);
    endInsertRows();
}

void GridModel::appendEmptyRows(int count)
{
    if (count <= 0)
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + count - 1);
    m_rows.reserve(m_rows.size() + std::size_t(count));
    for (int i = 0; i < count; ++i)
        m_rows.emplace_back(m_columns.size());
    m_changed.resize(m_rows.size(), 0);
    if (!m_heights.empty())
        m_heights.resize(m_rows.size(), 0);
    endInsertRows();
}

void GridModel::removeLastRows(int count)
{
    if (count <= 0)
        return;
    const int first = int(m_rows.size()) - count;
    beginRemoveRows({}, first, int(m_rows.size()) - 1);
    m_rows.erase(m_rows.begin() + first, m_rows.end());
    // The changed count drops by the removed rows that had marks, keeping it equal to the number
    // of non-zero masks.
    m_changedCount -= std::size_t(std::count_if(m_changed.begin() + first, m_changed.end(),
                                                [](quint64 columns) { return columns != 0; }));
    m_changed.erase(m_changed.begin() + first, m_changed.end());
    if (!m_heights.empty())
        m_heights.erase(m_heights.begin() + first, m_heights.end());
    endRemoveRows();
}

void GridModel::removeRowAt(int r)
{
    beginRemoveRows({}, r, r);
    m_rows.erase(m_rows.begin() + r);
    m_changedCount -= m_changed[std::size_t(r)] != 0 ? 1 : 0;
    m_changed.erase(m_changed.begin() + r);
    if (!m_heights.empty())
        m_heights.erase(m_heights.begin() + r);
    endRemoveRows();
}

const GridCellData &GridModel::cell(int r, int c) const
{
    const Row &row = m_rows[std::size_t(r)];
    return c < row.size() ? row[c] : emptyCell();
}

GridCellData &GridModel::cellForWrite(int r, int c)
{
    // Writing detaches the row from a copy that SharedRows gave out.
    Row &row = m_rows[std::size_t(r)];
    // A short row grows to the full column count on its first write.
    if (c >= row.size())
        row.resize(qsizetype(m_columns.size()));
    // The count rises only when a row gets its first mark; later columns just add their bit.
    if (quint64 &changed = m_changed[std::size_t(r)]; !(changed & columnBit(c))) {
        m_changedCount += changed == 0 ? 1 : 0;
        changed |= columnBit(c);
    }
    return row[c];
}

// Returns up to most changed rows, in row order, each with its column mask. Afterwards every mark
// is cleared, whether returned or not. A most of zero or below returns nothing.
std::vector<GridChangedRow> GridModel::takeChangedRows(int most)
{
    std::vector<GridChangedRow> rows;
    if (m_changedCount == 0)
        return rows;
    rows.reserve(std::min(m_changedCount, std::size_t(std::max(0, most))));
    for (std::size_t r = 0; r < m_changed.size() && int(rows.size()) < most; ++r) {
        if (m_changed[r])
            rows.push_back({int(r), m_changed[r]});
    }
    std::fill(m_changed.begin(), m_changed.end(), 0);
    m_changedCount = 0;
    return rows;
}

void GridModel::setPendingHeight(int r, int height)
{
    // The height vector is created on first use, sized to the rows, with 0 meaning no height
    // pending.
    if (m_heights.empty())
        m_heights.assign(m_rows.size(), 0);
    m_heights[std::size_t(r)] = height;
}

// Only positive heights are returned. The vector is then emptied, so the next setPendingHeight
// sizes it afresh.
std::vector<std::pair<int, int>> GridModel::takePendingHeights()
{
    std::vector<std::pair<int, int>> heights;
    for (std::size_t r = 0; r < m_heights.size(); ++r) {
        if (m_heights[r] > 0)
            heights.emplace_back(int(r), m_heights[r]);
    }
    m_heights.clear();
    return heights;
}

void GridModel::cellChanged(int r, int c)
{
    if (m_notifyCells) {
        const QModelIndex i = index(r, c);
        emit dataChanged(i, i);
    }
}

// Returns the index of an equal look in m_looks, adding it when absent. The last answer is cached,
// so consecutive cells with the same look skip the search. If m_looks holds 3 looks and wanted is
// new, it is appended and 3 is returned.
int GridModel::lookNumber(const GridCellLook &wanted)
{
    if (look(m_lastLook) == wanted)
        return m_lastLook;
    const auto found = std::find(m_looks.begin(), m_looks.end(), wanted);
    m_lastLook = int(found - m_looks.begin());
    if (found == m_looks.end())
        m_looks.push_back(wanted);
    return m_lastLook;
}

void GridModel::setImageList(const QList<QIcon> &icons)
{
    m_icons = icons;
    if (!m_rows.empty() && !m_columns.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DecorationRole});
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QIcon GridModel::icon(int index) const
{
    // An index out of range gives a null icon.
    return index >= 0 && index < m_icons.size() ? m_icons[index] : QIcon();
}

std::vector<int> GridModel::sortedOrder(const std::vector<GridSortKey> &keys) const
{
    // An empty result means no reorder is needed: there are no keys, fewer than two rows, or the
    // rows are already in order.
    if (keys.empty() || m_rows.size() < 2)
        return {};
    // The plain C locale would compare code points; texts then follow English rules instead.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    const std::size_t n = m_rows.size();
    const std::size_t k = keys.size();
    // Comparable values first, so each comparison is cheap: k values per row, row after row.
    std::vector<GridSortValue> values;
    // values is laid out row after row, so key i of row r sits at r*k+i.
    values.reserve(n * k);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t i = 0; i < k; ++i) {
            const int c = keys[i].column - 1;
            const GridCellData &here = cell(int(r), c);
            // Runs of equal values (a channel, a date) share the comparable form made for the first.
            if (r > 0) {
                const GridCellData &above = cell(int(r) - 1, c);
                if (above.icon == here.icon && above.value == here.value) {
                    values.push_back(values[(r - 1) * k + i]);
                    continue;
                }
            }
            values.push_back(GridSortValue::make(here, keys[i].sortType, collator));
        }
    }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Compares key by key, and the first difference decides; descending keys flip the sign. Rows
    // equal on every key compare false.
    const auto before = [&](int a, int b) {
        for (std::size_t i = 0; i < k; ++i) {
            int cmp = values[std::size_t(a) * k + i].compare(values[std::size_t(b) * k + i]);
            if (keys[i].order == SortDescending)
                cmp = -cmp;
            if (cmp != 0)
                return cmp < 0;
        }
        return false;
    };
    // Lists often come in order already (an EPG by date): nothing to move then.
    if (std::is_sorted(order.begin(), order.end(), before))
        return {};
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

// order[i] is the old row that moves to new row i, and newRowOf inverts that mapping. With order
// {2,0,1}: newRowOf[2]=0, newRowOf[0]=1, newRowOf[1]=2. An order of the wrong size leaves
// everything unchanged.
void GridModel::reorderRows(const std::vector<int> &order)
{
    const std::size_t n = m_rows.size();
    if (order.size() != n)
        return;
    // Layout signals are used instead of remove and insert, and persistent indexes must be moved
    // between the two signals so views keep their selection and current cell.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> sorted(n);
    std::vector<quint64> changed(n);
    std::vector<int> newRowOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        sorted[i] = std::move(m_rows[std::size_t(order[i])]);
        changed[i] = m_changed[std::size_t(order[i])];
        newRowOf[std::size_t(order[i])] = int(i);
    }
    m_rows = std::move(sorted);
    m_changed = std::move(changed);
    if (!m_heights.empty()) {
        std::vector<int> heights(n);
        for (std::size_t i = 0; i < n; ++i)
            heights[i] = m_heights[std::size_t(order[i])];
        m_heights = std::move(heights);
    }
    // Selection and current cell follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(newRowOf[std::size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace qhs::ui
