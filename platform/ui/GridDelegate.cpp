/*
 * Paints each cell of a Grid's table view and shows a tool tip for cell text that does not fit.
 * paint first asks the grid whether the view row is a group row. If it is, paintGroupRow draws it
 * as one bar with an expand arrow and bold text. Otherwise the cell goes through a background
 * stage and a content stage. ownerDrew offers each stage to the grid's owner-draw implementer
 * first, and the default drawing runs only when that implementer does not set skipDefault. The
 * content stage draws the row's spanning text, then the icon and the elided cell text inside the
 * rectangle from textRect, which helpEvent reuses to tell whether text was cut.
 */
#include "platform/ui/GridDelegate.h"
#include "platform/ui/Grid.h"
#include "platform/ui/GridModel.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace qhs::ui {

GridDelegate::GridDelegate(Grid *grid, GridModel *model)
    : QStyledItemDelegate(grid), m_grid(grid), m_model(model)
{
}

// Returns true only when an owner-draw implementer exists and sets skipDefault. Row and column are
// passed 1-based, and the right and bottom edges are exclusive. For example, a cell at (10,20)
// sized 50x18 gives 10, 20, 60, 38.
bool GridDelegate::ownerDrew(QPainter *painter, const QModelIndex &index, int stage, const QRect &rect) const
{
    IGridCellOwnerDraw *owner = m_grid->OwnerDraw();
    if (!owner)
        return false;
    const GridCell cell{index.row() + 1, index.column() + 1,
                        m_model->cell(index.row(), index.column()).value};
    bool skipDefault = false;
    // Saving and restoring around the call keeps any pen, brush or clip the implementer sets out
    // of the default drawing that follows.
    painter->save();
    owner->Draw(cell, *painter, stage, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1,
                skipDefault);
    painter->restore();
    return skipDefault;
}

// group is 0-based here, but the Grid accessors take it 1-based, hence each group + 1.
void GridDelegate::paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option, int group) const
{
    const QPalette &palette = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const QRect rect = option.rect;
    painter->save();
    const QColor back = m_grid->GroupRowBackColour();
    // Selection wins over the grid's group back colour, which wins over the palette's button
    // brush; an invalid colour counts as unset.
    painter->fillRect(rect, selected         ? palette.highlight()
                            : back.isValid() ? QBrush(back)
                                             : palette.button());
    painter->setPen(palette.color(QPalette::Mid));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const int level = m_grid->GroupRowLevel(group + 1);
    // The arrow box is chosen by level: level 1 starts at the cell's left edge, and each deeper
    // level starts one GroupIndent further right.
    const QRect arrow(rect.left() + (level - 1) * Grid::GroupIndent, rect.top(), Grid::GroupIndent,
                      rect.height());
    const QColor fore = m_grid->GroupRowForeColour();
    const QColor ink = selected         ? palette.color(QPalette::HighlightedText)
                       : fore.isValid() ? fore
                                        : palette.color(QPalette::ButtonText);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    const QPointF c = QRectF(arrow).center();
    QPolygonF triangle;
    // Expanded groups get a downward triangle and collapsed groups a right-pointing one, both
    // centred in the arrow box.
    if (m_grid->GroupExpanded(group + 1))
        triangle << QPointF(c.x() - 4, c.y() - 2) << QPointF(c.x() + 4, c.y() - 2)
                 << QPointF(c.x(), c.y() + 3);
    else
        triangle << QPointF(c.x() - 2, c.y() - 4) << QPointF(c.x() + 3, c.y())
                 << QPointF(c.x() - 2, c.y() + 4);
    painter->drawPolygon(triangle);

    QFont font = option.font;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(ink);
    // The text starts 3 pixels right of the arrow box and stops 2 pixels short of the right edge.
    // adjusted takes offsets, which is why rect.left() is subtracted.
    const QRect textRect = rect.adjusted(arrow.right() + 3 - rect.left(), 0, -2, 0);
    const QString text =
        QFontMetrics(font).elidedText(m_grid->GroupRowText(group + 1), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    // Group rows skip both cell stages and owner drawing entirely.
    if (const int group = m_grid->groupAtViewRow(index.row()); group >= 0) {
        paintGroupRow(painter, option, group);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // A column marked out of selection never looks selected, even when its row is.
    if (!m_model->column(index.column()).includeInSelection)
        opt.state &= ~QStyle::State_Selected;
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();

    // Text and icon are stripped so the style does not draw them here; the content stage draws
    // them later, after the implementer has had its chance.
    if (!ownerDrew(painter, index, Grid::DrawStageBackground, opt.rect)) {
        // Only the panel: background brush and selection highlight.
        QStyleOptionViewItem panel(opt);
        panel.text.clear();
        panel.icon = QIcon();
        panel.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
    }

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    // The pen is set before the content stage, so an owner-draw implementer receives it already
    // chosen. A cell's foreground colour replaces it only when the cell is not selected, which
    // keeps highlighted text on its highlight colour.
    QColor textColour = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (!selected) {
        const QVariant fore = index.data(Qt::ForegroundRole);
        if (fore.isValid())
            textColour = fore.value<QColor>();
    }
    painter->save();
    painter->setPen(textColour);
    painter->setFont(opt.font);
    // The row text goes first so the cell's own icon and text paint over it.
    if (!ownerDrew(painter, index, Grid::DrawStageContent, opt.rect)) {
        paintRowText(painter, opt, index);
        const QRect textRect = this->textRect(opt, index);
        if (!opt.icon.isNull()) {
            const QSize iconSize = opt.decorationSize;
            // textRect has already reserved the icon's width plus 2 pixels on its left. The icon
            // fills that space and is centred on the text line rather than on the whole cell.
            const QRect iconRect(textRect.left() - iconSize.width() - 2,
                                 textRect.top() + (textRect.height() - iconSize.height()) / 2,
                                 iconSize.width(), iconSize.height());
            opt.icon.paint(painter, iconRect, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
        }
        if (!opt.text.isEmpty()) {
            const QString text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width());
            painter->drawText(textRect, int(opt.displayAlignment) | Qt::TextSingleLine, text);
        }
    }
    painter->restore();
}

// Example: a cell at x=0 of width 100 with a 16-pixel icon gets text from x=20 to x=97. That is 2
// pixels of padding, then 16 + 2 for the icon, with 2 pixels of padding on the right.
QRect GridDelegate::textRect(const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    // The cell's own line; a row text takes the rest of the row's height.
    QRect rect = opt.rect.adjusted(2, 0, -2, 0);
    rect.setHeight(m_grid->contentHeight(index.row()));
    if (!opt.icon.isNull())
        rect.setLeft(rect.left() + opt.decorationSize.width() + 2);
    return rect;
}

bool GridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    // Group rows get no cut-text tip. Other cells show their full display text only when it is
    // wider than textRect; otherwise the base class handles the event.
    if (event->type() == QEvent::ToolTip && index.isValid() && m_grid->groupAtViewRow(index.row()) < 0) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        if (!opt.text.isEmpty() &&
            opt.fontMetrics.horizontalAdvance(opt.text) > textRect(opt, index).width()) {
            // Passing option.rect hides the tip once the pointer leaves this cell.
            QToolTip::showText(event->globalPos(), opt.text, view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Draws nothing unless the grid names a row-text column, the row's text area overlaps this cell,
// and that column's text is non-empty.
void GridDelegate::paintRowText(QPainter *painter, const QStyleOptionViewItem &opt,
                                const QModelIndex &index) const
{
    const int column = m_grid->rowTextColumn();
    if (column < 0)
        return;
    const QRect area = m_grid->rowTextRect(index.row());
    const QRect slice = area & opt.rect;
    if (slice.isEmpty())
        return;
    const QModelIndex textIndex = m_model->index(index.row(), column);
    const QString text = textIndex.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    // Each cell draws its slice of the one text that runs across the row.
    painter->save();
    // The text is laid out against the whole area, not the slice, so wrapping and position match
    // in every cell. The clip limits each cell to its own part.
    painter->setClipRect(slice);
    // Font and colour come from the row-text column's cell, not the cell being painted. When the
    // cell is selected, the highlighted-text pen set by paint stays.
    const QVariant font = textIndex.data(Qt::FontRole);
    if (font.isValid())
        painter->setFont(font.value<QFont>());
    if (!(opt.state & QStyle::State_Selected)) {
        const QVariant fore = textIndex.data(Qt::ForegroundRole);
        if (fore.isValid())
            painter->setPen(fore.value<QColor>());
    }
    painter->drawText(area.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    painter->restore();
}

} // namespace qhs::ui
