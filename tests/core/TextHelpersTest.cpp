// Byte text, UTF-8, UTC, folder and identifier helpers.
#include "core/errors/RunTimeError.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/DecimalCount.h"
#include "core/helpers/LocalClock.h"
#include "core/helpers/mdGUID.h"
#include "core/helpers/mdUTC.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/mdFolder.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace qhs;

// Builds a byte array holding every value from 0 to 255 once, converts it to text and back, and
// checks that nothing changes, so the byte-to-character mapping is one-to-one over the whole byte
// range.
TEST(ByteText, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(char(b));
    }
    const QString text = ByteText::FromBytes(all);
    // One character per byte: any size other than 256 means a byte was dropped or expanded, and
    // the comparison below would be meaningless, hence ASSERT rather than EXPECT.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ByteText::ToBytes(text), all);
}

TEST(ByteText, HighBytesFollowWindows1252)
{
    struct Case
    {
        unsigned char byte;
        char16_t ch;
    };
    // Each row pairs a byte with the code point it must read as; several rows in the 0x80 to 0x9F
    // block map a byte to the equal code point, and those must round-trip like the rest.
    const Case cases[] = {{0x80, 0x20AC}, {0x86, 0x2020}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x9F, 0x0178},
                          {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
                          {0xA0, 0x00A0}, {0xC2, 0x00C2}, {0xFF, 0x00FF}, {0x00, 0x0000}, {0x7F, 0x007F}};
    // Both directions are checked for each row, and the byte is streamed into the failure message
    // so a broken row can be found.
    for (const Case &c : cases) {
        EXPECT_EQ(ByteText::CharFromByte(c.byte).unicode(), c.ch) << int(c.byte);
        EXPECT_EQ(ByteText::ByteFromChar(QChar(c.ch)), int(c.byte)) << int(c.byte);
    }
    // The receiver's line-break mark: the bytes C2 86 read as U+00C2 U+2020.
    EXPECT_EQ(ByteText::FromBytes(QByteArray("\xC2\x86", 2)), QString(QChar(0xC2)) + QChar(0x2020));
}

TEST(ByteText, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(ByteText::ToBytes(QStringLiteral("a\u0100b\u20AC")), QByteArray("a?b\x80"));
    EXPECT_EQ(ByteText::ByteFromChar(QChar(0x0080)), -1); // U+0080 has no byte: 0x80 is the euro sign
}

// mdUTF8 works on byte-per-character strings: the encoded side holds one QChar per UTF-8 byte, so
// the two-byte form of U+00E4 is a two-character string.
TEST(mdUTF8, DecodeAndEncode)
{
    const QString ae = QString(QChar(0xE4));
    const QString aeBytes = QString(QChar(0xC3)) + QChar(0xA4);
    EXPECT_EQ(mdUTF8::DecodeUTF8(aeBytes), ae);
    EXPECT_EQ(mdUTF8::EncodeUTF8(ae), aeBytes);
    // Empty input yields empty output in both directions.
    EXPECT_EQ(mdUTF8::DecodeUTF8(QString()), QString());
    EXPECT_EQ(mdUTF8::EncodeUTF8(QString()), QString());
    // Pure ASCII encodes to itself with the same length, since each ASCII character is one UTF-8
    // byte.
    const QString abc = mdUTF8::EncodeUTF8(QStringLiteral("abc"));
    EXPECT_EQ(abc, QStringLiteral("abc"));
    EXPECT_EQ(abc.size(), 3);
    // Euro sign: E2 82 AC, whose middle byte is itself a Windows-1252 high byte.
    const QString euroBytes = mdUTF8::EncodeUTF8(QString(QChar(0x20AC)));
    // ToBytes turns the byte-per-character result into real bytes, confirming that the encoder's
    // characters line up with the code-page mapping for all three bytes.
    EXPECT_EQ(ByteText::ToBytes(euroBytes), QByteArray("\xE2\x82\xAC"));
    EXPECT_EQ(mdUTF8::DecodeUTF8(euroBytes), QString(QChar(0x20AC)));
    // A character beyond the basic plane survives both ways.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    EXPECT_EQ(mdUTF8::DecodeUTF8(mdUTF8::EncodeUTF8(clef)), clef);
}

TEST(mdUTF8, NulEndsTheConversion)
{
    // A NUL character stops conversion in both directions, so everything after it, here "cd", is
    // dropped rather than passed through.
    EXPECT_EQ(mdUTF8::DecodeUTF8(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")),
              QStringLiteral("ab"));
    EXPECT_EQ(mdUTF8::EncodeUTF8(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")),
              QStringLiteral("ab"));
}

TEST(mdUTF8, InvalidUtf8BecomesReplacementCharacter)
{
    // A lone 0xC3 lead byte followed by ASCII is malformed; the test only requires the surrounding
    // letters to survive and a U+FFFD to appear, not how many.
    const QString decoded = mdUTF8::DecodeUTF8(QStringLiteral("a") + QChar(0xC3) + QStringLiteral("b"));
    EXPECT_TRUE(decoded.startsWith(u'a'));
    EXPECT_TRUE(decoded.endsWith(u'b'));
    EXPECT_TRUE(decoded.contains(QChar(0xFFFD)));
}

TEST(mdUTF8, UnknownCodePageRaises)
{
    qint32 flags = 0;
    // Code page 437 is not accepted by either converter, and both directions report that by
    // throwing RunTimeError; flags starts at zero and is not inspected afterwards.
    EXPECT_THROW(mdUTF8::ConvertToUnicode("x", 437, flags), RunTimeError);
    EXPECT_THROW(mdUTF8::ConvertFromUnicode(QStringLiteral("x"), 437, flags), RunTimeError);
}

namespace {
// Builds a QDateTime with the UTC spec; the tests also use it for local wall-clock readings,
// because LocalToUTC goes by the date and time fields, as the summer case shows: 12:00 in Berlin
// gives 10:00 UTC.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
} // namespace

TEST(mdUTC, LocalToUtcInAZoneWithDaylightSaving)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    struct Case
    {
        const char *name;
        QDateTime local;
        QList<QDateTime> expected;
    };
    // Candidates come back as a list: one in normal time, two when the clocks go back and 02:30
    // occurs twice (00:30 and 01:30 UTC, earliest first), and none when the clocks go forward and
    // 02:30 never happens.
    const Case cases[] = {
        {"summer", at(2024, 7, 1, 12, 0), {at(2024, 7, 1, 10, 0)}},
        {"winter", at(2024, 1, 15, 12, 0, 30), {at(2024, 1, 15, 11, 0, 30)}},
        {"clocks go back", at(2024, 10, 27, 2, 30), {at(2024, 10, 27, 0, 30), at(2024, 10, 27, 1, 30)}},
        {"clocks go forward", at(2024, 3, 31, 2, 30), {}},
    };
    for (const Case &c : cases) {
        const QList<QDateTime> got = mdUTC::LocalToUTC(c.local, berlin);
        // ASSERT ends the test on a size mismatch, so the index loop below cannot read past either
        // list.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], c.expected[i]) << c.name;
            // Every candidate must carry the UTC spec as well as the right instant, since
            // QDateTime equality alone compares instants.
            EXPECT_EQ(got[i].timeSpec(), Qt::UTC) << c.name;
        }
    }
}

TEST(mdUTC, LocalToUtcWithoutDaylightSavingGivesOneCandidate)
{
    const QTimeZone tokyo("Asia/Tokyo");
    ASSERT_TRUE(tokyo.isValid());
    // Tokyo shifts nothing at these dates, so the March and October times that fall in a gap or
    // overlap in Berlin each give exactly one candidate, nine hours earlier; the third time checks
    // a moment just before midnight.
    for (const QDateTime &local :
         {at(2024, 3, 31, 2, 30), at(2024, 10, 27, 2, 30), at(2024, 7, 1, 23, 59, 59)}) {
        const QList<QDateTime> got = mdUTC::LocalToUTC(local, tokyo);
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0], local.addSecs(-9 * 3600));
    }
}

TEST(mdUTC, UtcToLocalAppliesTheRuleOfThatMoment)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime summer = mdUTC::UTCToLocal(at(2024, 7, 1, 10, 0), berlin);
    EXPECT_EQ(summer.date(), QDate(2024, 7, 1));
    EXPECT_EQ(summer.time(), QTime(12, 0));
    // 23:30:15 UTC on the last day of 2024 becomes 00:30:15 on the first day of 2025, so the date
    // must roll over with the time.
    const QDateTime winter = mdUTC::UTCToLocal(at(2024, 12, 31, 23, 30, 15), berlin);
    EXPECT_EQ(winter.date(), QDate(2025, 1, 1));
    EXPECT_EQ(winter.time(), QTime(0, 30, 15));
    // Milliseconds are ignored: dates are whole seconds.
    EXPECT_EQ(mdUTC::UTCToLocal(at(2024, 1, 1, 0, 0).addMSecs(999), berlin).time(), QTime(1, 0));
}

// Many moments converted through one clock read as each converted on its own: around both of a
// year's transitions, in any order, before 1970, and in a zone without transition data.
TEST(LocalClock, ReadsAsEachMomentConvertedOnItsOwn)
{
    // These are the two 2024 transition instants in UTC; the list probes one second either side
    // and the instants themselves, so each comparison lands just inside one rule or the other.
    const qint64 spring = at(2024, 3, 31, 1, 0).toSecsSinceEpoch();
    const qint64 autumn = at(2024, 10, 27, 1, 0).toSecsSinceEpoch();
    // -86400 * 400 is 400 days before the epoch, and 0 is the epoch itself.
    const std::vector<qint64> moments{autumn + 1,
                                      spring - 1,
                                      spring,
                                      autumn - 1,
                                      spring + 3600,
                                      autumn,
                                      at(2024, 12, 31, 23, 30, 15).toSecsSinceEpoch(),
                                      spring + 1,
                                      -86400 * 400,
                                      autumn + 7200,
                                      0};
    // QTimeZone(19800) is a fixed offset of UTC+05:30, built from seconds.
    for (const QTimeZone &zone : {QTimeZone("Europe/Berlin"), QTimeZone(5 * 3600 + 1800)}) {
        ASSERT_TRUE(zone.isValid());
        // One clock is reused for every moment of a zone, so anything it carries between calls is
        // exercised, while the reference is always a fresh mdUTC::UTCToLocal conversion.
        LocalClock clock(zone);
        for (const qint64 seconds : moments) {
            SCOPED_TRACE(zone.id().toStdString() + " " + std::to_string(seconds));
            const QDateTime expected =
                mdUTC::UTCToLocal(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), zone);
            const QDateTime read = clock.At(seconds);
            // Only date and time are compared, so the two results may differ in spec or offset
            // without failing.
            EXPECT_EQ(read.date(), expected.date());
            EXPECT_EQ(read.time(), expected.time());
        }
    }
}

TEST(mdGUID, TextForm)
{
    const QString id = mdGUID::CreateGUID();
    // Expects uppercase hexadecimal in 8-4-4-4-12 groups with no braces; the id is printed on
    // failure.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
            .match(id)
            .hasMatch())
        << id.toStdString();
    // Two calls must differ, a minimal check that the id is not fixed.
    EXPECT_NE(id, mdGUID::CreateGUID());
}

TEST(mdFolder, FoldersFollowTheUserDirectories)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The data folder is given a trailing slash and the cache folder none; the program data folder
    // must append its own name without a doubled slash, while the cache folder is returned as set.
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data/")).toUtf8());
    qputenv("XDG_CACHE_HOME", (dir.path() + QStringLiteral("/cache")).toUtf8());
    EXPECT_EQ(mdFolder::GetProgramDataFolder(), dir.path() + QStringLiteral("/data/QuillhavenSuite"));
    EXPECT_EQ(mdFolder::GetInternetCacheFolder(), dir.path() + QStringLiteral("/cache"));
    EXPECT_FALSE(mdFolder::GetMyDocumentsFolder().endsWith(u'/'));
    // An unrecognised folder id yields an empty string rather than an error.
    EXPECT_EQ(mdFolder::GetSpecialFolderPath(0x1234), QString());
    // Both variables are cleared so later tests see the usual folders; an EXPECT failure above
    // does not skip this.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
}

// Every number from outside is read by one rule: decimal digits alone, within the reader's range,
// as text or as bytes alike; one past the range, however many digits it has, is told apart from a
// text that is no number. A double counts only where it holds a whole number exactly.
TEST(DecimalCount, ReadsDigitsAloneWithinTheirRange)
{
    using V = DecimalCount::Verdict;
    // The largest qint64, used as the upper bound wherever the range should not limit the read.
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    // Each row gives a text, an inclusive range and the expected verdict, and value is checked
    // only for Taken; "17592186044417" is 2^44 + 1, one past its bound, and
    // "99999999999999999999x" is NoNumber even though its digits alone would overflow.
    const struct
    {
        const char *text;
        qint64 least, most;
        V verdict;
        qint64 value;
    } texts[] = {
        {"0", 0, 10, V::Taken, 0},
        {"007", 0, 10, V::Taken, 7},
        {"413600", 0, kMost, V::Taken, 413600},
        {"9223372036854775807", 0, kMost, V::Taken, kMost},
        {"32767", 1, 32767, V::Taken, 32767},
        {"9223372036854775808", 0, kMost, V::Above, 0},
        {"99999999999999999999999", 0, qint64(1) << 44, V::Above, 0},
        {"17592186044417", 0, qint64(1) << 44, V::Above, 0},
        {"32768", 1, 32767, V::Above, 0},
        {"11", 0, 5, V::Above, 0},
        {"0", 1, 32767, V::Below, 0},
        {"", 0, kMost, V::NoNumber, 0},
        {" 1", 0, kMost, V::NoNumber, 0},
        {"1 ", 0, kMost, V::NoNumber, 0},
        {"+1", 0, kMost, V::NoNumber, 0},
        {"-1", 0, kMost, V::NoNumber, 0},
        {"1e3", 0, kMost, V::NoNumber, 0},
        {"1.000", 0, kMost, V::NoNumber, 0},
        {"99999999999999999999x", 0, kMost, V::NoNumber, 0},
        {"\xD9\xA5", 0, kMost, V::NoNumber, 0},
    };
    for (const auto &c : texts) {
        SCOPED_TRACE(c.text);
        // Every text is read twice, as a QString decoded from UTF-8 and as raw bytes, and both
        // reads must match the row.
        for (const DecimalCount &count : {DecimalCount::Read(QString::fromUtf8(c.text), c.least, c.most),
                                          DecimalCount::Read(QByteArrayView(c.text), c.least, c.most)}) {
            EXPECT_EQ(count.verdict, c.verdict);
            if (c.verdict == V::Taken) {
                EXPECT_EQ(count.value, c.value);
            }
        }
    }
    // 9007199254740992.0 is 2^53 and is Taken, while 2^53 + 2 is Inexact even though a double
    // holds it; 0.5, NaN and negative infinity each get their own verdict, and -1.0 falls Below
    // the least of 0.
    const struct
    {
        double number;
        V verdict;
    } doubles[] = {
        {319600.0, V::Taken},
        {9007199254740992.0, V::Taken},
        {0.5, V::Fraction},
        {std::nan(""), V::NotANumber},
        {-std::numeric_limits<double>::infinity(), V::Infinite},
        {-1.0, V::Below},
        {9007199254740994.0, V::Inexact},
    };
    for (const auto &c : doubles) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(DecimalCount::ReadDouble(c.number, 0, kMost).verdict, c.verdict);
        // ReadValue with its last argument true accepts doubles and must reach the same verdict as
        // ReadDouble.
        EXPECT_EQ(DecimalCount::ReadValue(c.number, 0, kMost, true).verdict, c.verdict);
        // Where only integers are meant, a double is no number of them.
        EXPECT_EQ(DecimalCount::ReadValue(c.number, 0, kMost, false).verdict, V::NoNumber);
    }
    EXPECT_EQ(DecimalCount::ReadDouble(319600.0, 0, kMost).value, 319600);
    // 2^63 as an unsigned variant is one past the qint64 maximum and reads as Above rather than as
    // a negative value.
    EXPECT_EQ(DecimalCount::ReadValue(QVariant(quint64(1) << 63), 0, kMost, false).verdict, V::Above);
    // Integer variants may be negative when the range allows it, unlike text, where "-1" is
    // NoNumber.
    EXPECT_EQ(DecimalCount::ReadValue(QVariant(qint64(-2)), -2, kMost, false).value, -2);
    // A QString variant is read as text and gives the same value as the matching row of the text
    // table.
    EXPECT_EQ(DecimalCount::ReadValue(QStringLiteral("413600"), 0, kMost, false).value, 413600);
}
