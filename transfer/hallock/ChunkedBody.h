#pragma once
// Decodes an HTTP/1.1 chunked body piece by piece.
#include <QByteArray>

namespace qhs::hallock {

class ChunkedBody
{
public:
    // Feeds the next piece of the raw body; returns the data it holds. Sets failed() on a
    // malformed size line.
    QByteArray feed(const QByteArray &piece);
    // True once the last (empty) chunk has been read.
    bool complete() const { return m_state == State::Done; }
    bool failed() const { return m_state == State::Failed; }

private:
    enum class State { Size, Data, DataEnd, Trailer, Done, Failed };
    State m_state = State::Size;
    QByteArray m_line;
    qint64 m_left = 0;
};

} // namespace qhs::hallock
