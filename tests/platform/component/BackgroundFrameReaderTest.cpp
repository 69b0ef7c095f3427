// The component channel's reader that decodes off its owner's thread: messages whole and in order
// however the bytes are cut, large frames never decoded while the owner waits, garbage after the
// messages before it, and a reader that goes away while its worker decodes.
#include "platform/component/BackgroundFrameReader.h"
#include "platform/component/Wire.h"
#include "tests/support/WaitFor.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace qhs::component;
using testsupport::waitFor;

namespace {

// Builds an Event-kind message; with no `args` it carries none, as `event("d")` below does.
Message event(const QString &name, const QVariantList &args = {})
{
    Message message;
    message.kind = MessageKind::Event;
    message.name = name;
    message.args = args;
    return message;
}

// Lays each message's encoded frame after the one before, so the bytes read as the channel would
// carry several messages back to back; an empty list gives empty bytes.
QByteArray frames(const std::vector<Message> &messages)
{
    QByteArray bytes;
    for (const Message &message : messages)
        bytes += encodeFrame(message);
    return bytes;
}

// Hands `bytes` over in chunks of `chunk` bytes and collects what comes back.
struct Reading
{
    BackgroundFrameReader reader;
    std::vector<Message> messages;
    QStringList broken;
    Reading()
    {
        // One Decoded signal may stand for several messages, so the handler takes every waiting
        // one before returning.
        QObject::connect(&reader, &BackgroundFrameReader::Decoded, [this] {
            while (reader.hasMessage())
                messages.push_back(reader.take());
        });
        QObject::connect(&reader, &BackgroundFrameReader::Broken,
                         [this](const QString &error) { broken << error; });
    }
    // Cuts `bytes` in order and feeds each piece separately: 10 bytes with `chunk` 4 go as
    // mid(0,4), mid(4,4), mid(8,4), the last holding only 2; a chunk at least as large as the
    // bytes hands them over in one call.
    void append(const QByteArray &bytes, qsizetype chunk)
    {
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            reader.append(bytes.mid(at, chunk));
    }
    QStringList names() const
    {
        QStringList list;
        for (const Message &message : messages)
            list << message.name;
        return list;
    }
};

} // namespace

TEST(BackgroundFrameReader, MessagesComeBackWholeAndInOrderHoweverTheBytesAreCut)
{
    const QString large(3 * 1024 * 1024, QChar('x'));
    const std::vector<Message> sent = {event("a", {1}),
                                       event("Large", {large}),
                                       event("b", {2}),
                                       event("c", {QStringLiteral("ü")}),
                                       event("Large", {large + 'y'}),
                                       event("d")};
    const QByteArray bytes = frames(sent);
    // 1 << 30 hands everything over at once; the other sizes cut frames at different offsets,
    // inside headers and inside the 3 Mi-character payloads alike.
    for (const qsizetype chunk :
         {qsizetype(1) << 30, qsizetype(64 * 1024), qsizetype(70000), qsizetype(4099)}) {
        SCOPED_TRACE(chunk);
        Reading reading;
        reading.append(bytes, chunk);
        // The generous timeout leaves room for the large frames to be decoded on the worker.
        ASSERT_TRUE(waitFor([&] { return reading.messages.size() == sent.size(); }, 60000));
        EXPECT_EQ(reading.names(), QStringList({"a", "Large", "b", "c", "Large", "d"}));
        for (std::size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(reading.messages[i].args, sent[i].args) << i;
        // Once every message is back, the reader is idle and keeps no leftover bytes.
        EXPECT_FALSE(reading.reader.decoding());
        EXPECT_FALSE(reading.reader.hasPartialFrame());
        EXPECT_TRUE(reading.broken.isEmpty());
    }
}

TEST(BackgroundFrameReader, ALargeFrameIsNotDecodedWhileTheOwnerWaits)
{
    Reading reading;
    reading.reader.append(frames({event("Large", {QString(8 * 1024 * 1024, QChar('x'))})}));
    // Handed over and back at once: the owner's thread did not decode it.
    EXPECT_TRUE(reading.messages.empty());
    EXPECT_TRUE(reading.reader.decoding());
    ASSERT_TRUE(waitFor([&] { return !reading.messages.empty(); }, 60000));
    EXPECT_EQ(reading.messages[0].args.value(0).toString().size(), 8 * 1024 * 1024);
}

TEST(BackgroundFrameReader, AFrameCutShortWaitsForItsRest)
{
    const QByteArray bytes = frames({event("a"), event("Large", {QString(200000, QChar('x'))})});
    Reading reading;
    // Withholding the last 10 bytes leaves "a" whole but the large frame incomplete.
    reading.reader.append(bytes.left(bytes.size() - 10));
    ASSERT_TRUE(waitFor([&] { return !reading.reader.decoding(); }, 30000));
    EXPECT_EQ(reading.names(), QStringList({"a"}));
    EXPECT_TRUE(reading.reader.hasPartialFrame());
    // The missing tail completes the waiting frame, so the second message follows.
    reading.reader.append(bytes.right(10));
    ASSERT_TRUE(waitFor([&] { return reading.messages.size() == 2; }, 30000));
    EXPECT_FALSE(reading.reader.hasPartialFrame());
}

TEST(BackgroundFrameReader, GarbageBreaksTheReaderAfterTheMessagesBeforeIt)
{
    for (const qsizetype chunk : {qsizetype(1) << 30, qsizetype(64 * 1024), qsizetype(5)}) {
        SCOPED_TRACE(chunk);
        Reading reading;
        // The text sits between whole frames; chunk 5 also splits it, so the error must be found
        // across pieces, and "after" must never come back.
        reading.append(frames({event("a"), event("Large", {QString(100000, QChar('x'))})}) +
                           "Segmentation fault\n" + frames({event("after")}),
                       chunk);
        ASSERT_TRUE(waitFor([&] { return !reading.broken.isEmpty(); }, 30000));
        // Not asserted: it only lets the worker finish before the names are checked.
        waitFor([&] { return !reading.reader.decoding(); }, 30000);
        EXPECT_EQ(reading.names(), QStringList({"a", "Large"}));
        EXPECT_EQ(reading.broken, QStringList({"The component channel carried data that is no message"}));
    }
}

TEST(BackgroundFrameReader, AReaderGoneWhileItsWorkerDecodesGetsNothingAndLeavesNothing)
{
    QObject receiver;
    bool decoded = false;
    {
        BackgroundFrameReader reader;
        // The connection's context is `receiver`, which outlives the reader, so a Decoded signal
        // sent after the reader went would still be delivered; the test shows none is.
        QObject::connect(&reader, &BackgroundFrameReader::Decoded, &receiver, [&] { decoded = true; });
        reader.append(frames({event("Large", {QString(16 * 1024 * 1024, QChar('x'))})}));
    }
    // Gives the worker time to finish decoding the 16 Mi characters it was handed.
    testsupport::settle(500);
    EXPECT_FALSE(decoded);
}

// A frame announcing more than the largest real message (a 32 MB page as text) is refused at its
// header, before any of it is kept, with a reason that says so.
TEST(FrameReaderLimit, AnOversizedFrameIsRefusedAtItsHeader)
{
    // One byte over the limit, and far over it.
    for (const quint32 length : {quint32(MaxFramePayload + 1), quint32(100 * 1024 * 1024)}) {
        // A frame header: the four bytes "QHSC" then the payload length as a 4-byte big-endian
        // number.
        QByteArray header("QHSC");
        char size[4];
        qToBigEndian(length, size);
        header.append(size, 4);
        FrameReader reader;
        // Only 4096 payload bytes follow, far fewer than announced, so the refusal can come from
        // the header alone.
        EXPECT_FALSE(reader.append(header + QByteArray(4096, 'x'))) << length;
        EXPECT_TRUE(reader.error().startsWith(TooLargeFramePrefix())) << qPrintable(reader.error());
    }
}
