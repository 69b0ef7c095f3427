#pragma once
// Builds .eit event records for the tests: an EN 300 468 event with a duration and descriptors.
#include <QByteArray>

namespace testsupport {

class EitWriter
{
public:
    EitWriter &duration(unsigned char hours, unsigned char minutes)
    {
        m_hours = hours;
        m_minutes = minutes;
        return *this;
    }
    // Short event: language, name length, name, text length, text.
    EitWriter &shortEvent(const QByteArray &name, const QByteArray &text)
    {
        return shortEventRaw(name, char(text.size()), text);
    }
    EitWriter &shortEventRaw(const QByteArray &name, char textLengthByte, const QByteArray &text)
    {
        QByteArray body = "deu";
        body += char(name.size());
        body += name;
        body += textLengthByte;
        body += text;
        return descriptor(0x4D, body);
    }
    // Extended event without items: number, language, items length 0, text length, text.
    EitWriter &extendedEvent(const QByteArray &text)
    {
        QByteArray body;
        body += char(0x00);
        body += "deu";
        body += char(0x00);
        body += char(text.size());
        body += text;
        return descriptor(0x4E, body);
    }
    // Component: stream content, component type, component tag, language, text.
    EitWriter &component(const QByteArray &text)
    {
        QByteArray body;
        body += char(0x02);
        body += char(0x03);
        body += char(0x01);
        body += "deu";
        body += text;
        return descriptor(0x50, body);
    }
    EitWriter &descriptor(unsigned char tag, const QByteArray &body)
    {
        m_descriptors += char(tag);
        m_descriptors += char(body.size());
        m_descriptors += body;
        return *this;
    }
    // Raw bytes after the descriptors written so far (for cut or odd records).
    EitWriter &raw(const QByteArray &bytes)
    {
        m_descriptors += bytes;
        return *this;
    }

    QByteArray bytes() const
    {
        QByteArray record;
        record += QByteArray::fromHex("1234");       // event_id
        record += QByteArray::fromHex("E9A7203000"); // start_time
        record += char(m_hours);
        record += char(m_minutes);
        record += char(0x00); // seconds
        const int loop = int(m_descriptors.size());
        record += char(0x80 | ((loop >> 8) & 0x0F)); // running_status, free_CA_mode, loop length
        record += char(loop & 0xFF);
        record += m_descriptors;
        return record;
    }

private:
    unsigned char m_hours = 0x01;
    unsigned char m_minutes = 0x30;
    QByteArray m_descriptors;
};

} // namespace testsupport
