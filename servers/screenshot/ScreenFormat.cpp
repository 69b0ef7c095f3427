#include "servers/screenshot/ScreenFormat.h"

#include <limits>

namespace qhs::corvath {

namespace {

// The digits that end right before `end` (exclusive), and those that start at `start`.
QString digitsBefore(const QString &text, qsizetype end)
{
    qsizetype start = end;
    while (start > 0 && text[start - 1].isDigit())
        --start;
    return text.mid(start, end - start);
}

QString digitsFrom(const QString &text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size() && text[end].isDigit())
        ++end;
    return text.mid(start, end - start);
}

// A size text as a number; 0 for a text that is no number or no size.
qint64 sizeNumber(const QString &text, bool &tooLarge)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    tooLarge = ok && value > std::numeric_limits<qint32>::max();
    return ok && value > 0 ? value : 0;
}

} // namespace

void ScreenFormat::ReadFromPage(const QString &page)
{
    if (!page.contains(QLatin1String("<img width=\"")))
        return;
    const qsizetype formatAt = page.indexOf(QLatin1String("Original format"));
    const qsizetype bodyEnd = page.indexOf(QLatin1String("</body>"));
    if (formatAt < 0 || bodyEnd < 0)
        return;
    formatText = bodyEnd > formatAt ? page.mid(formatAt, bodyEnd - formatAt) : QString();
    widthText.clear();
    heightText.clear();
    // The whole numbers around the first "x", so 1920x1080 reads as it is.
    const qsizetype x = formatText.indexOf(QLatin1Char('x'));
    if (x >= 0) {
        widthText = digitsBefore(formatText, x);
        heightText = digitsFrom(formatText, x + 1);
    }
    const qsizetype open = formatText.indexOf(QLatin1Char('('));
    const qsizetype close = formatText.indexOf(QLatin1Char(')'));
    if (open >= 0 && close >= 0)
        aspectText = formatText.mid(open + 1, close - open - 1);
}

ScreenSize ShapeResult(qint16 aType, const ScreenFormat &format, int &stage)
{
    stage = 1;
    ScreenSize result;
    if (aType != 0 && aType != 1) {
        result.sFormat = QStringLiteral("4:3");
        return result;
    }
    // The sizes are read as whole numbers, so the old three-character fixes (stage 2) fall away.
    stage = 3;
    result.sFormat = format.aspectText == QLatin1String("0:0") ? QStringLiteral("4:3") : format.aspectText;
    bool tooLarge = false;
    const qint64 width = sizeNumber(format.widthText, tooLarge);
    if (tooLarge)
        throw ScreenSizeError{QStringLiteral("Overflow"), stage};
    result.lBreite = width > 0 ? qint32(width) : 720;
    stage = 4;
    const qint64 height = sizeNumber(format.heightText, tooLarge);
    if (tooLarge)
        throw ScreenSizeError{QStringLiteral("Overflow"), stage};
    result.lHoehe = height > 0 ? qint32(height) : 576;
    stage = 5;
    return result;
}

} // namespace qhs::corvath
