/*
 * Keeps an ordered list of named values and turns it to and from the byte layout described in the
 * header. Contents writes each entry through appendLE, and setContents reads the entries back
 * through Reader. Reader and damaged() raise a damaged-contents error on any short read, unknown
 * type tag or leftover byte. toInt16 and toInt32 first pass through toNumber, which accepts either
 * integer type or a numeric text. They then pass through toRange, which rejects a value beyond the
 * target type. Lookups are linear and match the first entry of a name.
 */
#include "core/settings/PropertyBag.h"

#include "core/errors/RunTimeError.h"

#include <QtEndian>
#include <cmath>

namespace qhs {

namespace {

// These are the type tags written before each value; setContents refuses any other tag.
enum : quint8 { kTypeInt16 = 2, kTypeInt32 = 3, kTypeText = 8 };

// Writes the value's bytes least significant first, whatever the host order: qint16 5 appends 05
// 00.
template <class T>
void appendLE(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

[[noreturn]] void damaged(const char *what)
{
    throw RunTimeError(ErrBadFileFormat,
                       QStringLiteral("The property-bag contents are damaged: %1.").arg(QLatin1String(what)),
                       QStringLiteral("PropertyBag"));
}

// Reads values in order from a byte array that must outlive it, keeping only a position.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}
    template <class T>
    T take()
    {
        need(sizeof(T));
        T value = qFromLittleEndian<T>(m_bytes.constData() + m_pos);
        m_pos += sizeof(T);
        return value;
    }
    QString takeText(qsizetype length)
    {
        need(length);
        QString text = QString::fromUtf8(m_bytes.constData() + m_pos, length);
        m_pos += length;
        return text;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    void need(qsizetype count)
    {
        // Because m_pos never passes the size, the subtraction can't go negative, and a count
        // larger than what is left is refused; a negative count is refused too.
        if (count < 0 || m_bytes.size() - m_pos < count)
            damaged("it ends too early");
    }
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

double toNumber(const PropValue &value)
{
    if (const auto *i16 = std::get_if<qint16>(&value))
        return *i16;
    if (const auto *i32 = std::get_if<qint32>(&value))
        return *i32;
    // A value that is neither integer type is the text alternative, so std::get can't throw here.
    const QString text = std::get<QString>(value).trimmed();
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw RunTimeError(ErrTypeMismatch,
                           QStringLiteral("Type mismatch: \"%1\" is not a number.").arg(text));
    // "2.5" gives 2 and "3.5" gives 4; " 7 " is trimmed first and gives 7.
    return std::nearbyint(number); // the default rounding mode rounds half to even
}

template <class T>
T toRange(const PropValue &value)
{
    const double number = toNumber(value);
    // The bound check is on the rounded double, so "32767.4" gives 32767, while "32767.5" rounds
    // to 32768 and overflows qint16.
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max())
        throw RunTimeError(ErrOverflow, QStringLiteral("Overflow: %1 does not fit %2 bits.")
                                            .arg(PropertyBag::toText(value))
                                            .arg(sizeof(T) * 8));
    return static_cast<T>(number);
}

} // namespace

void PropertyBag::WriteProperty(const QString &name, const PropValue &value, const PropValue &defaultValue)
{
    // Any earlier entry of the name goes first, so a rewritten value moves to the end of the
    // order: with a, b stored, writing a gives b, a.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->name == name) {
            m_entries.erase(it);
            break;
        }
    }
    // Writing a value equal to its default therefore leaves the name absent. Here qint16 5 equals
    // the text "5", since both compare as text.
    if (toText(value) == toText(defaultValue))
        return;
    m_entries.push_back({name, value});
}

PropValue PropertyBag::ReadProperty(const QString &name, const PropValue &defaultValue) const
{
    // The first entry of the name wins, although contents loaded by setContents may hold several
    // entries of one name.
    for (const Entry &entry : m_entries)
        if (entry.name == name)
            return entry.value;
    return defaultValue;
}

bool PropertyBag::contains(const QString &name) const
{
    for (const Entry &entry : m_entries)
        if (entry.name == name)
            return true;
    return false;
}

QStringList PropertyBag::names() const
{
    QStringList names;
    for (const Entry &entry : m_entries)
        names << entry.name;
    return names;
}

void PropertyBag::CopyProperty(const PropertyBag &from, const QString &name)
{
    // Every entry of the name goes, even where `from` has none, which leaves the name absent.
    std::erase_if(m_entries, [&](const Entry &entry) { return entry.name == name; });
    for (const Entry &entry : from.m_entries)
        if (entry.name == name) {
            m_entries.push_back(entry);
            return;
        }
}

QByteArray PropertyBag::Contents() const
{
    QByteArray out;
    // Example: one entry "x" holding qint16 5 gives 01 00 00 00, 01 00, x, 02, 05 00, eleven bytes
    // in all.
    appendLE<quint32>(out, static_cast<quint32>(m_entries.size()));
    for (const Entry &entry : m_entries) {
        const QByteArray name = entry.name.toUtf8();
        appendLE<quint16>(out, static_cast<quint16>(name.size()));
        out.append(name);
        if (const auto *i16 = std::get_if<qint16>(&entry.value)) {
            out.append(char(kTypeInt16));
            appendLE<qint16>(out, *i16);
        } else if (const auto *i32 = std::get_if<qint32>(&entry.value)) {
            out.append(char(kTypeInt32));
            appendLE<qint32>(out, *i32);
        } else {
            const QByteArray text = std::get<QString>(entry.value).toUtf8();
            out.append(char(kTypeText));
            appendLE<quint32>(out, static_cast<quint32>(text.size()));
            out.append(text);
        }
    }
    return out;
}

void PropertyBag::setContents(const QByteArray &bytes)
{
    Reader reader(bytes);
    // Entries are gathered apart and assigned only at the end, so damaged contents throw and leave
    // the bag as it was.
    std::vector<Entry> entries;
    const quint32 count = reader.take<quint32>();
    for (quint32 i = 0; i < count; ++i) {
        Entry entry;
        entry.name = reader.takeText(reader.take<quint16>());
        switch (reader.take<quint8>()) {
        case kTypeInt16:
            entry.value = reader.take<qint16>();
            break;
        case kTypeInt32:
            entry.value = reader.take<qint32>();
            break;
        case kTypeText:
            entry.value = reader.takeText(static_cast<qsizetype>(reader.take<quint32>()));
            break;
        default:
            damaged("a value has an unknown type");
        }
        entries.push_back(std::move(entry));
    }
    // Bytes after the last counted entry count as damage; they are not ignored.
    if (!reader.atEnd())
        damaged("it holds more bytes than its values");
    m_entries = std::move(entries);
}

QString PropertyBag::toText(const PropValue &value)
{
    // Integers give their decimal form, which WriteProperty's default check and toRange's overflow
    // message both rely on.
    if (const auto *i16 = std::get_if<qint16>(&value))
        return QString::number(*i16);
    if (const auto *i32 = std::get_if<qint32>(&value))
        return QString::number(*i32);
    return std::get<QString>(value);
}

qint16 PropertyBag::toInt16(const PropValue &value)
{
    return toRange<qint16>(value);
}

qint32 PropertyBag::toInt32(const PropValue &value)
{
    return toRange<qint32>(value);
}

} // namespace qhs
