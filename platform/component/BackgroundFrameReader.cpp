#include "platform/component/BackgroundFrameReader.h"

#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <vector>

namespace qhs::component {

namespace {
// Chunks up to this size that start no large frame are decoded on the reader's own thread, which
// spares small messages the way through the worker.
constexpr qsizetype InlineBytes = 64 * 1024;
} // namespace

// What the reader and its worker share. One worker at a time decodes, so the frame reader needs no
// lock; the chunks waiting and the way back do.
struct BackgroundFrameReader::Shared
{
    QMutex mutex;
    BackgroundFrameReader *owner = nullptr; // null once the reader is gone
    std::vector<QByteArray> waiting;
    bool running = false; // a worker is decoding
    FrameReader reader;   // the worker's
};

BackgroundFrameReader::BackgroundFrameReader(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

BackgroundFrameReader::~BackgroundFrameReader()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
}

void BackgroundFrameReader::append(QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    const bool allBack = m_handedOver == 0;
    ++m_handedOver;
    QMutexLocker lock(&m_shared->mutex);
    if (allBack && !m_shared->running && !m_partial && bytes.size() <= InlineBytes) {
        // Nothing else to decode and no large frame begun: small messages are read at once, here.
        lock.unlock();
        FrameReader &reader = m_shared->reader;
        const bool ok = reader.append(bytes);
        std::deque<Message> messages;
        messages.swap(reader.queue());
        receive(std::move(messages), 1, reader.hasPartialFrame(), ok ? QString() : reader.error());
        return;
    }
    m_shared->waiting.push_back(std::move(bytes));
    if (m_shared->running)
        return;
    m_shared->running = true;
    QThreadPool::globalInstance()->start([shared = m_shared] { decode(shared); });
}

void BackgroundFrameReader::decode(const std::shared_ptr<Shared> &shared)
{
    for (;;) {
        std::vector<QByteArray> chunks;
        {
            QMutexLocker lock(&shared->mutex);
            if (shared->waiting.empty() || !shared->owner) {
                shared->running = false;
                return;
            }
            chunks.swap(shared->waiting);
        }
        FrameReader &reader = shared->reader;
        bool ok = true;
        for (const QByteArray &chunk : chunks) {
            if (!reader.append(chunk)) {
                ok = false;
                break;
            }
        }
        std::deque<Message> messages;
        messages.swap(reader.queue());
        const QString error = ok ? QString() : reader.error();
        // Posted under the lock, so the reader cannot go away meanwhile; once it has, nothing is.
        QMutexLocker lock(&shared->mutex);
        BackgroundFrameReader *owner = shared->owner;
        if (!owner) {
            shared->running = false;
            return;
        }
        QMetaObject::invokeMethod(
            owner,
            [owner, messages = std::move(messages), chunks = int(chunks.size()),
             partial = reader.hasPartialFrame(),
             error]() mutable { owner->receive(std::move(messages), chunks, partial, error); },
            Qt::QueuedConnection);
    }
}

void BackgroundFrameReader::receive(std::deque<Message> messages, int chunks, bool partial,
                                    const QString &error)
{
    m_handedOver -= chunks;
    m_partial = partial;
    if (m_broken)
        return;
    for (Message &message : messages)
        m_messages.push_back(std::move(message));
    m_broken = !error.isEmpty();
    QPointer<BackgroundFrameReader> self(this); // a handler may end the channel and its reader
    emit Decoded();
    if (self && m_broken)
        emit Broken(error);
}

Message BackgroundFrameReader::take()
{
    Message message = std::move(m_messages.front());
    m_messages.pop_front();
    return message;
}

} // namespace qhs::component
