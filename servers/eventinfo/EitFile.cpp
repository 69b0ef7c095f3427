#include "servers/eventinfo/EitFile.h"

#include "core/helpers/ByteText.h"

#include <algorithm>

namespace qhs::kestrine {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// The longest record the decoder takes (the receiver writes far shorter ones).
constexpr qsizetype MaxRecordLength = 32767;

int bcd(unsigned char byte)
{
    const int high = byte >> 4, low = byte & 0x0F;
    if (high > 9 || low > 9)
        throw EitError("The duration of the event record is no BCD number");
    return high * 10 + low;
}

unsigned char at(const QByteArray &record, qsizetype index)
{
    return static_cast<unsigned char>(record[index]);
}

// The character-table byte of a text in UTF-8 (EN 300 468 annex A).
constexpr unsigned char Utf8Table = 0x15;

// How one decoder turns one byte of a text into `text`; utf8 tells whether the text named UTF-8.
using ByteRule = void (*)(unsigned char byte, bool utf8, QString &text);

// One text field from `from` up to `to`. Only its first byte can name a character table: the same
// value later in the field (or a length byte between fields) is a byte like any other. A field
// that named UTF-8 is decoded from UTF-8 once its bytes are in.
void DecodeField(const QByteArray &record, qsizetype from, qsizetype to, ByteRule rule, QString &text)
{
    if (from >= to)
        return;
    const bool utf8 = at(record, from) == Utf8Table;
    if (utf8)
        ++from;
    const qsizetype start = text.size();
    for (qsizetype i = from; i < to; ++i)
        rule(at(record, i), utf8, text);
    if (utf8)
        text = text.left(start) + QString::fromUtf8(ByteText::ToBytes(text.mid(start)));
}

void CaptionByte(unsigned char byte, bool, QString &text)
{
    if (byte <= 5) {
        if (!text.isEmpty())
            text += LineBreak;
    } else if (byte == 17) {
        // the character-table mark is dropped
    } else if (byte < 32 || byte == 255) {
        text += LineBreak;
    } else {
        text += ByteText::CharFromByte(byte);
    }
}

void DescriptionByte(unsigned char byte, bool utf8, QString &text)
{
    if (byte <= 5)
        return;
    // In UTF-8 0x8A is part of a character, not the table's line break.
    if (byte == 10 || (byte == 0x8A && !utf8))
        text += LineBreak;
    else
        text += ByteText::CharFromByte(byte);
}

void ComponentByte(unsigned char byte, bool, QString &text)
{
    if (byte > 5)
        text += ByteText::CharFromByte(byte);
}

void checkRange(const QByteArray &record, qsizetype mLength, const char *what)
{
    if (mLength > record.size())
        throw EitError(std::string("The ") + what + " descriptor runs past the end of the event record");
}

} // namespace

void GetCaption(const QByteArray &record, qsizetype mStart, qsizetype mLength, QString &text)
{
    // The event name's length byte stands just before it; the short text follows the name and its
    // own length byte. Without the name's length the bytes are one field.
    qsizetype nameEnd = mLength;
    if (mStart >= 1 && mStart <= record.size())
        nameEnd = std::min(mStart + qsizetype(at(record, mStart - 1)), mLength);
    DecodeField(record, mStart, nameEnd, CaptionByte, text);
    if (nameEnd >= mLength)
        return;
    CaptionByte(at(record, nameEnd), false, text);
    DecodeField(record, nameEnd + 1, mLength, CaptionByte, text);
}

void GetDescription(const QByteArray &record, qsizetype mStart, qsizetype mLength, QString &text)
{
    DecodeField(record, mStart, mLength, DescriptionByte, text);
}

void GetComponent(const QByteArray &record, qsizetype mStart, qsizetype mLength, QString &text)
{
    DecodeField(record, mStart, mLength, ComponentByte, text);
}

EitInfo ParseEitFile(const QByteArray &record, const QString &lengthCaption)
{
    EitInfo info;
    if (record.isEmpty())
        return info;
    if (record.size() > MaxRecordLength)
        throw EitError("The event record is too long");

    const qsizetype n = record.size();
    int minutes = 0;
    bool shortEventDone = false;
    qsizetype m = 0;
    while (m <= n - 2) {
        if (m == 7) {
            minutes = bcd(at(record, 7)) * 60;
        } else if (m == 8) {
            minutes += bcd(at(record, 8));
            info.sMovieDescription = lengthCaption + QString::number(minutes) + QStringLiteral(" min");
        }
        if (m < 11) {
            ++m;
            continue;
        }
        const unsigned char tag = at(record, m);
        const qsizetype length = at(record, m + 1);
        const qsizetype end = m + length + 2; // one past the descriptor's last byte
        if (tag == 0x4D && !shortEventDone && length != 0) {
            checkRange(record, end, "short event");
            GetCaption(record, m + 6, end, info.sMovieName);
            shortEventDone = true;
            m = end;
        } else if (tag == 0x4E && length != 0) {
            if (end > n)
                break; // a cut extended text is dropped; what was decoded stands
            GetDescription(record, m + 8, end, info.sMovieText);
            m = end;
        } else if (tag == 0x50 && length != 0) {
            checkRange(record, end, "component");
            GetComponent(record, m + 8, end, info.sComponents);
            info.sComponents += LineBreak;
            m = end;
        } else {
            ++m;
        }
    }

    info.bDolby = info.sComponents.contains(QLatin1String("dolby"), Qt::CaseInsensitive);
    info.bFormat = info.sComponents.contains(QLatin1String("16:9")) ||
                   info.sComponents.contains(QLatin1String("bildformat"), Qt::CaseInsensitive);
    return info;
}

} // namespace qhs::kestrine
