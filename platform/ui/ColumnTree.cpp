/*
 * Keeps key-addressed columns and nodes over a QTreeWidget. Column keys sit in m_keys, with slot 0
 * held for the tree's own first column. A node's key, image, selected image and tag are stored as
 * item data in column 0 under private roles. Node lookups use a hash that AddNode extends while it
 * is current; any row removal or model reset marks it stale, and the next lookup rebuilds it by
 * walking the whole tree. Selection changes swap each affected node's icon between its image and
 * its selected image, and the current index is held to column 0.
 */
#include "platform/ui/ColumnTree.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

namespace qhs::ui {

namespace {

// Roles above Qt::UserRole keep clear of the item's own text, icon and colour data; all four are
// stored on column 0 only.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;
constexpr int SelectedImageRole = Qt::UserRole + 3;
constexpr int TagRole = Qt::UserRole + 4;

// The painter must be ended before the pixmap is turned into an icon, so drawing happens entirely
// inside the callback on a transparent 16×16 pixmap.
QIcon paintIcon(const std::function<void(QPainter &)> &paint)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

ColumnTree::ColumnTree(QTreeWidget *tree) : QObject(tree), m_tree(tree)
{
    // The empty key takes index 0 for the first column. The first AddColumn therefore returns 1,
    // and ColumnIndex can refuse 0.
    m_keys.append(QString());
    m_tree->setColumnCount(1);
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ColumnTree::selectionChanged);
    // Removals include RemoveNode and Clear and may drop keyed items. Marking the hash stale lets
    // Node rebuild it later, so no single removal has to be tracked.
    const auto forget = [this] { m_nodesValid = false; };
    connect(m_tree->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, forget);
    connect(m_tree->model(), &QAbstractItemModel::modelAboutToBeReset, this, forget);
    // The view scrolls sideways to show the current cell whole, a wide column's cell taking the
    // first column and its images out of sight after a click. Rows are chosen whole: the current
    // cell stays in the first column, and a click scrolls nothing.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Only the current index moves: NoUpdate leaves the selection as it was, on the
                // same row.
                if (current.isValid() && current.column() != 0)
                    m_tree->selectionModel()->setCurrentIndex(current.siblingAtColumn(0),
                                                              QItemSelectionModel::NoUpdate);
            });
}

void ColumnTree::SetFirstColumn(const QString &caption, int width)
{
    m_tree->headerItem()->setText(0, caption);
    m_tree->setColumnWidth(0, width);
}

int ColumnTree::AddColumn(const QString &key, const QString &caption, int width)
{
    // The empty key is already in the list at slot 0, so AddColumn with an empty key throws as
    // well.
    if (m_keys.contains(key))
        throw ColumnTreeError("column key in use: " + key.toStdString());
    // The index is the number of keys so far. For example, after two AddColumn calls m_keys holds
    // 3 entries and the next column is 3.
    const int column = int(m_keys.size());
    m_keys.append(key);
    m_tree->setColumnCount(column + 1);
    m_tree->headerItem()->setText(column, caption);
    m_tree->setColumnWidth(column, width);
    // A width of 0 keeps the column as data only.
    m_tree->setColumnHidden(column, width == 0);
    return column;
}

int ColumnTree::ColumnIndex(const QString &key) const
{
    // indexOf gives -1 for an unknown key and 0 for the empty first-column key; both throw, so the
    // first column is never addressed by key.
    const int column = int(m_keys.indexOf(key));
    if (column < 1)
        throw ColumnTreeError("no column with the key " + key.toStdString());
    return column;
}

int ColumnTree::ColumnWidth(const QString &key) const
{
    const int column = ColumnIndex(key);
    // A column added with width 0 is hidden, and reports 0 here whatever width the view still
    // keeps for it.
    return m_tree->isColumnHidden(column) ? 0 : m_tree->columnWidth(column);
}

void ColumnTree::SetImageList(const QList<QIcon> &images)
{
    // Icons already on nodes keep their old picture until showImage runs for them again.
    m_images = images;
    m_tree->setIconSize(QSize(16, 16));
}

// The order fixes the numbers 1 to 4 by which nodes choose these pictures, since the list is
// addressed from 1.
QList<QIcon> ColumnTree::StatusImages()
{
    QList<QIcon> images;
    // 1 finished: a green tick.
    images.append(paintIcon([](QPainter &p) {
        p.setPen(QPen(QColor(0, 140, 0), 2.5));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    }));
    // 2 failed: a red cross in a circle.
    images.append(paintIcon([](QPainter &p) {
        p.setBrush(QColor(200, 30, 30));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    }));
    // 3 active: a clock.
    images.append(paintIcon([](QPainter &p) {
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(30, 80, 190), 1.5));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    }));
    // 4 group: a folder.
    images.append(paintIcon([](QPainter &p) {
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
    }));
    return images;
}

void ColumnTree::Clear()
{
    m_tree->clear();
}

QTreeWidgetItem *ColumnTree::AddNode(QTreeWidgetItem *parent, const QString &key, const QString &text,
                                     int image, int selectedImage)
{
    // Node may rebuild the hash first. Empty keys skip the check, can repeat, and are never found
    // by Node.
    if (!key.isEmpty() && Node(key))
        throw ColumnTreeError("node key in use: " + key.toStdString());
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setData(0, KeyRole, key);
    node->setData(0, ImageRole, image);
    node->setData(0, SelectedImageRole, selectedImage);
    node->setText(0, text);
    // A new node starts with its unselected image, even when it is later selected.
    showImage(node, false);
    // A stale hash is left alone, because its next rebuild walks the tree and picks this node up.
    if (m_nodesValid && !key.isEmpty())
        m_nodes.insert(key, node);
    return node;
}

void ColumnTree::RemoveNode(QTreeWidgetItem *node)
{
    // Deleting the item takes it and its children out of the tree. The model's
    // rowsAboutToBeRemoved then marks the key hash stale.
    delete node;
}

QTreeWidgetItem *ColumnTree::Node(const QString &key) const
{
    // The walk is in tree order and keeps the first item met for a key.
    if (!m_nodesValid) {
        m_nodes.clear();
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
            const QString nodeKey = (*it)->data(0, KeyRole).toString();
            if (!nodeKey.isEmpty() && !m_nodes.contains(nodeKey))
                m_nodes.insert(nodeKey, *it);
        }
        m_nodesValid = true;
    }
    // An unknown or empty key gives null.
    return m_nodes.value(key, nullptr);
}

QString ColumnTree::NodeKey(const QTreeWidgetItem *node) const
{
    // Items without these roles read as an empty string or 0.
    return node->data(0, KeyRole).toString();
}

int ColumnTree::NodeImage(const QTreeWidgetItem *node) const
{
    return node->data(0, ImageRole).toInt();
}

int ColumnTree::NodeSelectedImage(const QTreeWidgetItem *node) const
{
    return node->data(0, SelectedImageRole).toInt();
}

void ColumnTree::SetNodeForeColor(QTreeWidgetItem *node, const QColor &color)
{
    // Only the columns that exist now are coloured; SetCellText gives the colour to cells written
    // later.
    for (int column = 0; column < m_tree->columnCount(); ++column)
        node->setForeground(column, color);
}

void ColumnTree::SetNodeTag(QTreeWidgetItem *node, const QString &tag)
{
    node->setData(0, TagRole, tag);
}

QString ColumnTree::NodeTag(const QTreeWidgetItem *node) const
{
    return node->data(0, TagRole).toString();
}

void ColumnTree::SetCellText(QTreeWidgetItem *node, const QString &columnKey, const QString &text)
{
    const int column = ColumnIndex(columnKey);
    node->setText(column, text);
    // Cells added after the colour was set take it too.
    if (node->foreground(0).style() != Qt::NoBrush)
        node->setForeground(column, node->foreground(0));
}

QString ColumnTree::CellText(const QTreeWidgetItem *node, const QString &columnKey) const
{
    return node->text(ColumnIndex(columnKey));
}

QTreeWidgetItem *ColumnTree::SelectedNode() const
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    // With several rows selected, the first entry of selectedItems is returned.
    return selected.isEmpty() ? nullptr : selected.first();
}

void ColumnTree::showImage(QTreeWidgetItem *node, bool selected)
{
    // Numbers are 1-based: 0, negatives or numbers past the list show no icon. With the four
    // status images, image 3 shows m_images[2] and image 5 shows nothing.
    const int image = node->data(0, selected ? SelectedImageRole : ImageRole).toInt();
    node->setIcon(0, image >= 1 && image <= m_images.size() ? m_images.at(image - 1) : QIcon());
}

QTreeWidgetItem *ColumnTree::itemAt(const QModelIndex &index) const
{
    // Rows are resolved from the top level down through the parents. topLevelItem and child give
    // null for a row that is out of range.
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return m_tree->topLevelItem(index.row());
    QTreeWidgetItem *parentItem = itemAt(parent);
    return parentItem ? parentItem->child(index.row()) : nullptr;
}

void ColumnTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Only the nodes whose selection changed: a long tree is not walked on every click or clear.
    for (const auto &[selection, isSelected] : {std::pair{&deselected, false}, std::pair{&selected, true}}) {
        for (const QModelIndex &index : selection->indexes()) {
            // A whole-row selection lists one index per column. Only column 0 carries the icon, so
            // each node is handled once.
            if (index.column() != 0)
                continue;
            if (QTreeWidgetItem *node = itemAt(index))
                showImage(node, isSelected);
        }
    }
}

} // namespace qhs::ui
