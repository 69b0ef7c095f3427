/*
 * Both converters cut their input at the first NUL, then take the ANSI path through ByteText or
 * Qt's UTF-8 codec; any other code page throws RunTimeError. DecodeUTF8 and EncodeUTF8 chain them,
 * turning text to bytes and back through two different code pages.
 */
#include "core/helpers/mdUTF8.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/ByteText.h"

namespace qhs::mdUTF8 {

namespace {

bool isAnsi(qint32 codePage)
{
    return codePage == CP_SYSTEM_ANSI || codePage == CP_ACP;
}

// Being [[noreturn]] lets both converters end on this call without a return statement.
[[noreturn]] void unknownCodePage(qint32 codePage)
{
    throw RunTimeError(ErrInvalidCall, QStringLiteral("Unsupported code page %1").arg(codePage),
                       QStringLiteral("mdUTF8"));
}

} // namespace

QString ConvertToUnicode(const QByteArray &bytes, qint32 codePage, qint32 &flags)
{
    Q_UNUSED(flags);
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray input = nul < 0 ? bytes : bytes.left(nul);
    if (isAnsi(codePage)) {
        return ByteText::FromBytes(input);
    }
    if (codePage == CP_UTF8) {
        return QString::fromUtf8(input);
    }
    unknownCodePage(codePage);
}

QByteArray ConvertFromUnicode(const QString &text, qint32 codePage, qint32 &flags)
{
    Q_UNUSED(flags);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const QString input = nul < 0 ? text : text.left(nul);
    if (isAnsi(codePage)) {
        return ByteText::ToBytes(input);
    }
    if (codePage == CP_UTF8) {
        return input.toUtf8();
    }
    unknownCodePage(codePage);
}

QString DecodeUTF8(const QString &byteText)
{
    if (byteText.isEmpty()) {
        return QString();
    }
    qint32 flags = 0;
    // Through the ANSI path each character of the byte text becomes one raw byte again, so the
    // bytes C3 A4 come back and are then read as UTF-8.
    const QByteArray bytes = ConvertFromUnicode(byteText, CP_ACP, flags);
    return ConvertToUnicode(bytes, CP_UTF8, flags);
}

QString EncodeUTF8(const QString &text)
{
    if (text.isEmpty()) {
        return QString();
    }
    qint32 flags = 0;
    // The UTF-8 bytes become one character each, so "ä" turns into two characters.
    const QByteArray bytes = ConvertFromUnicode(text, CP_UTF8, flags);
    return ByteText::FromBytes(bytes);
}

} // namespace qhs::mdUTF8
