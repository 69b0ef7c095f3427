#pragma once
// Cuts the component channel's bytes into messages on a worker of the thread pool, so that a large
// message (a page of many megabytes) is never copied together and decoded on the thread that reads
// the channel. The messages come back on the reader's thread in the order their bytes came in.
#include "platform/component/Wire.h"

#include <QObject>
#include <deque>
#include <memory>

namespace qhs::component {

class BackgroundFrameReader : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundFrameReader(QObject *parent = nullptr);
    // Does not wait: bytes still being decoded are decoded to no one.
    ~BackgroundFrameReader() override;

    // Hands bytes of the channel over; Decoded (and Broken) follows once they are decoded, at once
    // for a small chunk while nothing else is being decoded.
    void append(QByteArray bytes);
    // True while bytes handed over have not come back decoded.
    bool decoding() const { return m_handedOver > 0; }
    // True when the bytes decoded so far end inside a frame.
    bool hasPartialFrame() const { return m_partial; }
    bool hasMessage() const { return !m_messages.empty(); }
    Message take();

signals:
    // Bytes came back decoded; their messages, if any, wait to be taken.
    void Decoded();
    // The channel carried garbage after the messages read before it; the reader stays broken.
    void Broken(const QString &error);

private:
    struct Shared;
    static void decode(const std::shared_ptr<Shared> &shared);
    void receive(std::deque<Message> messages, int chunks, bool partial, const QString &error);

    std::shared_ptr<Shared> m_shared;
    std::deque<Message> m_messages;
    int m_handedOver = 0; // chunks handed over and not come back
    bool m_partial = false;
    bool m_broken = false;
};

} // namespace qhs::component
