/*
 * Turns messages into frames and back. encodeFrame writes the fields through a QDataStream fixed
 * at the Qt 6.0 format and puts the magic and length in front. FrameReader buffers incoming bytes,
 * checks each header, decodes every complete frame into its queue and keeps the undecoded tail for
 * the next append. Both sides must write the same fields in the same order with the same stream
 * version, or the reader reports a damaged message.
 */
#include "platform/component/Wire.h"

#include "platform/component/ComponentError.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace qhs::component {

namespace {
constexpr char Magic[4] = {'Q', 'H', 'S', 'C'};
constexpr int HeaderSize = 8;
// Valid kinds run from 1 to Release; the reader refuses 0 and anything above this.
constexpr quint8 HighestKind = static_cast<quint8>(MessageKind::Release);
} // namespace

QByteArray encodeFrame(const Message &message)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << static_cast<quint8>(message.kind) << message.id << message.target << message.name
            << message.args << message.error;
        if (out.status() != QDataStream::Ok)
            throw ComponentError(QStringLiteral("Cannot serialise the arguments of %1").arg(message.name));
    }
    QByteArray frame;
    frame.reserve(HeaderSize + payload.size());
    frame.append(Magic, 4);
    char length[4];
    // The length counts the payload only: a 20-byte payload gives a 28-byte frame whose length
    // field is 00 00 00 14.
    qToBigEndian(static_cast<quint32>(payload.size()), length);
    frame.append(length, 4);
    frame.append(payload);
    return frame;
}

QString TooLargeFramePrefix()
{
    return QStringLiteral("The component channel announced a message too large to take in: bytes ");
}

bool FrameReader::append(const QByteArray &bytes)
{
    if (!m_error.isEmpty())
        return false;
    m_buffer.append(bytes);
    qsizetype offset = 0;
    // offset marks the first byte not yet decoded. The magic can be judged once four bytes are
    // there, but the length needs the full eight-byte header.
    while (m_buffer.size() - offset >= 4) {
        if (memcmp(m_buffer.constData() + offset, Magic, 4) != 0) {
            m_error = QStringLiteral("The component channel carried data that is no message");
            return false;
        }
        if (m_buffer.size() - offset < HeaderSize)
            break;
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + offset + 4);
        // This is checked before waiting for the payload, so an oversized announcement fails
        // without its bytes being buffered.
        if (length > MaxFramePayload) {
            m_error = TooLargeFramePrefix() + QString::number(length);
            return false;
        }
        if (m_buffer.size() - offset - HeaderSize < qsizetype(length)) {
            // Room for the whole frame at once instead of growing with every chunk.
            m_buffer.reserve(offset + HeaderSize + qsizetype(length));
            break;
        }
        // Read in place: the payload is not copied.
        const QByteArray payload =
            QByteArray::fromRawData(m_buffer.constData() + offset + HeaderSize, qsizetype(length));
        // offset moves on before decoding. The payload still points into m_buffer, which stays
        // untouched until the remove after the loop.
        offset += HeaderSize + length;

        QDataStream in(payload);
        in.setVersion(QDataStream::Qt_6_0);
        quint8 kind = 0;
        Message message;
        in >> kind >> message.id >> message.target >> message.name >> message.args >> message.error;
        // Bytes left over after the last field count as damage too, as does a kind outside
        // 1..Release.
        if (in.status() != QDataStream::Ok || !in.atEnd() || kind == 0 || kind > HighestKind) {
            m_error = QStringLiteral("The component channel carried a damaged message");
            return false;
        }
        message.kind = static_cast<MessageKind>(kind);
        m_messages.push_back(std::move(message));
    }
    // Drops every decoded frame in one step, and a partial frame moves to the front for the next
    // append.
    m_buffer.remove(0, offset);
    // A partial magic that already differs is garbage too, so a short junk write fails at once.
    if (!m_buffer.isEmpty() &&
        memcmp(m_buffer.constData(), Magic, std::min<qsizetype>(4, m_buffer.size())) != 0) {
        m_error = QStringLiteral("The component channel carried data that is no message");
        return false;
    }
    return true;
}

Message FrameReader::take()
{
    // Precondition: hasMessage(). The queue must not be empty.
    Message message = std::move(m_messages.front());
    m_messages.pop_front();
    return message;
}

} // namespace qhs::component
