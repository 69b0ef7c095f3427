#include "servers/tvlist/ReceiverText.h"

#include "core/helpers/ByteText.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

namespace qhs::fernlow {

namespace {
// The byte pairs C2 86, C2 87 and C2 8A as byte text.
const QString EmphasisOn = QStringLiteral(u"\u00C2\u2020");
const QString EmphasisOff = QStringLiteral(u"\u00C2\u2021");
const QString LineBreak = QStringLiteral(u"\u00C2\u0160");
} // namespace

QString CleanReceiverText(const QString &byteText)
{
    QString text = byteText;
    text.remove(EmphasisOn);
    text.remove(EmphasisOff);
    text.replace(LineBreak, QStringLiteral("\r"));
    return text;
}

QString RemoveControlCodes(const QString &byteText)
{
    QString text = byteText;
    text.remove(EmphasisOn);
    text.remove(EmphasisOff);
    text.remove(LineBreak);
    return text;
}

QString ReplaceDeclaration(QString text, const QStringList &lines, const QString &declaration)
{
    for (const QString &line : lines)
        text.remove(line);
    return declaration + text;
}

namespace {
// Splits like the script arrays are read: an empty text has no parts at all.
QStringList splitParts(const QString &text, const QString &separator)
{
    return text.isEmpty() ? QStringList() : text.split(separator);
}
} // namespace

namespace {
// Every "channelRefs[n]" array of the page, read in one pass (the first array of a number counts).
QHash<qsizetype, QString> ChannelRefArrays(const QString &page)
{
    static const QString key = QStringLiteral("channelRefs[");
    QHash<qsizetype, QString> arrays;
    for (qsizetype at = page.indexOf(key); at >= 0; at = page.indexOf(key, at + key.size())) {
        const qsizetype numberAt = at + key.size();
        const qsizetype bracket = page.indexOf(QLatin1Char(']'), numberAt);
        if (bracket < 0)
            break;
        bool ok = false;
        const qsizetype number = QStringView(page).mid(numberAt, bracket - numberAt).toLongLong(&ok);
        if (!ok || arrays.contains(number))
            continue;
        const qsizetype open = page.indexOf(QLatin1Char('('), bracket);
        if (open < 0)
            break;
        const qsizetype close = page.indexOf(QLatin1String(");"), open + 1);
        arrays.insert(number, close < 0 ? page.mid(open + 1) : page.mid(open + 1, close - open - 1));
    }
    return arrays;
}
} // namespace

qint16 FindServiceInBouquet(const QString &page, const QString &reference)
{
    const QStringList bouquets =
        splitParts(GetJsArray(page, QStringLiteral("bouquets")), QStringLiteral(","));
    // The page is read once, whatever the number of bouquets.
    const QHash<qsizetype, QString> arrays = ChannelRefArrays(page);
    for (qsizetype b = 0; b < bouquets.size() && b <= 32767; ++b) {
        const QStringList parts = splitParts(arrays.value(b), QStringLiteral("\", \""));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QString part = parts[i];
            const qsizetype first = part.indexOf(QLatin1Char('"'));
            if (first >= 0) {
                const qsizetype second = part.indexOf(QLatin1Char('"'), first + 1);
                if (second >= 0)
                    part = part.mid(first + 1, second - first - 1);
                else if (i == parts.size() - 1)
                    part.chop(1);
                else
                    part = part.mid(first + 1);
            }
            // The page escapes references that carry a path ("%2f" for "/").
            if (part == reference ||
                (part.contains(QLatin1Char('%')) && QUrl::fromPercentEncoding(part.toLatin1()) == reference))
                return qint16(b);
        }
    }
    return -1;
}

} // namespace qhs::fernlow
