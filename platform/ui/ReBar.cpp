/*
 * Lays out bands, each holding one child widget, in rows that the newRow flag opens. RebarSize
 * wraps each row into lines that fit the parent's inner width, places every child after its grip
 * and caption, and sets the bar's own geometry, raising HeightChanged when the height changes.
 * GetLayout writes the positions and kept widths as XML. ParseLayout reads that text back,
 * checking every number. RestoreLayout rebuilds the bands from the parsed layout by matching keys
 * to children; the saved widths become requested widths for the next RebarSize. The mouse handlers
 * turn grip drags into changes of newRow and requestedWidth and lay the bar out again on each
 * move.
 */
#include "platform/ui/ReBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QXmlStreamReader>
#include <algorithm>

namespace qhs::ui {

namespace {
QString attribute(const QString &value)
{
    // Escapes &, <, > and " so that a key or caption cannot break the attribute's quoting.
    return value.toHtmlEscaped();
}

// Sizes, places and ids of a layout text lie within what a widget can measure; beyond it a file
// is not one the bar wrote, and the sums of the layout would overflow.
constexpr int LayoutNumberLimit = QWIDGETSIZE_MAX;
} // namespace

ReBar::ReBar(QWidget *parent) : QWidget(parent)
{
    // Mouse tracking delivers moves with no button held, so the cursor can change over grips.
    setMouseTracking(true);
}

void ReBar::CreateRebar(QWidget *parent)
{
    if (parentWidget() != parent)
        setParent(parent);
    move(0, 0);
    // Reparenting hides a widget, so the bar is shown again after setParent.
    show();
}

void ReBar::RemoveAllBands()
{
    // The children are hidden but neither deleted nor reparented; they stay children of the bar.
    for (Band &entry : m_bands)
        if (entry.child)
            entry.child->hide();
    m_bands.clear();
    // Indices no longer name bands, so any drag in progress ends, and ids start again at 1.
    m_nextId = 1;
    m_rows = 0;
    m_dragBand = -1;
    update();
}

int ReBar::AddBand(QWidget *child, const QString &text, bool newRow, bool fixed, const QString &key)
{
    Band entry;
    entry.id = m_nextId++;
    entry.child = child;
    entry.text = text;
    entry.newRow = newRow;
    entry.fixed = fixed;
    entry.key = key;
    // The size is taken before reparenting; wantedSize falls back to it when the child has no
    // valid size hint.
    entry.givenSize = child ? child->size() : QSize();
    if (child) {
        // setParent hides the child, so it is shown again here. Adding a band does not lay out the
        // bar; the caller does that.
        child->setParent(this);
        child->show();
    }
    m_bands.push_back(entry);
    return BandCount() - 1;
}

const ReBar::Band *ReBar::band(int index) const
{
    // An index out of range gives null, so the getters return their defaults (empty, 0 or false)
    // and the setters do nothing.
    return index >= 0 && index < BandCount() ? &m_bands[std::size_t(index)] : nullptr;
}

ReBar::Band *ReBar::band(int index)
{
    return index >= 0 && index < BandCount() ? &m_bands[std::size_t(index)] : nullptr;
}

int ReBar::BandIndexForKey(const QString &key) const
{
    for (int index = 0; index < BandCount(); ++index)
        if (m_bands[std::size_t(index)].key == key)
            return index;
    return -1;
}

QString ReBar::BandKey(int index) const
{
    const Band *b = band(index);
    return b ? b->key : QString();
}

QString ReBar::BandText(int index) const
{
    const Band *b = band(index);
    return b ? b->text : QString();
}

QWidget *ReBar::BandChild(int index) const
{
    const Band *b = band(index);
    return b ? b->child.data() : nullptr;
}

bool ReBar::BandNewRow(int index) const
{
    const Band *b = band(index);
    return b && b->newRow;
}

bool ReBar::BandFixed(int index) const
{
    const Band *b = band(index);
    return b && b->fixed;
}

int ReBar::BandChildMinWidth(int index) const
{
    const Band *b = band(index);
    return b ? b->minWidth : 0;
}

int ReBar::BandChildIdealWidth(int index) const
{
    const Band *b = band(index);
    return b ? b->idealWidth : 0;
}

void ReBar::SetBandChildMinWidth(int index, int width)
{
    if (Band *b = band(index))
        b->minWidth = width;
}

void ReBar::SetBandChildIdealWidth(int index, int width)
{
    if (Band *b = band(index))
        b->idealWidth = width;
}

int ReBar::BandChildMinHeight(int index) const
{
    const Band *b = band(index);
    return b ? b->minHeight : 0;
}

void ReBar::SetBandChildMinHeight(int index, int height)
{
    if (Band *b = band(index))
        b->minHeight = height;
}

bool ReBar::BandVisible(int index) const
{
    const Band *b = band(index);
    return b && b->visible;
}

void ReBar::SetBandVisible(int index, bool visible)
{
    Band *b = band(index);
    if (!b)
        return;
    b->visible = visible;
    if (b->child)
        b->child->setVisible(visible);
    // The bar is laid out again at once, so its height follows the change.
    RebarSize();
}

QRect ReBar::BandRect(int index) const
{
    const Band *b = band(index);
    // A hidden band keeps a rectangle for the layout text but reports an empty one here.
    return b && b->visible ? b->rect : QRect();
}

int ReBar::RowCount() const
{
    return m_rows;
}

int ReBar::headerWidth(const Band &entry) const
{
    // A fixed band has no grip. For example, a movable band captioned with text 30 px wide gets a
    // header of 8 + 30 + 4 = 42.
    int width = entry.fixed ? 0 : GripWidth;
    if (!entry.text.isEmpty())
        width += fontMetrics().horizontalAdvance(entry.text) + 4;
    return width;
}

QSize ReBar::wantedSize(const Band &entry)
{
    // A band without a child asks for 0 by 20 pixels.
    if (!entry.child)
        return QSize(0, 20);
    const QSize hint = entry.child->sizeHint();
    // A widget with no hint of its own returns an invalid size, and then the size it had when its
    // band was added is used.
    return hint.isValid() ? hint : entry.givenSize;
}

int ReBar::childWidth(const Band &entry) const
{
    // The ideal width takes precedence over the child's hint, and either is raised to the minimum
    // width: ideal 0, hint 120 and minimum 150 give 150.
    int width = entry.idealWidth > 0 ? entry.idealWidth : wantedSize(entry).width();
    return std::max(width, entry.minWidth);
}

void ReBar::RebarSize()
{
    // The width comes from the parent's contentsRect, so the bar follows its parent's width;
    // without a parent it keeps its own width.
    const int available = parentWidget() ? parentWidget()->contentsRect().width() : width();
    // Rows of band indices; a band starts a row by its flag, visible or not.
    std::vector<std::vector<int>> rows;
    for (int index = 0; index < BandCount(); ++index) {
        // The first band always opens a row, even when its newRow flag is clear.
        if (rows.empty() || m_bands[std::size_t(index)].newRow)
            rows.emplace_back();
        rows.back().push_back(index);
    }
    // Returns (width, least), where least is the header plus the minimum width. A requested width
    // is raised to least: header 42, minimum 50 and requested 200 give (200, 92). Without a
    // request, the width is the header plus the child's width.
    const auto bandWidth = [&](const Band &entry) {
        const int least = headerWidth(entry) + entry.minWidth;
        return std::pair(entry.requestedWidth > 0 ? std::max(entry.requestedWidth, least)
                                                  : headerWidth(entry) + childWidth(entry),
                         least);
    };
    int y = 0;
    int visibleRows = 0;
    for (const auto &row : rows) {
        // A band that does not fit beside the ones before it in its row goes on a line below.
        std::vector<std::vector<int>> lines(1);
        int lineX = Margin;
        bool lineHasBand = false;
        for (int index : row) {
            const Band &entry = m_bands[std::size_t(index)];
            if (entry.visible) {
                const auto [width, least] = bandWidth(entry);
                // The wrap test uses the least width, and the first visible band of a line never
                // wraps. With 400 available, lineX 330 and least 92, the sum 422 exceeds 398, so
                // the band opens a new line.
                if (lineHasBand && lineX + least > available - Margin) {
                    lines.emplace_back();
                    lineX = Margin;
                }
                lineX += width + Gap;
                lineHasBand = true;
            }
            // Hidden bands join the current line without moving lineX.
            lines.back().push_back(index);
        }
        const int rowTop = y;
        for (std::size_t lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
            const auto &line = lines[lineIndex];
            std::vector<int> shown;
            int rowHeight = 0;
            for (int index : line) {
                const Band &entry = m_bands[std::size_t(index)];
                if (entry.visible) {
                    shown.push_back(index);
                    // A line is as tall as its tallest visible child hint or minimum height.
                    rowHeight = std::max({rowHeight, wantedSize(entry).height(), entry.minHeight});
                }
            }
            int x = Margin;
            for (int index : line) {
                Band &entry = m_bands[std::size_t(index)];
                const int header = headerWidth(entry);
                auto [width, least] = bandWidth(entry);
                entry.rowTop = rowTop;
                if (!entry.visible) {
                    // A hidden band keeps its place in its row for the layout text.
                    const int h = entry.laidOut ? entry.rect.height() : rowHeight;
                    entry.rect = QRect(x, y, entry.laidOut ? entry.rect.width() : width, h);
                    entry.storedWidth = entry.laidOut ? entry.storedWidth : width;
                    continue;
                }
                entry.storedWidth = width;
                // The last visible band of each line stretches to the right edge, never below its
                // least width.
                if (index == shown.back()) {
                    width = std::max(available - Margin - x, least);
                    // The last line's last band fills the row as in any bar, and keeps that.
                    if (lineIndex + 1 == lines.size())
                        entry.storedWidth = width;
                }
                // A band wider than the bar (alone on its line in a narrow window) ends at the bar's
                // edge: its child narrows instead of running past the window's.
                width = std::max(0, std::min(width, available - Margin - x));
                // The child's height is capped at the line's height and the child is centred in
                // the line: a line of 28 and a child of 22 give an offset of 3.
                const int childHeight =
                    entry.child ? std::min(wantedSize(entry).height(), rowHeight) : rowHeight;
                entry.rect = QRect(x, y, width, childHeight);
                entry.laidOut = true;
                if (entry.child)
                    entry.child->setGeometry(x + header, y + (rowHeight - childHeight) / 2,
                                             std::max(width - header, 0), childHeight);
                x += width + Gap;
            }
            // A line with no visible band takes no height and does not count as a row.
            if (!shown.empty()) {
                y += rowHeight + Margin;
                ++visibleRows;
            }
        }
    }
    m_rows = visibleRows;
    // Each line adds its height plus Margin, and the last Margin is dropped: two lines of 24 give
    // 52 - 2 = 50.
    const int newHeight = visibleRows ? y - Margin : 0;
    const bool changed = newHeight != height();
    setGeometry(0, parentWidget() ? parentWidget()->contentsRect().top() : 0, std::max(available, 0),
                newHeight);
    update();
    // Compared against the height before setGeometry, so the signal fires only on a real change.
    if (changed)
        emit HeightChanged(newHeight);
}

QString ReBar::GetLayout() const
{
    // count includes hidden bands; rowCount is the number of visible lines from the last
    // RebarSize, wrapped lines included.
    QString text = QStringLiteral("<Bands count=\"%1\" rowCount=\"%2\">").arg(BandCount()).arg(m_rows);
    for (const Band &entry : m_bands) {
        // right is left plus storedWidth, and top and bottom use rowTop, so a wrapped band is
        // written at its row's top; chevron is always written as "y".
        text +=
            QStringLiteral("<Band id=\"%1\" data=\"%2\" left=\"%3\" top=\"%4\" right=\"%5\" bottom=\"%6\" "
                           "bandChildMinWidth=\"%7\" bandChildIdealWidth=\"%8\" chevron=\"y\" text=\"%9\" "
                           "fixedBand=\"%10\"/>")
                .arg(entry.id)
                .arg(attribute(entry.key))
                .arg(entry.rect.left())
                .arg(entry.rowTop)
                .arg(entry.rect.left() + entry.storedWidth)
                .arg(entry.rowTop + entry.rect.height())
                .arg(entry.minWidth)
                .arg(entry.idealWidth)
                .arg(attribute(entry.text))
                .arg(entry.fixed ? QStringLiteral("y") : QStringLiteral("n"));
    }
    text += QStringLiteral("</Bands>");
    return text;
}

std::optional<ReBar::Layout> ReBar::ParseLayout(const QString &text)
{
    QXmlStreamReader reader(text);
    Layout layout;
    bool root = false;
    bool ok = true;
    // A missing or empty attribute reads as 0 without failing. A non-number, or one beyond the
    // limit, clears ok for the whole parse, and from then on every number reads as 0.
    auto number = [&](const QXmlStreamAttributes &attributes, const char *name) {
        const QString value = attributes.value(QLatin1String(name)).toString();
        if (value.isEmpty())
            return 0;
        bool parsed = false;
        const int result = value.toInt(&parsed);
        ok = ok && parsed && result >= -LayoutNumberLimit && result <= LayoutNumberLimit;
        return ok ? result : 0;
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!root) {
            // The first element must be Bands and every later element must be Band; anything else
            // rejects the whole text.
            if (reader.name() != QLatin1String("Bands"))
                return std::nullopt;
            root = true;
            layout.count = number(attributes, "count");
            layout.rowCount = number(attributes, "rowCount");
            continue;
        }
        if (reader.name() != QLatin1String("Band"))
            return std::nullopt;
        LayoutBand entry;
        entry.id = number(attributes, "id");
        entry.key = attributes.value(QLatin1String("data")).toString();
        const int left = number(attributes, "left");
        const int top = number(attributes, "top");
        const int right = number(attributes, "right");
        const int bottom = number(attributes, "bottom");
        // For example, left 2 and right 94 give a width of 92; the number limit keeps these
        // differences within int.
        entry.rect = QRect(left, top, right - left, bottom - top);
        entry.childMinWidth = number(attributes, "bandChildMinWidth");
        entry.childIdealWidth = number(attributes, "bandChildIdealWidth");
        // chevron is true unless the attribute is "n"; fixed is true only for "y".
        entry.chevron = attributes.value(QLatin1String("chevron")) != QLatin1String("n");
        entry.text = attributes.value(QLatin1String("text")).toString();
        entry.fixed = attributes.value(QLatin1String("fixedBand")) == QLatin1String("y");
        layout.bands.push_back(entry);
    }
    // count and rowCount are not compared with the number of Band elements read.
    if (reader.hasError() || !root || !ok)
        return std::nullopt;
    return layout;
}

void ReBar::RestoreLayout(const Layout &layout, const QStringList &keys, const QList<QWidget *> &children)
{
    RemoveAllBands();
    std::vector<bool> used(std::size_t(keys.size()), false);
    int previousTop = 0;
    bool first = true;
    for (const LayoutBand &entry : layout.bands) {
        // A band opens a row when its top differs from the previous entry's in the text; wrapped
        // bands were written with their row's top, so they rejoin their row.
        const bool rowStart = first || entry.rect.top() != previousTop;
        previousTop = entry.rect.top();
        first = false;
        const int place = int(keys.indexOf(entry.key));
        // An entry is skipped when its key is not in the list, has no child at that place, or was
        // already used; with duplicate keys the first one wins.
        if (place < 0 || place >= children.size() || used[std::size_t(place)])
            continue;
        used[std::size_t(place)] = true;
        const int index =
            AddBand(children.at(place), entry.text, rowStart || BandCount() == 0, entry.fixed, entry.key);
        Band &added = m_bands[std::size_t(index)];
        // A positive saved id is kept, and m_nextId is raised above it so that later bands get
        // higher ids.
        added.id = entry.id > 0 ? entry.id : added.id;
        added.minWidth = entry.childMinWidth;
        added.idealWidth = entry.childIdealWidth;
        // The saved width becomes a request that the next RebarSize honours; a negative width,
        // from right less than left, becomes 0, meaning none.
        added.requestedWidth = std::max(entry.rect.width(), 0);
        m_nextId = std::max(m_nextId, added.id + 1);
    }
    // Keys that the layout lacked are appended in list order, each on a row of its own and without
    // a caption.
    for (int place = 0; place < keys.size() && place < children.size(); ++place)
        if (!used[std::size_t(place)]) {
            const int index = AddBand(children.at(place), QString(), true, false, keys.at(place));
            m_bands[std::size_t(index)].id = m_nextId++;
        }
}

// Only the grip strip of a visible, movable band counts as a hit.
int ReBar::bandAt(const QPoint &pos) const
{
    for (int index = 0; index < BandCount(); ++index) {
        const Band &entry = m_bands[std::size_t(index)];
        if (entry.visible && !entry.fixed &&
            QRect(entry.rect.left(), entry.rect.top(), GripWidth, entry.rect.height()).contains(pos))
            return index;
    }
    return -1;
}

bool ReBar::event(QEvent *event)
{
    // A child asks for another size (a box that follows its items resizes itself): the bands keep
    // it where they lay it out.
    if (event->type() == QEvent::LayoutRequest) {
        RebarSize();
        return true;
    }
    return QWidget::event(event);
}

void ReBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const Band &entry : m_bands) {
        if (!entry.visible)
            continue;
        int x = entry.rect.left();
        if (!entry.fixed) {
            QStyleOption option;
            option.initFrom(this);
            option.rect = QRect(x, entry.rect.top(), GripWidth, entry.rect.height());
            option.state |= QStyle::State_Horizontal;
            style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
            x += GripWidth;
        }
        if (!entry.text.isEmpty())
            painter.drawText(QRect(x, entry.rect.top(), entry.rect.width(), entry.rect.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, entry.text);
    }
}

void ReBar::mousePressEvent(QMouseEvent *event)
{
    // Only the left button on a grip starts a drag; any other press clears it.
    m_dragBand = event->button() == Qt::LeftButton ? bandAt(event->position().toPoint()) : -1;
    if (m_dragBand < 0)
        return;
    m_dragStart = event->position().toPoint();
    // The grip moves the band: the band before it in its row gives or takes the room.
    const Band *previous = m_dragBand > 0 && !m_bands[std::size_t(m_dragBand)].newRow
                               ? &m_bands[std::size_t(m_dragBand - 1)]
                               : nullptr;
    // This is the width of the previous band when the press begins; the first band, or a band that
    // opens a row, has no previous band to resize.
    m_dragStartWidth = previous ? previous->rect.width() : 0;
}

void ReBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The move cursor shows over any grip and for the whole drag.
    setCursor(bandAt(pos) >= 0 || m_dragBand >= 0 ? Qt::SizeAllCursor : Qt::ArrowCursor);
    if (m_dragBand < 0)
        return;
    Band &moving = m_bands[std::size_t(m_dragBand)];
    const int dy = pos.y() - m_dragStart.y();
    // For a band 24 high, dragging more than 12 pixels up joins the row above and more than 12
    // down opens a new row; the floor of 1 keeps the threshold from being 0.
    const int rowHeight = std::max(moving.rect.height(), 1);
    if (moving.newRow && m_dragBand > 0 && dy < -rowHeight / 2) {
        moving.newRow = false; // joins the row above
        // The start point is reset, so the next vertical step is measured from here.
        m_dragStart = pos;
    } else if (!moving.newRow && dy > rowHeight / 2) {
        moving.newRow = true; // starts a row of its own
        // The band drops its requested width and takes its natural width in the new row.
        moving.requestedWidth = 0;
        m_dragStart = pos;
    } else if (!moving.newRow && m_dragBand > 0) {
        Band &previous = m_bands[std::size_t(m_dragBand - 1)];
        const int least = headerWidth(previous) + previous.minWidth;
        // For example, a previous band 100 wide at the press, with the pointer now 30 pixels
        // right, gets 130, never less than its least width.
        previous.requestedWidth = std::max(m_dragStartWidth + pos.x() - m_dragStart.x(), least);
    }
    RebarSize();
}

void ReBar::mouseReleaseEvent(QMouseEvent *)
{
    if (m_dragBand < 0)
        return;
    m_dragBand = -1;
    // The signal fires only when the drag began on a grip.
    emit EndBandDrag();
}

} // namespace qhs::ui
