#pragma once
// The receiver's /xml/timers document as the timer list reads it. Receivers escape it unevenly: a
// description's apostrophe arrives as "&amp;#39;", an unknown action as "&nbsp;", older ones leave
// "&" raw. So a bare "&" is escaped before parsing and the HTML entities left in the texts are
// decoded once afterwards. Every record starts from empty values: an element a timer lacks stays
// empty instead of taking the previous timer's value.
#include <QList>
#include <QString>

namespace qhs::tv {

struct TimerRecord
{
    QString type;
    QString action;
    QString status;
    QString typedata;
    QString days;
    QString postaction;
    QString reference;
    QString name; // decoded text
    QString date;
    QString time;
    QString start;
    QString duration;
    QString description; // decoded text
};

// A receiver page's text made ready for parsing: the declaration and the EPG style sheet removed,
// the declaration put back in front, every "&" that starts no entity escaped.
QString CleanReceiverXml(const QString &byteText);

// HTML entities in a text decoded once ("&#39;" -> "'", "&nbsp;" -> U+00A0, "&amp;" -> "&");
// anything that is no entity stays as it is.
QString DecodeHtmlEntities(const QString &text);

// The timers of an answer (byte text) in document order; false in `parsed` when the cleaned text
// is no XML document.
QList<TimerRecord> ReadTimerList(const QString &byteText, bool &parsed);

} // namespace qhs::tv
