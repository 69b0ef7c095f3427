// Reading the recordings list: both receiver documents in the firmware's form, sizes and counts,
// size texts, path helpers and the date rule.
#include "recordings/MovieList.h"
#include "core/helpers/ByteText.h"

#include <QDir>
#include <gtest/gtest.h>
#include <limits>

using namespace qhs::recordings;

namespace {

// Wraps a UTF-8 literal as byte text, so that expected values can be compared with names and
// references that the reader keeps in byte form (one character per byte).
QString bytes(const char *utf8)
{
    return qhs::ByteText::FromBytes(QByteArray(utf8));
}

// The service-reference prefix that comes before the path on the receiver. GetHDDPath strips it,
// as the path helper test below shows.
const char *const kRef = "1:0:1:0:0:0:0:0:0:0:";

// A services document line as the firmware writes it (the name is already escaped twice).
QString serviceLine(const QString &ref, const QString &escapedName)
{
    // Each service starts with a newline, so every service stands on a line of its own. The
    // line-by-line fallback in the reader depends on this when the document is not well-formed
    // XML.
    return QStringLiteral(
               "\n<service><reference>%1</reference><name>%2</name><provider></provider></service>")
        .arg(ref, escapedName);
}

QString servicesDocument(const QStringList &lines)
{
    // With an empty list this still gives the XML header and an empty movies element. The rowless
    // test depends on that.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movies>") + lines.join(QString()) +
           QStringLiteral("\n</movies>");
}

} // namespace

// Names come escaped twice and references once. So "Tom &amp;amp; Jerry" becomes "Tom & Jerry",
// and "a &amp;amp;lt; b" stops at "a &lt; b": exactly two rounds of unescaping, never a third.
TEST(ReadServices, FirmwareEscapingGivesTheNamesAndReferencesAsBytes)
{
    const QString ref = QLatin1String(kRef) + QStringLiteral("/hdd/movie/Tom &amp; Jerry.ts");
    // Each "\xC3\xBC" literal is split from the following "de" because a hex escape would
    // otherwise take in the hex digits d and e as well.
    const QString doc = servicesDocument({
        serviceLine(ref, QStringLiteral("Tom &amp;amp; Jerry")),
        serviceLine(QLatin1String(kRef) + QStringLiteral("/hdd/movie/M\xC3\xBC"
                                                         "de.ts"),
                    bytes("M\xC3\xBC"
                          "de Helden")),
        serviceLine(QLatin1String(kRef) + QStringLiteral("/hdd/movie/lt.ts"),
                    QStringLiteral("a &amp;amp;lt; b")),
    });
    const ServicesDocument read = ReadServices(doc);
    ASSERT_EQ(read.entries.size(), 3);
    EXPECT_EQ(read.entries[0].name, QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(read.entries[0].reference, QLatin1String(kRef) + QStringLiteral("/hdd/movie/Tom & Jerry.ts"));
    EXPECT_EQ(read.entries[1].name, QStringLiteral("M\u00FCde Helden"));
    // The reference stays byte text: the UTF-8 bytes of the file name, one character each.
    EXPECT_EQ(read.entries[1].reference, QLatin1String(kRef) + bytes("/hdd/movie/M\xC3\xBC"
                                                                     "de.ts"));
    // The name keeps its "&lt;" text, which proves the reader does not unescape a third time.
    EXPECT_EQ(read.entries[2].name, QStringLiteral("a &lt; b"));
    EXPECT_EQ(read.unreadable, 0);
}

// A raw "<" and quotes in a name make the document unreadable as XML. Rows are then read line by
// line, and the cut-off last line counts as one unreadable line instead of failing the whole
// document.
TEST(ReadServices, RawLessThanAndQuotesAreReadLineByLine)
{
    const QString doc = servicesDocument({
        serviceLine(QLatin1String(kRef) + QStringLiteral("/hdd/movie/a.ts"),
                    QStringLiteral("1 < 2 \"quoted\"")),
        serviceLine(QLatin1String(kRef) + QStringLiteral("/hdd/movie/b &amp; c.ts"),
                    QStringLiteral("B &amp;amp; C")),
        QStringLiteral("\n<service><reference>broken"),
    });
    const ServicesDocument read = ReadServices(doc);
    ASSERT_EQ(read.entries.size(), 2);
    EXPECT_EQ(read.entries[0].name, QStringLiteral("1 < 2 \"quoted\""));
    EXPECT_EQ(read.entries[1].name, QStringLiteral("B & C"));
    EXPECT_EQ(read.entries[1].reference, QLatin1String(kRef) + QStringLiteral("/hdd/movie/b & c.ts"));
    // Only the broken "<service><reference>broken" line counts; the two readable lines do not.
    EXPECT_EQ(read.unreadable, 1);
}

// An empty string and a document with no services both give no entries.
TEST(ReadServices, EmptyAndRowlessDocuments)
{
    EXPECT_TRUE(ReadServices(QString()).entries.isEmpty());
    EXPECT_TRUE(ReadServices(servicesDocument({})).entries.isEmpty());
    // A "service" without children makes no row; the reference must come before the name.
    const QString doc = QStringLiteral("<movies><service/><service><name>N</name><reference>R</reference>"
                                       "</service></movies>");
    const ServicesDocument read = ReadServices(doc);
    ASSERT_EQ(read.entries.size(), 1);
    // The second service gives a row, but its reference was given after the name, so the reference
    // stays empty.
    EXPECT_EQ(read.entries[0].reference, QString());
}

// Directory names are taken as written: a raw "&" is accepted and "&amp;" is not unescaped. The
// "." directory object is kept, so there are four entries. A size above 32 bits (5368709120) is
// read as a full 64-bit number.
TEST(ReadDirectory, NamesAreTakenUnescapedAndOddOnesReadByLine)
{
    const QString listing =
        bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<directory path=\"/hdd/movie\" dircount=\"2\" filecount=\"3\" linkcount=\"0\">\n"
              "\t<object type=\"directory\" name=\".\"/>\n"
              "\t<object type=\"file\" name=\"Tom & Jerry.ts\" size=\"100\"/>\n"
              "\t<object type=\"file\" name=\"a &amp; b.ts\" size=\"5368709120\"/>\n"
              "\t<object type=\"file\" name=\"M\xC3\xBC"
              "de.ts\" size=\"7\"/>\n"
              "</directory>");
    const QList<DirectoryEntry> entries = ReadDirectory(listing);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].kind, QStringLiteral("directory"));
    EXPECT_EQ(entries[1].name, QStringLiteral("Tom & Jerry.ts"));
    // "a &amp; b.ts" is kept unchanged.
    EXPECT_EQ(entries[2].name, QStringLiteral("a &amp; b.ts")); // a file really named so
    EXPECT_EQ(entries[2].size, Q_INT64_C(5368709120));
    EXPECT_EQ(entries[3].name, bytes("M\xC3\xBC"
                                     "de.ts"));

    // Unescaped quotes and "<" inside the name attribute break the XML. This listing is then read
    // line by line, and the name and size 42 are still found.
    const QString odd = QStringLiteral("<directory path=\"/hdd/movie\">\n"
                                       "\t<object type=\"file\" name=\"Say \"hi\" <now>.ts\" size=\"42\"/>\n"
                                       "\t<object type=\"file\" name=\"plain.ts\" size=\"8\"/>\n"
                                       "</directory>");
    const QList<DirectoryEntry> byLine = ReadDirectory(odd);
    ASSERT_EQ(byLine.size(), 2);
    EXPECT_EQ(byLine[0].name, QStringLiteral("Say \"hi\" <now>.ts"));
    EXPECT_EQ(byLine[0].size, 42);
    EXPECT_EQ(byLine[1].name, QStringLiteral("plain.ts"));
}

// The size and count of a recording, and each file's size in the order a download asks for them
// (none where a number is missing in between).
TEST(AddMovies, CountsTheFileAndItsNumberedSlicesOnly)
{
    const auto file = [](const char *name, qint64 size) {
        return DirectoryEntry{QStringLiteral("file"), QLatin1String(name), size};
    };
    // The decoys are not counted: "news.ts.003" differs in case, "News.ts.004" is a directory, and
    // ".indexmarks" and "News extra.ts" are not numbered slices.
    const QList<DirectoryEntry> dir = {
        file("News.ts.001", Q_INT64_C(4294967296)),
        file("News.ts", 1000),
        file("News.ts.002", 5),
        file("News.ts.indexmarks", 77),
        file("News.eit", 300),
        file("news.ts.003", 9),
        file("News extra.ts", 11),
        {QStringLiteral("directory"), QStringLiteral("News.ts.004"), 0},
        file("Other.ts", 13),
        file("Gap.ts", 1),
        file("Gap.ts.002", 2),
    };
    // Worked example for News: 1000 + 4294967296 + 5 = 4294968301 across 3 files. Gap has Gap.ts
    // and .002 but no .001, so it still counts 2 files with size 3, but PartSizes is empty. A
    // reference with no matching file, or with no path, gives "0" and 0.
    struct Case
    {
        const char *reference;
        const char *size;
        int count;
        const char *partSizes;
    } cases[] = {
        {"1:0:1:0:0:0:0:0:0:0:/hdd/movie/News.ts", "4294968301", 3, "1000 4294967296 5"},
        {"1:0:1:0:0:0:0:0:0:0:/hdd/movie/Other.ts", "13", 1, "13"},
        {"1:0:1:0:0:0:0:0:0:0:/hdd/movie/Gap.ts", "3", 2, ""},
        {"1:0:1:0:0:0:0:0:0:0:/hdd/movie/Gone.ts", "0", 0, ""},
        {"no path at all", "0", 0, ""},
    };
    // The directory is indexed once and reused for both PartSizes and ListedSizes.
    const DirectorySizes sizes = IndexDirectory(dir);
    for (const Case &c : cases) {
        // Count starts at -1, so the check proves addMovies also writes a count of 0.
        int count = -1;
        EXPECT_EQ(addMovies(QLatin1String(c.reference), dir, count), QLatin1String(c.size)) << c.reference;
        EXPECT_EQ(count, c.count) << c.reference;
        EXPECT_EQ(PartSizes(QLatin1String(c.reference), sizes), QLatin1String(c.partSizes)) << c.reference;
    }
    // What a download is given: the parts' sizes and the event file's, -1 where none is listed.
    EXPECT_EQ(ListedSizes(QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/News.ts"), sizes),
              QStringLiteral("1000 4294967296 5 e300"));
    // ListedSizes appends the event file's size after "e". News.eit gives "e300"; Other has no
    // .eit listed, so it gets "e-1".
    EXPECT_EQ(ListedSizes(QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/Other.ts"), sizes),
              QStringLiteral("13 e-1"));
    // As with PartSizes, a gap in the slice numbers gives nothing at all.
    EXPECT_EQ(ListedSizes(QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/Gap.ts"), sizes), QString());
}

// Sizes that sum past the largest number give no size at all rather than a wrapped one, and so does a
// size or a sum of 16 TiB and more, which no receiver's disk holds.
TEST(AddMovies, ATotalOutOfRangeIsUnreadable)
{
    const qint64 largest = std::numeric_limits<qint64>::max();
    // 2^44 bytes, which is 16 TiB. A single size or a sum at or above this gives no size.
    const qint64 disk = qint64(1) << 44;
    const QList<DirectoryEntry> dir = {
        {QStringLiteral("file"), QStringLiteral("Big.ts"), largest},
        {QStringLiteral("file"), QStringLiteral("Big.ts.001"), 1},
        {QStringLiteral("file"), QStringLiteral("Full.ts"), largest},
        {QStringLiteral("file"), QStringLiteral("Disk.ts"), disk},
        {QStringLiteral("file"), QStringLiteral("Most.ts"), disk - 2},
        {QStringLiteral("file"), QStringLiteral("Most.ts.001"), 1},
        {QStringLiteral("file"), QStringLiteral("Past.ts"), disk - 1},
        {QStringLiteral("file"), QStringLiteral("Past.ts.001"), 1},
    };
    // Big: largest + 1 overflows, so the result is empty. Full: largest alone is past the limit.
    // Disk: exactly 2^44 is already refused. Most: (2^44 - 2) + 1 = 2^44 - 1 is accepted. Past:
    // (2^44 - 1) + 1 = 2^44 is refused. The count still counts every file even when the size is
    // refused.
    const struct
    {
        const char *name;
        QString size;
        int count;
    } cases[] = {{"Big", QString(), 2},
                 {"Full", QString(), 1},
                 {"Disk", QString(), 1},
                 {"Most", QString::number(disk - 1), 2},
                 {"Past", QString(), 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int count = -1;
        EXPECT_EQ(addMovies(QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/%1.ts").arg(QLatin1String(c.name)),
                            dir, count),
                  c.size);
        EXPECT_EQ(count, c.count);
    }
}

// Units step by 1024 and always have two decimals. GB is the top unit: 1649267441664 = 1536 × 2^30
// gives "1,536.00 GB". 1023 stays in bytes but gets a group separator. An empty text gives an
// empty result.
TEST(FormatFileSize, UnitsAndLocaleSeparators)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case
    {
        const char *bytes;
        const char *english;
        const char *german;
    } cases[] = {
        {"", "", ""},
        {"0", "0.00 Bytes", "0,00 Bytes"},
        {"1023", "1,023.00 Bytes", "1.023,00 Bytes"},
        {"1024", "1.00 KB", "1,00 KB"},
        {"1048576", "1.00 MB", "1,00 MB"},
        {"1073741824", "1.00 GB", "1,00 GB"},
        {"5368709120", "5.00 GB", "5,00 GB"},
        {"1649267441664", "1,536.00 GB", "1.536,00 GB"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatFileSize(QLatin1String(c.bytes), english), QLatin1String(c.english)) << c.bytes;
        EXPECT_EQ(FormatFileSize(QLatin1String(c.bytes), german), QLatin1String(c.german)) << c.bytes;
    }
    // The qint64 overload gives the same text: 6442450944 = 6 × 2^30.
    EXPECT_EQ(FormatFileSize(Q_INT64_C(6442450944), english), QStringLiteral("6.00 GB"));
}

TEST(PathHelpers, ReferencesPathsAndFolders)
{
    EXPECT_EQ(GetHDDPath(QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/a.ts")),
              QStringLiteral("/hdd/movie/a.ts"));
    // Neither the earlier "/x:" nor the colon in the file name cuts the result short; it is the
    // whole path from "/hdd".
    EXPECT_EQ(GetHDDPath(QStringLiteral("1:0:1::/x:/hdd/movie/a:b.ts")), QStringLiteral("/hdd/movie/a:b.ts"));
    EXPECT_EQ(GetHDDPath(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(GetFilename(QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/a.ts")), QStringLiteral("a.ts"));
    EXPECT_EQ(GetFilename(QStringLiteral("a.ts")), QStringLiteral("a.ts"));
    // The folder keeps its trailing slash.
    EXPECT_EQ(Verzeichnisname(QStringLiteral("/home/u/Videos/a.ts")), QStringLiteral("/home/u/Videos/"));
    // A bare file name gives the current directory, without a trailing slash.
    EXPECT_EQ(Verzeichnisname(QStringLiteral("a.ts")), QDir::currentPath());
    EXPECT_EQ(EventFilePath(QStringLiteral("/hdd/movie/a.ts")), QStringLiteral("/hdd/movie/a.eit"));
}

TEST(RecordDateRule, SameMinuteFallsBackToTheRecordingFileThenToNa)
{
    // Dates arrive in UTC and are shown in the rule's time zone. The rule also remembers the
    // minute it last gave.
    RecordDateRule rule(QTimeZone("Europe/Berlin"));
    int recordingAsked = 0;
    // Builds a recording-file date source that counts how often it is asked, so the test can show
    // the fallback is asked for only when it is needed.
    const auto recording = [&](const char *date) {
        return [&recordingAsked, date] {
            ++recordingAsked;
            return QLatin1String(date);
        };
    };
    // Winter: UTC+1.
    RecordDate first = rule.Apply(QStringLiteral("20261213201500"), recording("x"));
    // 20:15 UTC in December is 21:15 in Berlin. The recording file was not asked.
    EXPECT_EQ(first.text, QStringLiteral("13.12.2026 21:15"));
    EXPECT_EQ(first.plain, QVariant(QStringLiteral("20261213201500")));
    EXPECT_EQ(recordingAsked, 0);
    // Two recordings in one minute: the second takes its recording file's date.
    RecordDate second = rule.Apply(QStringLiteral("20261213201559"), recording("20261213210000"));
    // 20:15:59 falls in the minute just given, so the recording file's 21:00 UTC is used, shown as
    // 22:00.
    EXPECT_EQ(second.text, QStringLiteral("13.12.2026 22:00"));
    EXPECT_EQ(recordingAsked, 1);
    // Same minute again on both files: n/a and 0.
    RecordDate third = rule.Apply(QStringLiteral("20261213210010"), recording("20261213210020"));
    // 21:00:10 and 21:00:20 both fall in the 21:00 minute last given, so the text is n/a and plain
    // is 0.
    EXPECT_EQ(third.text, QStringLiteral("n/a"));
    EXPECT_EQ(third.plain, QVariant(0));
    // A failed MDTM (empty) on both: n/a; on the event file only: the recording file's date.
    EXPECT_EQ(rule.Apply(QString(), recording("")).text, QStringLiteral("n/a"));
    // July is UTC+2, so 12:00 UTC shows as 14:00.
    EXPECT_EQ(rule.Apply(QString(), recording("20260701120000")).text, QStringLiteral("01.07.2026 14:00"));
    EXPECT_EQ(rule.Apply(QStringLiteral("garbage"), recording("")).text, QStringLiteral("n/a"));
}
