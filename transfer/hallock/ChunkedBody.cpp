/*
 * Decodes a chunked body as it arrives: feed runs each piece through a state machine (size line,
 * chunk data, the line ending a chunk, trailer lines) and returns only the data bytes. A line cut
 * between pieces waits in m_line, and the unread rest of a chunk is kept in m_left. Once Done or
 * Failed, further input is ignored.
 */
#include "transfer/hallock/ChunkedBody.h"

namespace qhs::hallock {

QByteArray ChunkedBody::feed(const QByteArray &piece)
{
    QByteArray out;
    qsizetype at = 0;
    while (at < piece.size() && m_state != State::Done && m_state != State::Failed) {
        if (m_state == State::Data) {
            // The take is bounded by both the rest of the chunk and the rest of the piece: with
            // m_left 10 and 4 bytes left, 4 are taken and the next piece goes on with 6.
            const qsizetype take = qMin<qint64>(m_left, piece.size() - at);
            out.append(piece.constData() + at, take);
            at += take;
            m_left -= take;
            if (m_left == 0)
                m_state = State::DataEnd;
            continue;
        }
        // Size, DataEnd and Trailer read whole lines.
        const qsizetype end = piece.indexOf('\n', at);
        if (end < 0) {
            m_line.append(piece.mid(at));
            // A line that grows past 4096 bytes without a newline fails, so a bad stream cannot
            // grow the buffer without bound.
            if (m_line.size() > 4096)
                m_state = State::Failed;
            break;
        }
        m_line.append(piece.constData() + at, end - at);
        at = end + 1;
        // Trimming drops the CR of CRLF.
        const QByteArray line = m_line.trimmed();
        m_line.clear();
        if (m_state == State::DataEnd) {
            m_state = line.isEmpty() ? State::Size : State::Failed;
        } else if (m_state == State::Size) {
            bool ok = false;
            // Chunk extensions after ';' are ignored: "1a;x=y" gives 26 bytes.
            const QByteArray digits =
                line.left(line.indexOf(';') < 0 ? line.size() : line.indexOf(';')).trimmed();
            m_left = digits.toLongLong(&ok, 16);
            if (!ok || m_left < 0)
                m_state = State::Failed;
            else
                m_state = m_left == 0 ? State::Trailer : State::Data;
        } else if (line.isEmpty()) { // the empty line after the trailer fields
            // After the zero-size chunk, trailer field lines are skipped until the empty line.
            m_state = State::Done;
        }
    }
    return out;
}

} // namespace qhs::hallock
