/*
 * Converts between bytes and QString one UTF-16 unit per byte: bytes 0x80..0x9F go through
 * kHighControls, any other byte becomes the character of the same value, and ToBytes reverses
 * this, writing '?' where no byte matches.
 */
#include "core/helpers/ByteText.h"

#include <array>

namespace qhs::ByteText {

namespace {

// Bytes 0x80..0x9F; the undefined ones keep their own value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QChar CharFromByte(unsigned char byte)
{
    // The table index is the byte minus 0x80, so byte 0x85 reads entry 5.
    if (byte >= 0x80 && byte <= 0x9F) {
        return QChar(kHighControls[byte - 0x80]);
    }
    return QChar(char16_t(byte));
}

int ByteFromChar(QChar ch)
{
    const char16_t u = ch.unicode();
    // Characters from 0xA0 to 0xFF are their own byte as well, since CharFromByte maps those bytes
    // unchanged.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        return u;
    }
    // A linear search of the 32 entries; the index found plus 0x80 is the byte.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == u) {
            return int(0x80 + i);
        }
    }
    return -1;
}

QString FromBytes(const char *data, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        out[i] = CharFromByte(static_cast<unsigned char>(data[i]));
    }
    return text;
}

QString FromBytes(const QByteArray &bytes)
{
    return FromBytes(bytes.constData(), bytes.size());
}

QByteArray ToBytes(const QString &byteText)
{
    QByteArray bytes(byteText.size(), Qt::Uninitialized);
    char *out = bytes.data();
    const QChar *in = byteText.constData();
    for (qsizetype i = 0; i < byteText.size(); ++i) {
        // Most of a page is ASCII: no lookup for it.
        if (in[i].unicode() < 0x80) {
            out[i] = static_cast<char>(in[i].unicode());
            continue;
        }
        const int b = ByteFromChar(in[i]);
        // A -1 becomes '?', so the output keeps exactly one byte per input unit.
        out[i] = static_cast<char>(b < 0 ? '?' : b);
    }
    return bytes;
}

} // namespace qhs::ByteText
