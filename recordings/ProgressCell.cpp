#include "recordings/ProgressCell.h"

#include "platform/ui/mdUtility.h"
#include "recordings/QueueColumns.h"

#include <QPainter>
#include <cmath>

namespace qhs::recordings {

namespace {

// An RGB colour as an OLE colour, 0x00BBGGRR.
qint32 OleColour(const QColor &colour)
{
    return qint32(quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16);
}

} // namespace

double ProgressFraction(const QVariant &value, bool *hasValue)
{
    const bool empty = !value.isValid() || value.isNull() ||
                       (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    if (hasValue)
        *hasValue = !empty;
    const double v = CellNumber(value);
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

void DrawProgressBar(QPainter &painter, const QVariant &value, int left, int top, int right, int bottom,
                     const QPalette &palette)
{
    bool hasValue = false;
    const double v = ProgressFraction(value, &hasValue);
    // Bar B and its filled part F, as edges (right and bottom excluded).
    const int bLeft = left + 2, bTop = top + 2, bRight = right - 2, bBottom = bottom - 1;
    const int fRight = bLeft + int(std::nearbyint(v * (bRight - bLeft)));
    painter.save();
    if (fRight > bLeft && bBottom > bTop) {
        // From the highlight colour to its darker caption-like end, the grid's palette given as
        // plain RGB colours.
        const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
        mdUtility::DrawGradient(painter, bLeft, bTop, fRight, bBottom, OleColour(highlight),
                                OleColour(highlight.darker(160)), 0);
    }
    // Centred in the cell both ways: at the top the text sat on the bar's upper edge.
    const QRect textRect(QPoint(left + 2, top), QPoint(right - 3, bottom - 1));
    const QString text = painter.fontMetrics().elidedText(QString::number(qRound(v * 100)) + QLatin1Char('%'),
                                                          Qt::ElideRight, textRect.width());
    // Over the filled part the text takes the highlight's own text colour, as dark ink on the
    // dark bar would not read; beside it, the cell's colour.
    const QRect filled(QPoint(bLeft, top), QPoint(fRight - 1, bottom - 1));
    const QRect cell(QPoint(left, top), QPoint(right - 1, bottom - 1));
    for (const bool onBar : {true, false}) {
        const QRegion part = onBar ? QRegion(filled) : QRegion(cell).subtracted(filled);
        if (part.isEmpty())
            continue;
        painter.save();
        painter.setClipRegion(part, Qt::IntersectClip);
        if (onBar)
            painter.setPen(palette.color(QPalette::Active, QPalette::HighlightedText));
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
        painter.restore();
    }
    if (hasValue && bRight > bLeft && bBottom > bTop) {
        painter.setPen(palette.color(QPalette::Active, QPalette::Button));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(bLeft, bTop), QPoint(bRight - 1, bBottom - 1)).adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

void ProgressCellOwnerDraw::Draw(const ui::GridCell &cell, QPainter &painter, int drawStage, int left,
                                 int top, int right, int bottom, bool &skipDefault)
{
    if (!m_viewShown() || drawStage != ui::Grid::DrawStageContent || cell.Column != QueueColumn::Progress())
        return;
    DrawProgressBar(painter, cell.Value, left, top, right, bottom, m_grid.palette());
    skipDefault = true;
}

} // namespace qhs::recordings
