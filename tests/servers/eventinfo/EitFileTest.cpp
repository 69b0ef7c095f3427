/*
 * Checks ParseEitFile on event records built by EitWriter. It covers the BCD duration turned into
 * a caption, how much of a record each field needs, the short event, extended event and component
 * descriptors, the 0x15 table marker, the format and Dolby flags, and records that are cut short.
 * The last test feeds single bytes to the three decoders GetCaption, GetDescription and
 * GetComponent. Their different byte rules explain the line breaks that the other tests expect.
 */
#include "servers/eventinfo/EitFile.h"
#include "tests/servers/eventinfo/EitWriter.h"

#include <gtest/gtest.h>

using namespace qhs::kestrine;
using testsupport::EitWriter;

namespace {

// Prefix for sMovieDescription, which the tests expect as this text followed by the minutes and
// "min".
const QString Caption = QStringLiteral("Length: ");

std::string s(const QString &text)
{
    return text.toStdString();
}

TEST(EitFile, DurationIsReadAsBcd)
{
    // 0x01 0x30 read as BCD is 1 hour 30 minutes, so 90 min. 0x1A and 0xF0 each hold a nibble
    // above 9 and are refused.
    EXPECT_EQ(s(ParseEitFile(EitWriter().duration(0x01, 0x30).bytes(), Caption).sMovieDescription),
              "Length: 90 min");
    EXPECT_EQ(s(ParseEitFile(EitWriter().duration(0x00, 0x05).bytes(), Caption).sMovieDescription),
              "Length: 5 min");
    EXPECT_THROW(ParseEitFile(EitWriter().duration(0x1A, 0x00).bytes(), Caption), EitError);
    EXPECT_THROW(ParseEitFile(EitWriter().duration(0x01, 0xF0).bytes(), Caption), EitError);
}

TEST(EitFile, ShortRecordsGiveNoLengthOrDescriptors)
{
    const QByteArray full = EitWriter().shortEvent("Name", "Text").bytes();
    // The duration fills bytes 7 to 9, after event_id and start_time, so 9 bytes give no length
    // and 10 bytes do. 12 bytes end at the loop length, before any descriptor.
    EXPECT_TRUE(ParseEitFile(full.left(9), Caption).sMovieDescription.isEmpty());
    EXPECT_EQ(s(ParseEitFile(full.left(10), Caption).sMovieDescription), "Length: 90 min");
    EXPECT_TRUE(ParseEitFile(full.left(12), Caption).sMovieName.isEmpty());
    const EitInfo empty = ParseEitFile(QByteArray(), Caption);
    EXPECT_TRUE(empty.sMovieDescription.isEmpty() && empty.sMovieName.isEmpty() &&
                empty.sMovieText.isEmpty());
}

TEST(EitFile, ShortEventGivesNameAndText)
{
    EXPECT_EQ(s(ParseEitFile(EitWriter().shortEvent("Tatort", "Krimi").bytes(), Caption).sMovieName),
              "Tatort\r\nKrimi");
    // A text length byte that is a letter is shown as that letter, with no line break.
    const QByteArray text(65, 'x');
    // The length byte becomes part of the name. The 5 of "Krimi" above decodes as a line break,
    // while 0x41, still the true length 65, shows as A.
    EXPECT_EQ(s(ParseEitFile(EitWriter().shortEventRaw("Name", 0x41, text).bytes(), Caption).sMovieName),
              "NameA" + std::string(65, 'x'));
    // Only the first short event counts.
    const EitInfo two =
        ParseEitFile(EitWriter().shortEvent("Erst", "eins").shortEvent("zweit", "zwei").bytes(), Caption);
    EXPECT_EQ(s(two.sMovieName), "Erst\r\neins");
}

// Texts that name the UTF-8 table (0x15) are decoded once, in every descriptor.
TEST(EitFile, TextsInUtf8AreDecodedOnce)
{
    const QByteArray name = "\x15Kultur f\xC3\xBCr Gro\xC3\x9F";
    const QByteArray text = "\x15Sp\xC3\xA4t";
    const EitInfo info = ParseEitFile(
        EitWriter().shortEvent(name, text).extendedEvent("\x15M\xC3\x8Ailen\nweit").bytes(), Caption);
    EXPECT_EQ(info.sMovieName, QStringLiteral("Kultur f\u00FCr Gro\u00DF\r\nSp\u00E4t"));
    EXPECT_EQ(info.sMovieText, QStringLiteral("M\u00CAilen\r\nweit"));
}

// Only the first byte of a text field names a table: a short text of 21 bytes has the length byte
// 0x15, which separates name and text like any other length byte.
TEST(EitFile, TableMarkerCountsOnlyAtTheStartOfAField)
{
    struct Case
    {
        const char *what;
        QByteArray name, text;
        QString expected;
    };
    const QByteArray text21 = "Krimi f\xFCr Gro\xDF & Kind";
    // With 21 bytes, the text's length byte is 0x15, the same value as the UTF-8 marker.
    ASSERT_EQ(text21.size(), 21);
    // In the last case, 0x15 inside the name breaks the line and the 0xFC after it is still read
    // as 8-bit. The text length byte 1 gives the second break.
    const Case cases[] = {
        {"8-bit text of 21 bytes", "Tatort", text21,
         QStringLiteral("Tatort\r\nKrimi f\u00FCr Gro\u00DF & Kind")},
        {"UTF-8 name, 8-bit text", "\x15Gro\xC3\x9F", "f\xFCr", QStringLiteral("Gro\u00DF\r\nf\u00FCr")},
        {"8-bit name, UTF-8 text", "f\xFCr", "\x15Gro\xC3\x9F", QStringLiteral("f\u00FCr\r\nGro\u00DF")},
        {"marker byte inside a name", "A\x15\xFC", "B", QStringLiteral("A\r\n\u00FC\r\nB")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseEitFile(EitWriter().shortEvent(c.name, c.text).bytes(), Caption).sMovieName,
                  c.expected)
            << c.what;
    // The long text and the component text name their table in their first byte alone.
    QByteArray late = "f\xFCr ";
    late += char(0x15);
    const EitInfo info = ParseEitFile(EitWriter().extendedEvent(late).component(late).bytes(), Caption);
    // A 0x15 after the first byte stays as the character U+0015. The component text also ends with
    // its own line break.
    EXPECT_EQ(info.sMovieText, QStringLiteral("f\u00FCr \u0015"));
    EXPECT_EQ(info.sComponents, QStringLiteral("f\u00FCr \u0015\r\n"));
}

TEST(EitFile, SecondShortEventIsScannedByteByByte)
{
    // A component descriptor hidden in the text of the second short event is found.
    QByteArray hidden = QByteArray::fromHex("500A020301") + "deu" + "16:9";
    // The hidden bytes are tag 0x50 and length 10, then 02 03 01, "deu" and "16:9". That is
    // exactly 10 bytes, a complete component descriptor inside the second short event's text.
    const EitInfo info =
        ParseEitFile(EitWriter().shortEvent("Erst", "eins").shortEvent("zweit", hidden).bytes(), Caption);
    EXPECT_TRUE(info.bFormat);
    EXPECT_EQ(s(info.sComponents), "16:9\r\n");
}

TEST(EitFile, ExtendedEventsAreJoined)
{
    const QByteArray first = QByteArray("Teil eins") + char(0x8A) + "Zeile";
    const EitInfo info =
        ParseEitFile(EitWriter().extendedEvent(first).extendedEvent(" und zwei").bytes(), Caption);
    // 0x8A is a line break in descriptions, and the two extended texts are joined with nothing
    // between them.
    EXPECT_EQ(s(info.sMovieText), "Teil eins\r\nZeile und zwei");
}

TEST(EitFile, ComponentsSetTheFlags)
{
    const EitInfo both =
        ParseEitFile(EitWriter().component("16:9 Breitbild").component("DoLbY Digital").bytes(), Caption);
    EXPECT_EQ(s(both.sComponents), "16:9 Breitbild\r\nDoLbY Digital\r\n");
    EXPECT_TRUE(both.bFormat);
    EXPECT_TRUE(both.bDolby);

    const EitInfo bild = ParseEitFile(EitWriter().component("Bildformat 4:3").bytes(), Caption);
    EXPECT_TRUE(bild.bFormat);
    EXPECT_FALSE(bild.bDolby);

    // "4:3" alone sets no flag. 16:9 and Bildformat each set bFormat, and the mixed-case DoLbY
    // still sets bDolby.
    const EitInfo plain = ParseEitFile(EitWriter().component("Stereo 4:3").bytes(), Caption);
    EXPECT_FALSE(plain.bFormat);
    EXPECT_FALSE(plain.bDolby);
}

TEST(EitFile, DescriptorsRunningPastTheEnd)
{
    // A cut extended text is dropped; what came before stands.
    QByteArray cut = EitWriter().shortEvent("Name", "Text").extendedEvent("long text").bytes();
    // Three bytes short, the extended descriptor is dropped, while the short event before it is
    // kept.
    cut.chop(3);
    const EitInfo info = ParseEitFile(cut, Caption);
    EXPECT_EQ(s(info.sMovieName), "Name\r\nText");
    EXPECT_TRUE(info.sMovieText.isEmpty());

    QByteArray shortCut = EitWriter().shortEvent("Name", "Text").bytes();
    shortCut.chop(2);
    // A cut short event or a cut component throws instead.
    EXPECT_THROW(ParseEitFile(shortCut, Caption), EitError);

    QByteArray componentCut = EitWriter().component("16:9").bytes();
    componentCut.chop(1);
    EXPECT_THROW(ParseEitFile(componentCut, Caption), EitError);

    // Over 32 KB of descriptor bytes is refused with EitError.
    EXPECT_THROW(ParseEitFile(EitWriter().raw(QByteArray(32800, ' ')).bytes(), Caption), EitError);
}

TEST(EitFile, ByteRulesOfTheThreeDecoders)
{
    struct Case
    {
        unsigned char byte;
        const char *caption, *description, *component; // UTF-8 of what follows "x"
    };
    // Each byte follows an existing "x". Captions break the line on most control bytes and on 255
    // but drop 17. Descriptions and components drop 0 and 5 and keep the other control bytes. 10
    // is a bare newline only in components.
    const Case cases[] = {
        {0, "x\r\n", "x", "x"},      {5, "x\r\n", "x", "x"},         {10, "x\r\n", "x\r\n", "x\n"},
        {17, "x", "x\x11", "x\x11"}, {6, "x\r\n", "x\x06", "x\x06"}, {31, "x\r\n", "x\x1f", "x\x1f"},
        {138, "xŠ", "x\r\n", "xŠ"},  {32, "x ", "x ", "x "},         {0xE4, "xä", "xä", "xä"},
        {254, "xþ", "xþ", "xþ"},     {255, "x\r\n", "xÿ", "xÿ"},
    };
    for (const Case &c : cases) {
        const QByteArray record = QByteArray(1, char(c.byte));
        QString caption = "x", description = "x", component = "x";
        GetCaption(record, 0, 1, caption);
        GetDescription(record, 0, 1, description);
        GetComponent(record, 0, 1, component);
        EXPECT_EQ(s(caption), c.caption) << int(c.byte);
        EXPECT_EQ(s(description), c.description) << int(c.byte);
        EXPECT_EQ(s(component), c.component) << int(c.byte);
    }
    // Bytes 0 to 5 start a new line in the name only once there is a name.
    QString empty;
    // A leading 0x01 with an empty name adds no break, which leaves just A.
    GetCaption(QByteArray("\x01"
                          "A",
                          2),
               0, 2, empty);
    EXPECT_EQ(s(empty), "A");
}

} // namespace
