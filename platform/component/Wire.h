#pragma once
// The framing of the component channel: every message is the magic "QHSC", a 32-bit big-endian
// payload length and the payload, a QDataStream of the message fields. Anything else on the channel
// is garbage and ends the connection.
#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <deque>

namespace qhs::component {

enum class MessageKind : quint8 {
    Create = 1, // client -> server: name = class id
    Created,    // server -> client: the object exists
    Call,       // client -> server: name = method, args
    CallError,  // server -> client: name = method, error = why it failed
    Event,      // server -> client: name = event, args
    Callback,   // server -> client: id = call id, target = automation object id, name = member, args
    Reply,      // client -> server: id = call id, args = {value}, error empty on success
    Release,    // client -> server: the object is released; the server process ends
};

struct Message
{
    MessageKind kind = MessageKind::Call;
    quint32 id = 0;
    quint32 target = 0;
    QString name;
    QVariantList args;
    QString error;
};

// Encodes one message as a frame. Throws ComponentError when an argument cannot be serialised.
QByteArray encodeFrame(const Message &message);

// Collects bytes from the channel and cuts them into messages.
class FrameReader
{
public:
    // Appends bytes and decodes every complete frame. Returns false (with error()) on garbage;
    // after that the reader stays broken.
    bool append(const QByteArray &bytes);
    bool hasMessage() const { return !m_messages.empty(); }
    Message take();
    std::deque<Message> &queue() { return m_messages; }
    // True while a frame has begun but not all of it has arrived.
    bool hasPartialFrame() const { return !m_buffer.isEmpty(); }
    QString error() const { return m_error; }

private:
    QByteArray m_buffer;
    std::deque<Message> m_messages;
    QString m_error;
};

// The largest message: a page of the receiver's largest answer (32 MB) as text takes twice its
// bytes. A message announcing more is refused before any of it is kept.
inline constexpr qint64 MaxFramePayload = 96 * 1024 * 1024;
// How the reader's error for such a message begins.
QString TooLargeFramePrefix();

} // namespace qhs::component
