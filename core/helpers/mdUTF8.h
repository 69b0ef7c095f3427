#pragma once
// Conversion between the program's texts and UTF-8. Receiver pages and files are UTF-8 and reach the
// program as byte text (see ByteText.h); DecodeUTF8 turns such a byte text into the text it encodes,
// EncodeUTF8 turns a text into the byte text of its UTF-8 bytes (for requests and uploaded files).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace qhs::mdUTF8 {

// Code pages understood by the converters: the ANSI code page (Windows-1252) and UTF-8.
constexpr qint32 CP_SYSTEM_ANSI = -1;
constexpr qint32 CP_ACP = 0;
constexpr qint32 CP_UTF8 = 65001;

// The text that `bytes` encode in `codePage`; the input ends at its first NUL byte. Invalid UTF-8
// becomes U+FFFD. An unknown code page raises RunTimeError. `flags` is accepted and not changed.
QString ConvertToUnicode(const QByteArray &bytes, qint32 codePage, qint32 &flags);
// The bytes that encode `text` in `codePage`; the input ends at its first NUL character.
QByteArray ConvertFromUnicode(const QString &text, qint32 codePage, qint32 &flags);

// A byte text holding UTF-8 -> the text ("Ã¤" -> "ä"); empty stays empty.
QString DecodeUTF8(const QString &byteText);
// A text -> the byte text of its UTF-8 encoding ("ä" -> "Ã¤"), one character per byte.
QString EncodeUTF8(const QString &text);

} // namespace qhs::mdUTF8
