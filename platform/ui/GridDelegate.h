#pragma once
// Draws one grid cell: background and selection, then icon and text, offering each stage to the
// grid's owner-draw implementer first; a group row as one bar with its arrow and value.
#include <QStyledItemDelegate>

namespace qhs::ui {

class Grid;
class GridModel;

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridDelegate(Grid *grid, GridModel *model);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // A cell whose text is cut shows it whole in its tool tip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // Where the cell's own line of text goes, right of its icon.
    QRect textRect(const QStyleOptionViewItem &opt, const QModelIndex &index) const;
    bool ownerDrew(QPainter *painter, const QModelIndex &index, int stage, const QRect &rect) const;
    void paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option, int group) const;
    void paintRowText(QPainter *painter, const QStyleOptionViewItem &opt, const QModelIndex &index) const;

    Grid *m_grid;
    GridModel *m_model;
};

} // namespace qhs::ui
