#include "tv/TimerEventEpg.h"

#include "core/helpers/ByteText.h"
#include "platform/ui/Grid.h"
#include "tv/TimerDialogSupport.h"
#include "tv/TimerListXml.h"
#include "tv/TimerTimes.h"

#include <QCoreApplication>
#include <pugixml.hpp>

namespace qhs::tv::TimerEventEpg {

namespace {

constexpr int SingleLine = 0x40020;
constexpr int WordBreak = 0x10;
const QColor RowTextColour(0, 0, 191);

bool load(pugi::xml_document &document, const QString &byteText)
{
    const QByteArray bytes = ByteText::ToBytes(CleanReceiverXml(byteText));
    return bool(document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                                     pugi::encoding_utf8));
}

bool named(const pugi::xml_node &node, const char *name)
{
    return node.type() == pugi::node_element && qstrcmp(node.name(), name) == 0;
}

QString text(const pugi::xml_node &node)
{
    return DecodeHtmlEntities(QString::fromUtf8(node.text().get()));
}

void setRow(ui::Grid &grid, int row, const QStringList &cells, const QVariant &date, const QFont &font)
{
    for (int column = 1; column <= cells.size(); ++column) {
        if (column == 5)
            grid.CellDetails(row, column, cells[column - 1], WordBreak, -1, QColor(), RowTextColour, font);
        else if (column == 6 || column == 7)
            grid.SetCellValue(row, column, cells[column - 1]);
        else
            grid.CellDetails(row, column, cells[column - 1], SingleLine, -1, QColor(), QColor(Qt::black),
                             font);
    }
    grid.CellDetails(row, 8, date, SingleLine, -1, QColor(), QColor(Qt::black), font);
    const int defaultHeight = grid.DefaultRowHeight();
    grid.SetRowHeight(row, cells[4].isEmpty() ? defaultHeight
                                              : grid.EvaluateTextHeight(row, 5) + defaultHeight + 4);
}

void messageRow(ui::Grid &grid, int textId)
{
    const int row = grid.AddRow();
    grid.CellDetails(row, 5, Text(textId), WordBreak, -1, QColor(), RowTextColour);
    grid.SetRowHeight(row, grid.EvaluateTextHeight(row, 5) + grid.DefaultRowHeight() + 4);
}

} // namespace

void DisplayEpg(ui::Grid &grid, const QString &byteText, const QString &fontName)
{
    grid.SetRedraw(false);
    grid.Clear();
    const QFont font(fontName, 8);
    pugi::xml_document document;
    load(document, byteText);
    for (pugi::xml_node list = document.first_child(); list; list = list.next_sibling()) {
        if (!named(list, "service_epg"))
            continue;
        for (pugi::xml_node event = list.first_child(); event; event = event.next_sibling()) {
            QCoreApplication::processEvents();
            if (!named(event, "event") || !event.first_child())
                continue;
            QString date, time, duration, title, genre, start, details;
            bool hasDetails = false;
            for (pugi::xml_node item = event.first_child(); item; item = item.next_sibling()) {
                if (named(item, "date"))
                    date = text(item);
                else if (named(item, "time"))
                    time = text(item);
                else if (named(item, "duration"))
                    duration = text(item);
                else if (named(item, "description"))
                    title = text(item);
                else if (named(item, "genre"))
                    genre = text(item);
                else if (named(item, "start"))
                    start = text(item);
                else if (named(item, "details")) {
                    details = text(item);
                    hasDetails = true;
                }
            }
            if (!hasDetails)
                continue;
            const int row = grid.AddRow();
            setRow(grid, row,
                   {date + QStringLiteral(" - ") + time, title, genre, QString(), details, start, duration},
                   QDate::fromString(date, QStringLiteral("dd.MM.yyyy")), font);
        }
    }
    if (grid.Rows() > 0)
        grid.SetSelectedRow(1);
    else
        messageRow(grid, 499);
    grid.SetRedraw(true);
}

bool DisplaySearch(ui::Grid &grid, const QString &byteText, const QString &fontName)
{
    pugi::xml_document document;
    if (!load(document, byteText))
        return false;
    grid.SetRedraw(false);
    grid.Clear();
    const QFont font(fontName, 8);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (pugi::xml_node list = document.first_child(); list; list = list.next_sibling()) {
        if (!named(list, "EPGSearch"))
            continue;
        for (pugi::xml_node service = list.first_child(); service; service = service.next_sibling()) {
            QCoreApplication::processEvents();
            if (!named(service, "service"))
                continue;
            QString reference, name;
            for (pugi::xml_node item = service.first_child(); item; item = item.next_sibling()) {
                if (named(item, "reference")) {
                    reference = text(item);
                } else if (named(item, "name")) {
                    name = text(item);
                } else if (named(item, "event") && item.first_child()) {
                    QString title, longText, start, duration;
                    bool complete = false;
                    for (pugi::xml_node field = item.first_child(); field; field = field.next_sibling()) {
                        if (named(field, "text"))
                            title = text(field);
                        else if (named(field, "longtext"))
                            longText = text(field).remove(QChar(0));
                        else if (named(field, "event_start"))
                            start = text(field);
                        else if (named(field, "event_duration")) {
                            duration = text(field);
                            complete = true;
                        }
                    }
                    if (!complete)
                        continue;
                    const std::optional<qint64> seconds = TimerTimes::ParseSeconds(start);
                    const QDateTime local = TimerTimes::LocalFromSeconds(seconds.value_or(0), zone);
                    const int row = grid.AddRow();
                    setRow(grid, row,
                           {local.toString(QStringLiteral("dd.MM.yyyy - HH:mm")), title, name, reference,
                            longText, start, duration},
                           local.date(), font);
                    grid.CellDetails(row, 9, name, SingleLine, -1, QColor(), QColor(Qt::black), font);
                }
            }
        }
    }
    if (grid.Rows() > 0)
        grid.SetSelectedRow(1);
    else
        messageRow(grid, 518);
    grid.SetRedraw(true);
    return true;
}

bool SelectedRowHasEvent(const ui::Grid &grid)
{
    const int row = grid.SelectedRow();
    return row > 0 && !grid.CellValue(row, 6).toString().isEmpty();
}

} // namespace qhs::tv::TimerEventEpg
