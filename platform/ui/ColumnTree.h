#pragma once
// The column tree view's operations over a QTreeWidget: columns addressed by key, nodes by a
// unique key, each node with an image and a selected image out of the tree's image list
// (1-based, as the list is addressed), a text colour and a tag that carries the caller's data.
// The tree widget stays owned by its window; this object only adds the bookkeeping.
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QItemSelection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <stdexcept>

class QTreeWidget;
class QTreeWidgetItem;

namespace qhs::ui {

// A key used twice or a key that names nothing.
class ColumnTreeError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

class ColumnTree : public QObject
{
public:
    explicit ColumnTree(QTreeWidget *tree);

    QTreeWidget *tree() const { return m_tree; }

    // The tree's own first column.
    void SetFirstColumn(const QString &caption, int width);
    // Appends a column; returns its index (the first added one is 1).
    int AddColumn(const QString &key, const QString &caption, int width);
    int ColumnIndex(const QString &key) const;
    int ColumnWidth(const QString &key) const;

    // Images are addressed from 1; 0 means no image.
    void SetImageList(const QList<QIcon> &images);
    // The four status images of the timer list: finished, failed, active, group.
    static QList<QIcon> StatusImages();

    void Clear();
    // Adds a node under `parent` (null: at the root). Throws ColumnTreeError for a key in use.
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &key, const QString &text, int image,
                             int selectedImage);
    // Removes a node and its children.
    void RemoveNode(QTreeWidgetItem *node);
    QTreeWidgetItem *Node(const QString &key) const;
    QString NodeKey(const QTreeWidgetItem *node) const;
    int NodeImage(const QTreeWidgetItem *node) const;
    int NodeSelectedImage(const QTreeWidgetItem *node) const;
    void SetNodeForeColor(QTreeWidgetItem *node, const QColor &color);
    void SetNodeTag(QTreeWidgetItem *node, const QString &tag);
    QString NodeTag(const QTreeWidgetItem *node) const;
    void SetCellText(QTreeWidgetItem *node, const QString &columnKey, const QString &text);
    QString CellText(const QTreeWidgetItem *node, const QString &columnKey) const;
    QTreeWidgetItem *SelectedNode() const;

private:
    void showImage(QTreeWidgetItem *node, bool selected);
    QTreeWidgetItem *itemAt(const QModelIndex &index) const;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

    QPointer<QTreeWidget> m_tree;
    QStringList m_keys; // column keys, index = column
    // Nodes by key, so adding a node stays constant in time; read again after any node left the tree.
    mutable QHash<QString, QTreeWidgetItem *> m_nodes;
    mutable bool m_nodesValid = true;
    QList<QIcon> m_images;
};

} // namespace qhs::ui
