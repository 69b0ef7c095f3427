// The command protocol: which command a command file runs, what lands in the result file, and that
// text inside the options never chooses a command.
#include "plugin/Quillhaven.h"
#include "tests/plugin/EitWriter.h"
#include "tests/plugin/PluginFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Parent reference of the one entry SetUp adds; its only child is erste.
const std::string allTV = "1:15:fffffffe:12:ffffffff:0:0:0:0:0:";
// The only service in SetUp's data set: all five events, and every search result below, belong to
// it.
const std::string erste = "1:0:1:6d66:437:1:c00000:0:0:0:";

// Image info expected from the files SetUp writes. The creator in /.version already holds '&lt;',
// which is escaped once more rather than decoded, so the document shows '&amp;lt;'. The kernel
// text keeps its trailing newline.
const std::string imageDoc = "<ImageInfo>\n"
                             "<firmware>Release 3.0.0, 01.01.2005</firmware>\n"
                             "<creator>A &amp;lt; B</creator>\n"
                             "<model>DM7000</model>\n"
                             "<kernel>Linux version 2.6.9\n</kernel>\n"
                             "</ImageInfo>\n";

// Video info expected from the EIT record SetUp writes. The short and extended event texts fill
// the two descriptions, and the record arguments 1, 29, 59 come out as '89 min'. The two
// components give ac3 1 and format 1.
const std::string videoDoc = header +
                             "<VideoInfo>\n<event>\n<short_description>Tatort</short_description>\n"
                             "<long_description>Ein Fall</long_description>\n"
                             "<movie_length>89 min</movie_length>\n<ac3>1</ac3>\n<format>1</format>\n"
                             "</event>\n</VideoInfo>";
// What getVideoInfo gives when the eit path names no readable file: the element is written, but
// empty.
const std::string videoFallback = header + "<VideoInfo></VideoInfo>";
// Search result when no title matches: not a single service block.
const std::string emptySearch = header + "<EPGSearch>\n</EPGSearch>";

// Expected search result holding one matching event of erste. The longtext is empty because
// SetUp's events have no extended text, and the duration is the 1800 that SetUp gives every event.
std::string searchDoc(const std::string &title, int start)
{
    return header + "<EPGSearch>\n<service>\n<reference>" + erste +
           "</reference>\n<name>Das Erste</name>\n<event>\n<text>" + title +
           "</text>\n<longtext></longtext>\n<event_start>" + std::to_string(start) +
           "</event_start>\n<event_duration>1800</event_duration>\n</event>\n</service>\n</EPGSearch>";
}

// Channel info when nothing is running and this fixture writes no /proc/uptime. It has no header
// because the getTVAll case nests it in a composite document that carries the header once.
const std::string channelInfoEmpty =
    "<ChannelInfo>\n<now_time></now_time>\n<now_duration></now_duration>\n"
    "<now_text></now_text>\n<now_longtext></now_longtext>\n"
    "<next_time></next_time>\n<next_duration></next_duration>\n"
    "<next_text></next_text>\n<next_longtext></next_longtext>\n"
    "<curService></curService>\n<standby>0</standby>\n"
    "<uptime>0:00 h</uptime>\n<webiflock>1</webiflock>\n"
    "<diskgb></diskgb>\n<diskh></diskh>\n<dolby>0</dolby>\n<crypt>0</crypt>\n"
    "<format>0</format>\n<recording>0</recording>\n"
    "<SubChannels>\n</SubChannels>\n"
    "<MPlayer>:31339/ffffffff,ffffffff</MPlayer>\n</ChannelInfo>\n";

// Each event title in the data set backs one search case: one names a command keyword, and the
// others hold a blank, '&', '%' or '+'. Distinct start times let the expected document show which
// event matched.
class PluginCommand : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        dataSet("model\tDM7000\n"
                "service\t" +
                erste +
                "\tDas Erste\n"
                "entry\t" +
                allTV + "\t" + erste +
                "\n"
                "event\t" +
                erste +
                "\tstart=1000\tduration=1800\tname=getVideoInfo special\n"
                "event\t" +
                erste +
                "\tstart=3000\tduration=1800\tname=Late news\n"
                "event\t" +
                erste +
                "\tstart=5000\tduration=1800\tname=A&B show\n"
                "event\t" +
                erste +
                "\tstart=7000\tduration=1800\tname=100% Sport\n"
                "event\t" +
                erste + "\tstart=9000\tduration=1800\tname=C++ Kurs\n");
        // The creator already holds an entity, so the expected imageDoc shows it escaped a second
        // time.
        writeFile("/.version", "creator=A &lt; B\nversion=1300200501011200\n");
        writeFile("/proc/version", "Linux version 2.6.9\n");
        using namespace eitwriter;
        // The same EIT record goes to three paths: a plain one, one whose name ends in a carriage
        // return, and one whose name holds a command keyword. Each of them backs a case below.
        const std::string eit = record(
            1, 29, 59, shortEvent("Tatort") + extendedEvent("Ein Fall") + component(1, 3) + component(2, 5));
        for (const char *name : {"/hdd/movie/a.eit", "/hdd/movie/b.eit\r", "/hdd/movie/getEPGSearch.eit"})
            writeFile(name, eit);
    }
};

// what labels a failing case; expected is the exact result file, and an empty string means an
// empty result.
struct CommandCase
{
    const char *what;
    std::string commandFile;
    std::string expected;
};

TEST_F(PluginCommand, CommandFileGivesResultFile)
{
    // Only the first line of the command file is read. Its keyword must match exactly, from the
    // line start up to '?' or the line end. Options are '&'-separated key=value pairs: %XX is
    // decoded, while a lone '%' and '+' stay as they are. The '\r' of a CRLF line end stays in the
    // last value, so b.eit\r exists and a.eit\r does not. A keyword inside a value is plain text:
    // searching for getVideoInfo finds the event of that name.
    const CommandCase cases[] = {
        {"image info", "getImageInfo", header + imageDoc},
        {"image info takes no options", "getImageInfo?x", ""},
        {"empty command file", "", ""},
        {"empty first line", "\ngetImageInfo", ""},
        {"only the first line counts", "getImageInfo\ngetVideoInfo?eit=/hdd/movie/a.eit", header + imageDoc},
        {"video info, second line ignored",
         "getVideoInfo?ref=" + erste + "&eit=/hdd/movie/a.eit\ngetImageInfo", videoDoc},
        {"carriage return stays in the last value", "getVideoInfo?ref=R&eit=/hdd/movie/b.eit\r\n", videoDoc},
        {"carriage return is part of the path", "getVideoInfo?ref=R&eit=/hdd/movie/a.eit\r\n", videoFallback},
        {"unknown keyword", "getSomething?text=x", ""},
        {"keyword compared exactly", "GETIMAGEINFO", ""},
        {"keyword must start the line", "xgetVideoInfo?eit=/hdd/movie/a.eit", ""},
        {"keyword must end at the question mark", "getVideoInfoX?eit=/hdd/movie/a.eit", ""},
        {"search text naming a command", "getEPGSearch?text=getVideoInfo",
         searchDoc("getVideoInfo special", 1000)},
        {"recording path naming a command", "getVideoInfo?ref=&eit=/hdd/movie/getEPGSearch.eit", videoDoc},
        {"search text naming the image info", "getEPGSearch?text=getImageInfo", emptySearch},
        {"percent-decoded blank", "getEPGSearch?text=late%20NEWS", searchDoc("Late news", 3000)},
        {"percent-decoded ampersand", "getEPGSearch?text=a%26b", searchDoc("A&amp;B show", 5000)},
        {"percent-decoded percent", "getEPGSearch?text=100%25", searchDoc("100% Sport", 7000)},
        {"stray percent stays", "getEPGSearch?text=100%", searchDoc("100% Sport", 7000)},
        {"plus stays a plus", "getEPGSearch?text=c++", searchDoc("C++ Kurs", 9000)},
        {"composite", "getTVAll",
         header + "<getTVAll>\n" + imageDoc + channelInfoEmpty +
             "<ChannelList>\n</ChannelList>\n</getTVAll>"},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every mismatching case by its label.
    for (const CommandCase &c : cases)
        EXPECT_EQ(run(c.commandFile), c.expected) << c.what;
}

// Each line puts a shell separator, a shell command and the getTelnetExecute keyword where the
// protocol expects plain text. No file named pwned may appear afterwards. Both the fixture root
// and the working directory are checked, since a relative path would land in either, depending on
// where a shell ran.
TEST_F(PluginCommand, TextInsideOptionsNeverRunsTheShell)
{
    const std::string attacks[] = {
        "getEPGSearch?text=x;touch pwned;getTelnetExecute",
        "getVideoInfo?ref=R&eit=/hdd/movie/a;touch pwned;getTelnetExecute.eit",
        "getChannelList?path=getTelnetExecute;touch pwned",
        "getTVAll?ref=getTelnetExecute;touch pwned",
        "x getTelnetExecute?touch pwned",
    };
    for (const std::string &line : attacks) {
        run(line);
        EXPECT_FALSE(std::filesystem::exists(root / "pwned")) << line;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned")) << line;
    }
}

TEST_F(PluginCommand, MissingCommandFileGivesEmptyResult)
{
    // With no command file, plugin_exec must still return 0 and leave a regular, empty result
    // file, so this old content has to go entirely.
    writeFile("/tmp/quillhaven", "old result that is longer");
    EXPECT_EQ(plugin_exec(nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(hostPath("/tmp/quillhaven")));
    EXPECT_EQ(readFile("/tmp/quillhaven"), "");
}

TEST_F(PluginCommand, ResultFileReplacesTheOldOne)
{
    // 5000 bytes is longer than the image document, so any surviving tail of the old file would
    // show up after it.
    writeFile("/tmp/quillhaven", std::string(5000, 'x'));
    EXPECT_EQ(run("getImageInfo"), header + imageDoc);
}

// The result path is a symlink to a file outside /tmp. plugin_exec must not write through it: the
// target keeps its content and the link stays a link. The command file is still removed.
TEST_F(PluginCommand, ResultFileSymlinkIsNotFollowed)
{
    const auto victim = root / "victim";
    writeFile("/victim", "keep me");
    // std::filesystem::create_symlink takes the target first, then the link to create.
    std::filesystem::create_symlink(victim, hostPath("/tmp/quillhaven"));
    writeFile("/tmp/quillhavenConfig", "getImageInfo");
    EXPECT_EQ(plugin_exec(nullptr), 0);
    EXPECT_EQ(readFile("/victim"), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(hostPath("/tmp/quillhaven")));
    EXPECT_FALSE(std::filesystem::exists(hostPath("/tmp/quillhavenConfig")));
}

// '&' is escaped even where it already starts an entity, and the '&' of an inserted entity is not
// escaped again, so each input character is replaced exactly once.
TEST(XmlEscape, EscapesOnceInOrder)
{
    EXPECT_EQ(xmlEscape("a&b<c>d'e\"f"), "a&amp;b&lt;c&gt;d&apos;e&quot;f");
    EXPECT_EQ(xmlEscape("&lt;"), "&amp;lt;");
    EXPECT_EQ(xmlEscape(""), "");
}

// The table is read as rows of six. Indexes 0 and 6 hold the names TV and Radio, and 1 * 6 + 2
// picks column 2 of the Radio row. Index 5 equals allTV above.
TEST(ManagerZapTable, RowsAndColumns)
{
    EXPECT_EQ(ManagerZap[0], "TV");
    EXPECT_EQ(ManagerZap[6], "Radio");
    EXPECT_EQ(ManagerZap[1 * 6 + 2], "1:15:fffffffc:4:0:0:0:0:0:0:");
    EXPECT_EQ(ManagerZap[5], "1:15:fffffffe:12:ffffffff:0:0:0:0:0:");
    EXPECT_EQ(ManagerZap[11], "1:15:fffffffe:4:ffffffff:0:0:0:0:0:");
}

class ResultConnection : public PluginFixture
{
protected:
    // A listening loopback socket; its port.
    int listenOn(int &port)
    {
        // The zeroed address has port 0, so bind lets the kernel pick a free port; getsockname
        // then reads the chosen port back.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // A backlog of one is enough, since each test makes a single connection.
        EXPECT_EQ(::listen(fd, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        return fd;
    }
};

// None of these yields a socket: no settings file, an ip without a port, or a port without an ip.
// Sending on -1 returns 1, the failure value counted in ClosedPeerIsAFailureNotACrash.
TEST_F(ResultConnection, SettingsWithoutPortGiveNoSocket)
{
    EXPECT_EQ(ConnectQuillhaven(), -1);
    writeFile("/var/etc/quillhaven.conf", "ip=127.0.0.1\n");
    EXPECT_EQ(ConnectQuillhaven(), -1);
    writeFile("/var/etc/quillhaven.conf", "port=21\n");
    EXPECT_EQ(ConnectQuillhaven(), -1);
    EXPECT_EQ(SentoResultToQuillhaven(-1, "x"), 1);
}

TEST_F(ResultConnection, SendsTextUpToNul)
{
    int port = 0;
    const int listener = listenOn(port);
    writeFile("/var/etc/quillhaven.conf", "ip=127.0.0.1\nport=" + std::to_string(port) + "\n");
    const int fd = ConnectQuillhaven();
    ASSERT_GE(fd, 0);
    const int peer = ::accept(listener, nullptr, nullptr);
    // The seven-byte string holds a NUL at index 3, so only 'abc' may reach the peer.
    EXPECT_EQ(SentoResultToQuillhaven(fd, std::string("abc\0def", 7)), 0);
    ::shutdown(fd, SHUT_WR);
    std::string received;
    char buffer[64];
    for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(received, "abc");
    ::close(peer);
    ::close(fd);
    ::close(listener);
}

TEST_F(ResultConnection, ClosedPeerIsAFailureNotACrash)
{
    int port = 0;
    const int listener = listenOn(port);
    writeFile("/var/etc/quillhaven.conf", "ip=127.0.0.1\nport=" + std::to_string(port) + "\n");
    const int fd = ConnectQuillhaven();
    ASSERT_GE(fd, 0);
    ::close(::accept(listener, nullptr, nullptr));
    int failures = 0;
    // Up to 20 tries, 20 ms apart, give the reset time to arrive. The loop stops at the first
    // failure, so exactly one is expected.
    for (int i = 0; i < 20 && failures == 0; ++i) {
        failures += SentoResultToQuillhaven(fd, "result");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(failures, 1);
    ::close(fd);
    ::close(listener);
}

} // namespace
