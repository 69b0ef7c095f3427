#pragma once
// Receiver text is byte text: one character per byte, read through the Windows-1252 code page
// (0x80 -> U+20AC, 0x86 -> U+2020, ...). This is the one conversion between receiver bytes and
// QString; nothing else in the suite converts receiver bytes.
//
// Every byte round-trips: the five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the control characters of the same value. Converting back, a character outside the
// code page becomes '?', as the platform's converter does with its default replacement character.
#include <QByteArray>
#include <QString>

namespace qhs::ByteText {

// The byte text of `bytes`: exactly one character per byte, NUL bytes included.
QString FromBytes(const QByteArray &bytes);
QString FromBytes(const char *data, qsizetype size);

// The bytes of `byteText`: exactly one byte per UTF-16 unit ('?' for characters the code page lacks).
QByteArray ToBytes(const QString &byteText);

// The character for one byte, and the byte for one character (-1 when the code page lacks it).
QChar CharFromByte(unsigned char byte);
int ByteFromChar(QChar ch);

} // namespace qhs::ByteText
