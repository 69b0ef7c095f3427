#include "recordings/ProgressCell.h"

#include "recordings/QueueColumns.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace qhs::recordings {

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
        QLinearGradient gradient(bLeft, 0, fRight, 0);
        gradient.setColorAt(0, palette.color(QPalette::Active, QPalette::Highlight));
        gradient.setColorAt(1, palette.color(QPalette::Active, QPalette::Highlight).darker(160));
        painter.fillRect(QRect(QPoint(bLeft, bTop), QPoint(fRight - 1, bBottom - 1)), gradient);
    }
    const QRect textRect(QPoint(left + 2, top), QPoint(right - 3, bottom - 1));
    const QString text = QString::number(qRound(v * 100)) + QLatin1Char('%');
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    if (hasValue && bRight > bLeft && bBottom > bTop) {
        painter.setPen(palette.color(QPalette::Active, QPalette::Button));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(bLeft, bTop), QPoint(bRight - 1, bBottom - 1)).adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

} // namespace qhs::recordings
