// Live TV without a widget: player options, radio visualisation, the stream address.
#include "tv/LiveTVStream.h"

#include <gtest/gtest.h>

namespace LiveTVStream = qhs::LiveTVStream;
using Address = qhs::LiveTVStream::StreamAddress;

namespace {

// The expectations trace how TVOptions(count, chosen) builds its list. ":audio-track=N" is added
// only when the first argument is 2 or more, so (1, 0) and (0, -1) leave the track to the player.
// The demultiplexer option always comes first and the deinterlace pair always comes last. Radio
// gets the demultiplexer option alone.
TEST(LiveTVStreamTest, TheAudioTrackIsNamedOnlyWhenThereIsAChoice)
{
    const QStringList demux{":demux=ts"};
    const QStringList common{":vout-filter=deinterlace", ":deinterlace-mode=bob"};
    EXPECT_EQ(LiveTVStream::RadioOptions(), demux);
    EXPECT_EQ(LiveTVStream::TVOptions(0, -1), demux + common);
    EXPECT_EQ(LiveTVStream::TVOptions(1, 0), demux + common);
    EXPECT_EQ(LiveTVStream::TVOptions(2, 1), demux + QStringList{":audio-track=1"} + common);
    EXPECT_EQ(LiveTVStream::TVOptions(3, 0), demux + QStringList{":audio-track=0"} + common);
}

// Only settings 1 to 4 give variables. The values -1, 0 and 5 all give an empty list, so a setting
// outside the table plays radio without a visualisation.
TEST(LiveTVStreamTest, RadioVisualTable)
{
    using Vars = QList<std::pair<QString, QString>>;
    // Each case pairs a setting with the exact list of name and value pairs expected, in order.
    const struct
    {
        qint16 setting;
        Vars variables;
    } cases[] = {
        {-1, {}},
        {0, {}},
        {1, {{"conf::audio-visual", "visual"}, {"conf::effect-list", "spectrum"}}},
        {2, {{"conf::audio-visual", "visual"}, {"conf::effect-list", "spectrometer"}}},
        {3, {{"conf::audio-visual", "visual"}, {"conf::effect-list", "scope"}}},
        {4, {{"conf::audio-visual", "goom"}}},
        {5, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LiveTVStream::RadioVisualVariables(c.setting), c.variables) << c.setting;
}

// An all-f third field, whatever its case or length, asks for another request. A real id such as
// "00ff" does not, and neither does an empty answer.
TEST(LiveTVStreamTest, AServiceWithoutVideoIsAskedForOnceMore)
{
    EXPECT_TRUE(LiveTVStream::NeedsSecondRequest("http://10.0.0.2:31339/0,0064,ffffffff,0066"));
    EXPECT_TRUE(LiveTVStream::NeedsSecondRequest("http://10.0.0.2:31339/0,0064,FFFF"));
    EXPECT_FALSE(LiveTVStream::NeedsSecondRequest("http://10.0.0.2:31339/0,0064,00ff,0066"));
    EXPECT_FALSE(LiveTVStream::NeedsSecondRequest(""));
}

TEST(LiveTVStreamTest, TheStreamIsPlayedAtTheProfilesHost)
{
    const struct
    {
        const char *answer;
        const char *profile;
        Address::Result result;
        // Empty whenever the result is not Play.
        const char *address;
    } cases[] = {
        {"http://192.168.1.20:31339/0,0064,00ff,0100", "dreambox.local", Address::Play,
         "http://dreambox.local:31339/0,0064,00ff,0100"},
        {"  http://192.168.1.20:31339/0,0064,00ff,0100\r\n", "127.0.0.1", Address::Play,
         "http://127.0.0.1:31339/0,0064,00ff,0100"},
        {"http://192.168.1.20:31339/0,1", "http://box.example:8080/", Address::Play,
         "http://box.example:31339/0,1"},
        {"HTTP://10.0.0.1/0,1", "[::1]", Address::Play, "http://[::1]/0,1"},
        {"http://[fe80::1]:31339/0,1", "box", Address::Play, "http://box:31339/0,1"},
        {"<html>Error 401: Unauthorized</html>", "box", Address::LoginRefused, ""},
        {"<html><body>Error 404: Not Found</body></html>", "box", Address::Unreadable, ""},
        {"garbage", "box", Address::Unreadable, ""},
        {"file:///etc/passwd", "box", Address::Unreadable, ""},
        {"http://a:1/0,1\nhttp://b:2/0,2", "box", Address::Unreadable, ""},
        {"http://a:1/0,1 --extraintf", "box", Address::Unreadable, ""},
        {"http://", "box", Address::Unreadable, ""},
        {"http://a:1/0,1", "", Address::Unreadable, ""},
        // What follows the host never names another host or a port out of range.
        {"http://10.0.0.5:80@other.host/stream", "box", Address::Unreadable, ""},
        {"http://user@10.0.0.5/stream", "box", Address::Unreadable, ""},
        {"http://10.0.0.5:80:81/0,1", "box", Address::Unreadable, ""},
        {"http://10.0.0.5:/0,1", "box", Address::Unreadable, ""},
        {"http://10.0.0.5:0/0,1", "box", Address::Unreadable, ""},
        {"http://10.0.0.5:65536/0,1", "box", Address::Unreadable, ""},
        {"http://10.0.0.5:+80/0,1", "box", Address::Unreadable, ""},
        {"http://10.0.0.5:80?x/0,1", "box", Address::Unreadable, ""},
        {"http://:80/0,1", "box", Address::Unreadable, ""},
        {"http://[fe80::1/0,1", "box", Address::Unreadable, ""},
        {"http://[fe80::1]x/0,1", "box", Address::Unreadable, ""},
        {"http://10.0.0.5:65535/0,1", "box", Address::Play, "http://box:65535/0,1"},
        {"http://10.0.0.5:0080/0,1", "box", Address::Play, "http://box:80/0,1"},
    };
    // Both the result and the address are checked per case, and each failure is tagged with its
    // answer.
    for (const auto &c : cases) {
        const Address read =
            LiveTVStream::ReadStreamAddress(QString::fromUtf8(c.answer), QString::fromUtf8(c.profile));
        EXPECT_EQ(read.result, c.result) << c.answer;
        EXPECT_EQ(read.address, QString::fromUtf8(c.address)) << c.answer;
    }
}

} // namespace
