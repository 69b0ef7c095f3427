// Event information of a recording from its .eit file, on files made by the test writer.
#include "tests/plugin/EitWriter.h"
#include "tests/plugin/PluginFixture.h"

#include <random>

namespace {

using namespace eitwriter;

// The answer for any file that cannot be opened or decoded: the XML header and an empty VideoInfo
// element.
const std::string fallback = header + "<VideoInfo></VideoInfo>";

// Expected document for one decoded event. "n/a" stands in any text the file does not give, and
// ac3 and format appear as decimal numbers.
std::string doc(const std::string &title, const std::string &longText, const std::string &length, int ac3,
                int format)
{
    return header + "<VideoInfo>\n<event>\n<short_description>" + title +
           "</short_description>\n<long_description>" + longText + "</long_description>\n<movie_length>" +
           length + "</movie_length>\n<ac3>" + std::to_string(ac3) + "</ac3>\n<format>" +
           std::to_string(format) + "</format>\n</event>\n</VideoInfo>";
}

class VideoInfo : public PluginFixture
{
protected:
    // Each call overwrites the same rec.eit, so no case sees another case's file. Only the eit
    // option names the file; ref is a fixed service reference.
    std::string infoOf(const std::string &eitBytes)
    {
        writeFile("/hdd/movie/rec.eit", eitBytes);
        return run("getVideoInfo?ref=1:0:1:6d66:437:1:c00000:0:0:0:&eit=/hdd/movie/rec.eit");
    }
};

struct EitCase
{
    const char *what;
    std::string file;
    std::string expected;
};

TEST_F(VideoInfo, DecodesEventFiles)
{
    // Preferred language "deu": the "preferred language" case must pick the German short event,
    // even though the English one comes first.
    dataSet("configtext\t/extras/epglanguage\tdeu\n");
    // A duration of 1:29:59 gives "89 min": 60 + 29 minutes, and the seconds are dropped. In the
    // same way 0:00:59 gives "0 min" and 12:00:30 gives "720 min".
    const std::string full = record(
        1, 29, 59, shortEvent("Tatort") + extendedEvent("Ein Fall") + component(1, 3) + component(2, 5));
    std::string filler; // 16 unknown descriptors of 255 bytes: past the first 4096 bytes of the file
    // If each descriptor is a tag byte, a length byte and 255 bytes of body, that is 16 × 257 =
    // 4112 bytes. The AC-3 component placed after them then lies past byte 4096, and the expected
    // ac3 of 0 shows it is not read.
    for (int i = 0; i < 16; ++i)
        filler += descriptor(0x80, std::string(255, 'f'));
    // Components: (1, 2) or (1, 3) give format 1, and (2, 5) gives ac3 1; (1, 1), (2, 3) and the
    // swapped pairs give neither. A record with no descriptors (12 bytes) is the fallback, while
    // one more byte already yields a document.
    const EitCase cases[] = {
        {"all descriptors", full, doc("Tatort", "Ein Fall", "89 min", 1, 1)},
        {"under a minute", record(0, 0, 59, shortEvent("Kurz")), doc("Kurz", "n/a", "0 min", 0, 0)},
        {"long programme", record(12, 0, 30, shortEvent("Marathon")),
         doc("Marathon", "n/a", "720 min", 0, 0)},
        {"16:9 type 2", record(0, 1, 0, component(1, 2)), doc("n/a", "n/a", "1 min", 0, 1)},
        {"4:3 video, stereo audio", record(0, 1, 0, component(1, 1) + component(2, 3)),
         doc("n/a", "n/a", "1 min", 0, 0)},
        {"AC-3 only", record(0, 1, 0, component(2, 5)), doc("n/a", "n/a", "1 min", 1, 0)},
        {"component fields not swapped", record(0, 1, 0, component(5, 2) + component(3, 1)),
         doc("n/a", "n/a", "1 min", 0, 0)},
        {"escaped title and text",
         record(0, 2, 0, shortEvent("Tom & Jerry <1>") + extendedEvent("\"Ja\" 's")),
         doc("Tom &amp; Jerry &lt;1&gt;", "&quot;Ja&quot; &apos;s", "2 min", 0, 0)},
        {"extended text in pieces",
         record(0, 2, 0,
                shortEvent("T") + extendedEvent("Teil eins, ", 0, 1) + extendedEvent("Teil zwei", 1, 1)),
         doc("T", "Teil eins, Teil zwei", "2 min", 0, 0)},
        {"long text without title", record(0, 2, 0, extendedEvent("Nur lang")),
         doc("n/a", "Nur lang", "2 min", 0, 0)},
        {"Latin-1 text becomes UTF-8", record(0, 2, 0, shortEvent("Caf\xe9")),
         doc("Caf\xc3\xa9", "n/a", "2 min", 0, 0)},
        {"UTF-8 table passes bytes", record(0, 2, 0, shortEvent("\x15M\xc3\xbcnchen")),
         doc("M\xc3\xbcnchen", "n/a", "2 min", 0, 0)},
        {"table byte is dropped", record(0, 2, 0, shortEvent("\x05Istanbul")),
         doc("Istanbul", "n/a", "2 min", 0, 0)},
        {"preferred language",
         record(0, 2, 0, shortEvent("Crime", "", "eng") + shortEvent("Krimi", "", "deu")),
         doc("Krimi", "n/a", "2 min", 0, 0)},
        {"12 bytes", record(1, 0, 0, ""), fallback},
        {"13 bytes", record(1, 0, 0, "\x4d"), doc("n/a", "n/a", "60 min", 0, 0)},
        {"empty file", "", fallback},
        {"cut inside the fixed part", full.substr(0, 7), fallback},
        {"cut inside the long text", full.substr(0, full.size() - 20), doc("Tatort", "n/a", "89 min", 0, 0)},
        {"loop length past the data", record(0, 45, 0, shortEvent("Rest") + component(2, 5), 0xFFF),
         doc("Rest", "n/a", "45 min", 1, 0)},
        {"loop length shorter than the data", record(0, 45, 0, shortEvent("Vorn") + component(2, 5), 11),
         doc("Vorn", "n/a", "45 min", 0, 0)},
        {"short event lengths past its end",
         record(0, 5, 0, descriptor(0x4D, std::string("deu\x40Name\x00", 9))),
         doc("n/a", "n/a", "5 min", 0, 0)},
        {"only the first 4096 bytes", record(0, 3, 0, component(1, 3) + filler + component(2, 5)),
         doc("n/a", "n/a", "3 min", 0, 1)},
        {"garbage", std::string(200, '\xab'), fallback},
        {"text file", "This is not an event record, just some text.\n", fallback},
        {"duration not BCD", std::string("\x12\x34\xc2\x6b\x20\x15\x00\x01\x9a\x00\x80\x00\x4d\x00", 14),
         fallback},
    };
    for (const EitCase &c : cases)
        EXPECT_EQ(infoOf(c.file), c.expected) << c.what;
}

TEST_F(VideoInfo, FileThatCannotBeReadGivesFallback)
{
    // An empty eit option, no options at all, a missing file and a folder each give the fallback.
    const std::string cases[] = {
        "getVideoInfo?ref=x&eit=",
        "getVideoInfo",
        "getVideoInfo?ref=x&eit=/hdd/movie/missing.eit",
        "getVideoInfo?ref=x&eit=/hdd/movie",
    };
    // A readable event file sits in the same folder, so the missing-file and folder cases cannot
    // be met by some other file there.
    writeFile("/hdd/movie/other.eit", record(0, 1, 0, shortEvent("x")));
    for (const std::string &line : cases)
        EXPECT_EQ(run(line), fallback) << line;
}

TEST_F(VideoInfo, PathIsPercentDecoded)
{
    // The name holds a space and "&". The request encodes them as %20 and %26, so the "&" in the
    // path is not read as an option separator.
    writeFile("/hdd/movie/Mein Film & mehr.eit", record(0, 1, 0, shortEvent("Film")));
    EXPECT_EQ(run("getVideoInfo?ref=R&eit=/hdd/movie/Mein%20Film%20%26%20mehr.eit"),
              doc("Film", "n/a", "1 min", 0, 0));
}

TEST_F(VideoInfo, RandomRecordsNeverCrash)
{
    // A fixed seed gives the same 300 records on every run, so a failure repeats.
    std::mt19937 random(20050101);
    for (int i = 0; i < 300; ++i) {
        // Between 0 and 599 random descriptor bytes.
        std::string descriptors(random() % 600, '\0');
        for (char &c : descriptors)
            c = static_cast<char>(random() % 256);
        // Often a known tag with a random length, so the descriptor decoders get garbage too.
        for (std::size_t at = 0; at + 1 < descriptors.size();
             at += 2 + static_cast<unsigned char>(descriptors[at + 1]))
            descriptors[at] = "\x4d\x4e\x50\x4a"[random() % 4];
        // The loop length is random from 0 to 0xFFF, unrelated to the real length of the
        // descriptors.
        const std::string file = record(1, 0, 0, descriptors, static_cast<int>(random() % 0x1000));
        // The file is cut at a random length from 0 up to and including its full size.
        const std::string result = infoOf(file.substr(0, random() % (file.size() + 1)));
        // Only the fallback, or a document that begins with an event, is accepted. rfind(…, 0) ==
        // 0 is a starts-with test.
        EXPECT_TRUE(result == fallback || result.rfind(header + "<VideoInfo>\n<event>\n", 0) == 0) << result;
    }
}

} // namespace
