#pragma once
// A property bag: named values (a text, a 16-bit or a 32-bit integer each) that keep their type,
// serialised whole into bytes. user.dat, language.dat and profiles.dat each hold one bag.
//
// Contents layout (all integers little-endian):
//   u32 entry count, then per entry in the order first written:
//   u16 name length, name (UTF-8), u8 type (2 = 16-bit, 3 = 32-bit, 8 = text), value:
//   i16 | i32 | u32 length + text (UTF-8).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace qhs {

using PropValue = std::variant<QString, qint16, qint32>;

class PropertyBag
{
public:
    // Stores the value unless it equals the default (compared by their decimal/text form).
    void WriteProperty(const QString &name, const PropValue &value, const PropValue &defaultValue);
    PropValue ReadProperty(const QString &name, const PropValue &defaultValue) const;
    bool contains(const QString &name) const;
    // The names stored, in their order.
    QStringList names() const;
    // Stores `from`'s value of `name` as it is there, or none where it holds none.
    void CopyProperty(const PropertyBag &from, const QString &name);

    QByteArray Contents() const;
    // Replaces the values by the serialised ones; damaged contents raise an error.
    void setContents(const QByteArray &bytes);

    static QString toText(const PropValue &value);
    // The classic conversions: numbers and numeric texts (a fraction rounds half to even);
    // anything else is a type mismatch, a value outside the range an overflow.
    static qint16 toInt16(const PropValue &value);
    static qint32 toInt32(const PropValue &value);

private:
    struct Entry
    {
        QString name;
        PropValue value;
    };
    std::vector<Entry> m_entries;
};

} // namespace qhs
