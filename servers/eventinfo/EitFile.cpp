#include "servers/eventinfo/EitFile.h"

#include "core/helpers/ByteText.h"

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

// A text that named the UTF-8 table is decoded from UTF-8 once its bytes are in: the part of
// `text` from `from` on holds them one character each.
void DecodeUtf8From(QString &text, qsizetype from)
{
    text = text.left(from) + QString::fromUtf8(ByteText::ToBytes(text.mid(from)));
}

void checkRange(const QByteArray &record, qsizetype mLength, const char *what)
{
    if (mLength > record.size())
        throw EitError(std::string("The ") + what + " descriptor runs past the end of the event record");
}

} // namespace

void GetCaption(const QByteArray &record, qsizetype mStart, qsizetype mLength, QString &text)
{
    const qsizetype start = text.size();
    bool utf8 = false;
    for (qsizetype i = mStart; i < mLength; ++i) {
        const unsigned char byte = at(record, i);
        if (byte == Utf8Table) {
            utf8 = true;
        } else if (byte <= 5) {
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
    if (utf8)
        DecodeUtf8From(text, start);
}

void GetDescription(const QByteArray &record, qsizetype mStart, qsizetype mLength, QString &text)
{
    const qsizetype start = text.size();
    bool utf8 = false;
    for (qsizetype i = mStart; i < mLength; ++i) {
        const unsigned char byte = at(record, i);
        if (byte == Utf8Table)
            utf8 = true;
        else if (byte <= 5)
            continue;
        // In UTF-8 0x8A is part of a character, not the table's line break.
        else if (byte == 10 || (byte == 0x8A && !utf8))
            text += LineBreak;
        else
            text += ByteText::CharFromByte(byte);
    }
    if (utf8)
        DecodeUtf8From(text, start);
}

void GetComponent(const QByteArray &record, qsizetype mStart, qsizetype mLength, QString &text)
{
    const qsizetype start = text.size();
    bool utf8 = false;
    for (qsizetype i = mStart; i < mLength; ++i) {
        const unsigned char byte = at(record, i);
        if (byte == Utf8Table)
            utf8 = true;
        else if (byte > 5)
            text += ByteText::CharFromByte(byte);
    }
    if (utf8)
        DecodeUtf8From(text, start);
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
