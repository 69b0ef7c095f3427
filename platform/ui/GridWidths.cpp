// The grid's sizes: column widths, widening to content, and the heights of row texts.
#include "platform/ui/Grid.h"
#include "platform/ui/GridModel.h"
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace qhs::ui {

int Grid::ColumnWidth(const QString &key) const
{
    const int c = checkKey(key);
    // A hidden section reports 0; its width is kept for when it is shown.
    return isColumnHidden(c) ? m_model->column(c).width : horizontalHeader()->sectionSize(c);
}

int Grid::ChosenColumnWidth(const QString &key) const
{
    return m_model->column(checkKey(key)).width;
}

void Grid::SetColumnWidth(const QString &key, int width, bool chosen)
{
    const int c = checkKey(key);
    if (width < 0)
        width = horizontalHeader()->defaultSectionSize();
    m_model->column(c).width = width;
    m_model->column(c).userSized = chosen;
    if (!isColumnHidden(c)) {
        m_settingWidth = true;
        horizontalHeader()->resizeSection(c, width);
        m_settingWidth = false;
    }
}

void Grid::SetRowTextStartColumn(int column)
{
    checkColumn(column);
    m_rowTextStart = column;
    viewport()->update();
}

int Grid::rowTextLeft() const
{
    // The start column as shown; without one, the first shown column.
    if (m_rowTextStart > 0)
        return columnViewportPosition(m_rowTextStart - 1);
    for (int v = 0; v < m_model->columnCount(); ++v) {
        const int logical = horizontalHeader()->logicalIndex(v);
        if (!isColumnHidden(logical))
            return columnViewportPosition(logical);
    }
    return 0;
}

int Grid::contentHeight(int row0) const
{
    const int height = rowHeight(row0);
    if (m_rowTextColumn < 0 || m_model->cell(row0, m_rowTextColumn).value.toString().isEmpty())
        return height;
    return std::min(height, DefaultRowHeight());
}

QRect Grid::rowTextRect(int row0) const
{
    const int top = rowViewportPosition(row0) + contentHeight(row0);
    const int bottom = rowViewportPosition(row0) + rowHeight(row0);
    if (m_rowTextColumn < 0 || bottom <= top)
        return {};
    const int right = horizontalHeader()->length() - horizontalHeader()->offset();
    return QRect(QPoint(rowTextLeft(), top), QPoint(right - 1, bottom - 1));
}

int Grid::EvaluateTextHeight(int row, int column) const
{
    const int r = checkRow(row);
    const int c = checkColumn(column);
    const GridCellData &cell = m_model->cell(r, c);
    const QString text = cell.value.toString();
    if (text.isEmpty())
        return 0;
    int width = columnWidth(c);
    if (c == m_rowTextColumn)
        width = horizontalHeader()->length() - horizontalHeader()->offset() - rowTextLeft();
    const GridCellLook &look = m_model->look(cell.look);
    const QFont cellFont = look.font ? *look.font : font();
    if (!m_textHeights || m_textHeights->font() != cellFont)
        m_textHeights = std::make_unique<WrappedTextHeight>(cellFont);
    return m_textHeights->height(text, std::max(1, width - 4));
}

namespace {

// A text's width as shaping gives it, worked out from the advances of its characters and the
// kerning of each neighbouring pair, each measured once: both are whole 1/64 pixels as the font
// engine gives them, so their sum is exact. None (-1) for control characters and characters whose
// widths don't add up.
class TextWidthEstimate
{
public:
    explicit TextWidthEstimate(const QFont &font) : m_metrics(font) { m_advance.fill(-1); }
    int operator()(const QString &text)
    {
        qreal sum = 0;
        char16_t previous = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (!WrappedTextHeight::addsUp(u))
                return -1;
            sum += advance(u);
            if (previous)
                sum += kerning(previous, u);
            previous = u;
        }
        return int(std::floor(sum + 0.5)); // rounded as the metrics round
    }

private:
    qreal advance(char16_t u)
    {
        if (u < m_advance.size()) {
            if (m_advance[u] < 0)
                m_advance[u] = m_metrics.horizontalAdvance(QChar(u));
            return m_advance[u];
        }
        const auto found = m_others.constFind(u);
        if (found != m_others.cend())
            return *found;
        return *m_others.insert(u, m_metrics.horizontalAdvance(QChar(u)));
    }
    qreal kerning(char16_t a, char16_t b)
    {
        const quint32 key = quint32(a) << 16 | b;
        const auto found = m_pairs.constFind(key);
        if (found != m_pairs.cend())
            return *found;
        const QChar pair[] = {QChar(a), QChar(b)};
        return *m_pairs.insert(key, m_metrics.horizontalAdvance(QString(pair, 2)) - advance(a) - advance(b));
    }

    QFontMetricsF m_metrics;
    std::array<qreal, 0x590> m_advance;
    QHash<char16_t, qreal> m_others; // punctuation and signs past the table
    QHash<quint32, qreal> m_pairs;
};

} // namespace

// The width the texts written in `rows` take in a column, with the margins and icon the cell draws, or
// `needed` when that is wider. Shaping a text is what costs: only texts whose estimate beats what is
// needed are measured, the highest first, so that most are ruled out by a measured width before
// their turn. Repeated texts (a date, a genre) are measured once.
int Grid::contentWidth(int column, const std::vector<GridChangedRow> &rows, int needed) const
{
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    const int iconWidth = (iconSize().isValid() ? iconSize().width() : 16) + 4;
    const auto fontOf = [&](int look) {
        const GridCellLook &cellLook = m_model->look(look);
        return cellLook.font ? *cellLook.font : this->font();
    };
    struct Candidate
    {
        int most; // the estimate with margins and icon
        int extra;
        int look;
        QString text;
    };
    std::vector<Candidate> candidates;
    int lookShown = -1;
    QFont font;
    std::optional<TextWidthEstimate> estimate;
    const quint64 bit = GridModel::columnBit(column);
    for (const GridChangedRow &changed : rows) {
        if (!(changed.columns & bit) || groupAtViewRow(changed.row) >= 0)
            continue;
        const GridCellData &cell = m_model->cell(changed.row, column);
        if (cell.value.isNull())
            continue;
        QString text = GridModel::displayText(cell.value);
        if (text.isEmpty())
            continue;
        if (cell.look != lookShown) {
            if (const QFont wanted = fontOf(cell.look); !estimate || wanted != font) {
                font = wanted;
                estimate.emplace(font);
            }
            lookShown = cell.look;
        }
        const int extra = margin + (cell.icon >= 0 ? iconWidth : 0);
        const int most = (*estimate)(text);
        if (most >= 0 && most + extra <= needed)
            continue;
        candidates.push_back(
            {most >= 0 ? most + extra : std::numeric_limits<int>::max(), extra, cell.look, std::move(text)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.most > b.most; });
    std::optional<QFontMetrics> metrics;
    QSet<QString> measured;
    lookShown = -1;
    for (const Candidate &candidate : candidates) {
        if (candidate.most <= needed)
            break;
        if (candidate.look != lookShown) {
            if (const QFont wanted = fontOf(candidate.look); !metrics || wanted != font) {
                font = wanted;
                metrics.emplace(font);
                measured.clear();
            }
            lookShown = candidate.look;
        }
        if (candidate.extra == margin && measured.contains(candidate.text))
            continue;
        measured.insert(candidate.text);
        needed = std::max(needed, metrics->horizontalAdvance(candidate.text) + candidate.extra);
    }
    return needed;
}

void Grid::SetRedraw(bool redraw)
{
    if (redraw == m_redraw)
        return;
    m_redraw = redraw;
    if (redraw)
        applyPendingHeights(); // while still unpainted
    m_model->setNotifyCellChanges(redraw);
    setUpdatesEnabled(redraw);
    if (redraw) {
        // A fill widens the columns to what it wrote.
        WidenColumnsToContent();
        viewport()->update();
    }
}

namespace {

// Shares `room` out fairly: equal parts, and what one asker needs less of goes to the others.
std::vector<int> ShareFairly(const std::vector<int> &asked, int room)
{
    std::vector<std::size_t> order(asked.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return asked[a] < asked[b]; });
    std::vector<int> given(asked.size(), 0);
    int askers = int(order.size());
    for (const std::size_t i : order) {
        given[i] = std::clamp(room / askers, 0, asked[i]);
        room -= given[i];
        --askers;
    }
    return given;
}

} // namespace

int Grid::unstretchedWidth(int logical) const
{
    // A stretched last column gives back what the others take, down to its own width.
    return stretchedColumn(logical) ? m_model->column(logical).width
                                    : horizontalHeader()->sectionSize(logical);
}

int Grid::columnsRoom() const
{
    const QSize most = maximumViewportSize();
    int room = most.width();
    // The rows of the fill may bring the vertical scroll bar only after this.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && verticalHeader()->length() > most.height() &&
        !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, verticalScrollBar()))
        room -= verticalScrollBar()->sizeHint().width();
    return room;
}

void Grid::keepColumnsInView(std::vector<Widening> &widenings, std::vector<Widening> &givings) const
{
    // A grid that was never given a size has no viewport to judge yet.
    if (widenings.empty() || !testAttribute(Qt::WA_Resized))
        return;
    const QHeaderView *header = horizontalHeader();
    const int room = columnsRoom();
    int shownWhole = -1; // the last visual index whose column lies whole in the viewport
    int free = room;
    for (int v = 0, right = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        right += unstretchedWidth(logical);
        if (right > room)
            break;
        shownWhole = v;
        free = room - right;
    }
    // Those columns grow into the free room, each at least to its header. The columns past the
    // edge widen only to their headers: wider, they would stay past it in a wider window too.
    std::vector<Widening *> inView;
    std::vector<int> asked;
    int whole = 0; // what the columns kept whole take past their headers, before the others
    for (Widening &widening : widenings) {
        if (header->visualIndex(widening.column) > shownWhole) {
            widening.wanted = widening.least;
            continue;
        }
        free -= widening.least - std::min(widening.least, unstretchedWidth(widening.column));
        if (m_keptWhole.contains(m_model->column(widening.column).key)) {
            whole += widening.wanted - widening.least;
            continue;
        }
        inView.push_back(&widening);
        asked.push_back(widening.wanted - widening.least);
    }
    // What the room left does not hold comes off the columns that give first, down to their headers,
    // each keeping a fair share of what they have above them.
    const int short_ = std::accumulate(asked.begin(), asked.end(), 0) + whole - std::max(0, free);
    if (short_ > 0) {
        std::vector<int> spare;
        int spareSum = 0;
        for (int v = 0; v <= shownWhole; ++v) {
            const int logical = header->logicalIndex(v);
            const GridColumn &column = m_model->column(logical);
            const bool widening = std::any_of(widenings.begin(), widenings.end(),
                                              [&](const Widening &w) { return w.column == logical; });
            if (header->isSectionHidden(logical) || !m_givingFirst.contains(column.key) || column.userSized ||
                column.fixedWidth || stretchedColumn(logical) || widening)
                continue;
            const int least = givingLeast(logical);
            const int shown = header->sectionSize(logical);
            if (shown <= least)
                continue;
            givings.push_back({logical, least, shown});
            spare.push_back(shown - least);
            spareSum += spare.back();
        }
        const int taken = std::min(short_, spareSum);
        const std::vector<int> left = ShareFairly(spare, spareSum - taken);
        for (std::size_t i = 0; i < givings.size(); ++i)
            givings[i].wanted = givings[i].least + left[i];
        free = std::max(0, free) + taken;
    }
    free -= whole;
    const std::vector<int> given = ShareFairly(asked, std::max(0, free));
    for (std::size_t i = 0; i < inView.size(); ++i)
        inView[i]->wanted = inView[i]->least + given[i];
}

void Grid::WidenColumnsToContent()
{
    // The first thousand rows written are enough to judge a list and cheap for long ones; rows
    // that were only removed or moved need nothing.
    const std::vector<GridChangedRow> rows = m_model->takeChangedRows(1000);
    if (rows.empty() && !m_headersToWiden)
        return;
    // New columns widen to their headers; others only when cells were written in them.
    quint64 written = m_headersToWiden ? ~quint64(0) : 0;
    for (const GridChangedRow &changed : rows)
        written |= changed.columns;
    m_headersToWiden = false;
    // A widened column stays readable beside the others; its full texts show in tool tips.
    const int cap = fontMetrics().averageCharWidth() * WidenedCharsAtMost;
    std::vector<Widening> widenings;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn &column = m_model->column(c);
        if (!(written & GridModel::columnBit(c)) || isColumnHidden(c) || c == m_rowTextColumn ||
            column.fixedWidth || column.userSized)
            continue;
        const int shown = horizontalHeader()->sectionSize(c);
        if (shown >= cap)
            continue;
        const int least =
            std::min(cap, std::max(unstretchedWidth(c), horizontalHeader()->sectionSizeHint(c)));
        const int needed = std::min(cap, contentWidth(c, rows, least));
        if (shown < needed)
            widenings.push_back({c, least, needed});
    }
    std::vector<Widening> givings;
    keepColumnsInView(widenings, givings);
    m_settingWidth = true;
    for (const Widening &giving : givings) {
        // Narrowed for the room, as a narrow viewport narrows it: a wider one gives it back.
        GridColumn &column = m_model->column(giving.column);
        if (column.widthBeforeFit == 0)
            column.widthBeforeFit = horizontalHeader()->sectionSize(giving.column);
        horizontalHeader()->resizeSection(giving.column, giving.wanted);
    }
    bool wholeWidened = false;
    for (const Widening &widening : widenings)
        if (horizontalHeader()->sectionSize(widening.column) < widening.wanted) {
            horizontalHeader()->resizeSection(widening.column, widening.wanted);
            wholeWidened = wholeWidened || m_keptWhole.contains(m_model->column(widening.column).key);
        }
    m_settingWidth = false;
    // What the givers first in line could not give for a column kept whole, the others give.
    if (wholeWidened)
        fitKeptColumns();
}

int Grid::givingLeast(int logical) const
{
    const QHeaderView *header = horizontalHeader();
    const int least = std::max(header->sectionSizeHint(logical), header->minimumSectionSize());
    if (!m_keptReadable.contains(m_model->column(logical).key))
        return least;
    return std::max(least, fontMetrics().averageCharWidth() * ReadableCharsAtLeast);
}

void Grid::KeepColumnsInView(const QStringList &kept, const QStringList &givingFirst,
                             const QStringList &readable, const QStringList &whole)
{
    m_keptInView = kept;
    m_givingFirst = givingFirst;
    m_keptReadable = readable;
    m_keptWhole = whole;
    fitKeptColumns();
}

void Grid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitKeptColumns();
}

void Grid::fitKeptColumns()
{
    if (m_keptInView.isEmpty() || !testAttribute(Qt::WA_Resized))
        return;
    QHeaderView *header = horizontalHeader();
    int last = -1; // the visual index of the last kept column
    for (const QString &key : m_keptInView) {
        const int c = m_model->columnOfKey(key);
        if (c >= 0 && !isColumnHidden(c))
            last = std::max(last, header->visualIndex(c));
    }
    if (last < 0)
        return;
    struct Part
    {
        int column;
        int natural; // the width before any narrowing
        int least;
        int order; // 0 stays, 1 gives first, 2 gives next
        int width = 0;
    };
    std::vector<Part> parts;
    int over = -columnsRoom();
    // The first column a user reads keeps a readable width, as do those kept readable; the others go
    // down to their headers.
    const int readable = fontMetrics().averageCharWidth() * ReadableCharsAtLeast;
    bool firstGiver = true;
    for (int v = 0; v <= last; ++v) {
        const int c = header->logicalIndex(v);
        if (isColumnHidden(c))
            continue;
        const GridColumn &column = m_model->column(c);
        const bool gives = !column.userSized && !column.fixedWidth && !column.header.isEmpty() &&
                           !stretchedColumn(c) && !m_keptWhole.contains(column.key);
        // A stretched last column counts with its own width: what it was stretched by is room.
        const int shown = unstretchedWidth(c);
        const int natural = gives && column.widthBeforeFit > 0 ? column.widthBeforeFit : shown;
        int floor = givingLeast(c);
        if (gives && firstGiver) {
            floor = std::max(floor, readable);
            firstGiver = false;
        }
        const int least = std::min(natural, floor);
        parts.push_back(
            {c, natural, least, gives ? (m_givingFirst.contains(column.key) ? 1 : 2) : 0, natural});
        over += natural;
    }
    // What the columns pass the edge by comes off the first givers, then the others, each keeping
    // a fair share of what is left.
    for (int order = 1; order <= 2 && over > 0; ++order) {
        std::vector<Part *> giving;
        std::vector<int> spare;
        int spareSum = 0;
        for (Part &part : parts)
            if (part.order == order) {
                giving.push_back(&part);
                spare.push_back(part.natural - part.least);
                spareSum += spare.back();
            }
        const int taken = std::min(over, spareSum);
        const std::vector<int> left = ShareFairly(spare, spareSum - taken);
        for (std::size_t i = 0; i < giving.size(); ++i)
            giving[i]->width = giving[i]->least + left[i];
        over -= taken;
    }
    m_settingWidth = true;
    for (const Part &part : parts) {
        if (part.order == 0)
            continue;
        m_model->column(part.column).widthBeforeFit = part.width < part.natural ? part.natural : 0;
        if (header->sectionSize(part.column) != part.width)
            header->resizeSection(part.column, part.width);
    }
    m_settingWidth = false;
}

} // namespace qhs::ui
