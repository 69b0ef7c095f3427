// Reading /xml/timers as receivers write it.
#include "tv/TimerListXml.h"

#include "core/helpers/mdUTF8.h"

#include <gtest/gtest.h>

using qhs::tv::ReadTimerList;
using qhs::tv::TimerRecord;

namespace {

// Wraps one entry's child elements in a timer element followed by a newline, so each case spells
// out only the fields it tests.
QString timer(const QString &inner)
{
    return "<timer>" + inner + "</timer>\n";
}

// Checks the parsed flag that ReadTimerList reports against the expected one and puts the body
// into the failure message, so a failing case shows its input; only the "not XML" case expects
// false.
QList<TimerRecord> read(const QString &body, bool expectParsed = true)
{
    bool parsed = false;
    const QList<TimerRecord> timers = ReadTimerList(body, parsed);
    EXPECT_EQ(parsed, expectParsed) << body.toStdString();
    return timers;
}

} // namespace

TEST(TimerListXmlTest, FirmwareLayout)
{
    // The firmware's entry with a name in UTF-8 bytes and a description apostrophe as "&amp;#39;".
    const QString body = qhs::mdUTF8::EncodeUTF8(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\t<timers>\n\t" +
        timer("<type>REPEATING</type><days>Mo Tue </days><action>DVR</action><postaction></postaction>"
              "<status>ACTIVE</status><typedata>1835052</"
              "typedata><service><reference>1:0:1:6dca:44d:1:c00000:0:0:0:"
              "</reference><name>Das Erste Ü</name></service><event><date>01.01.1970</date><time>20:00</time>"
              "<start>68400</start><duration>5400</duration><description>Ocean&amp;#39;s Eleven</description>"
              "</event>") +
        "\n\t" + timer("<type>SINGLE</type><action>&nbsp;</action><status>FINISHED</status>") +
        "\n</timers>\n\n");
    // Two timer elements give exactly two records, in document order, with the first one's fields
    // read from its service and event children.
    const QList<TimerRecord> timers = read(body);
    ASSERT_EQ(timers.size(), 2);
    EXPECT_EQ(timers[0].type, "REPEATING");
    EXPECT_EQ(timers[0].days, "Mo Tue ");
    EXPECT_EQ(timers[0].typedata, "1835052");
    EXPECT_EQ(timers[0].reference, "1:0:1:6dca:44d:1:c00000:0:0:0:");
    EXPECT_EQ(timers[0].name, QString::fromUtf8("Das Erste Ü"));
    EXPECT_EQ(timers[0].start, "68400");
    EXPECT_EQ(timers[0].duration, "5400");
    EXPECT_EQ(timers[0].date, "01.01.1970");
    // "&amp;#39;" is first "&#39;" after XML decoding and then an apostrophe after the single
    // entity pass that the next test pins down.
    EXPECT_EQ(timers[0].description, "Ocean's Eleven");
    // The second timer lacks most elements: they stay empty, nothing comes from the first.
    EXPECT_EQ(timers[1].action, QString(QChar(0xA0)));
    // The second entry has no service or event element, so reference, name, start and description
    // are empty strings rather than values carried over from the first record.
    EXPECT_EQ(timers[1].reference, "");
    EXPECT_EQ(timers[1].name, "");
    EXPECT_EQ(timers[1].start, "");
    EXPECT_EQ(timers[1].description, "");
    EXPECT_EQ(timers[1].days, "");
}

// Each case pairs the description as it stands in the XML with the text the record must hold: one
// entity pass after XML decoding, and anything that is not a known entity stays as written.
TEST(TimerListXmlTest, DescriptionsShowTheirCharacters)
{
    struct Case
    {
        const char *sent;
        const char *shown;
    } cases[] = {
        {"Tom&#39;s", "Tom's"},                       // the plain form
        {"Tom&amp;#39;s", "Tom's"},                   // as the firmware escapes it
        {"A & B", "A & B"},                           // raw ampersand
        {"A &amp; B", "A & B"},                       // escaped once
        {"say \"hi\"", "say \"hi\""},                 // raw quotes
        {"say &amp;quot;hi&amp;quot;", "say \"hi\""}, // quotes through htmlChars and XMLify
        {"100% #1 + &", "100% #1 + &"},
        {"K\xC3\xA4se", "K\u00e4se"},
        {"&amp;amp;", "&"},       // decoded once only after XML: "&amp;" -> "&"
        {"&amp;amp;lt;", "&lt;"}, // never a second time
        {"R&D;x", "R&D;x"},       // looks like an entity but is none
    };
    // The description goes in through fromLatin1, one character per byte, so the Käse case hands
    // the reader UTF-8 bytes as separate characters and expects them joined back into one ä.
    for (const Case &c : cases) {
        const QString body = QStringLiteral("<timers>") +
                             timer(QStringLiteral("<event><description>") + QString::fromLatin1(c.sent) +
                                   "</description></event>") +
                             "</timers>";
        const QList<TimerRecord> timers = read(body);
        ASSERT_EQ(timers.size(), 1) << c.sent;
        // The expected text is read with fromUtf8 because the shown literal of the Käse case is
        // written in UTF-8 bytes.
        EXPECT_EQ(timers[0].description, QString::fromUtf8(c.shown)) << c.sent;
    }
}

// Documents that yield no records: three still count as parsed (no declaration, an unexpected
// root, only empty timer elements) and one does not.
TEST(TimerListXmlTest, DocumentsWithoutTimers)
{
    struct Case
    {
        const char *what;
        QString body;
        bool parsed;
    } cases[] = {
        {"no declaration", "<timers></timers>", true},
        {"no timers element", "<list><timer><type>SINGLE</type></timer></list>", true},
        {"empty timer elements are skipped", "<timers><timer/><timer></timer></timers>", true},
        {"not XML", "Error 500 <b>broken", false},
    };
    // The list must be empty whichever way the parsed flag comes out, including when parsing
    // fails.
    for (const Case &c : cases) {
        const QList<TimerRecord> timers = read(c.body, c.parsed);
        EXPECT_TRUE(timers.isEmpty()) << c.what;
    }
}

TEST(TimerListXmlTest, AnotherDeclarationStillLists)
{
    // A declaration written otherwise stays behind the one put in front; the list still reads.
    const QList<TimerRecord> timers =
        read("<?xml version='1.0' encoding='utf-8'?><timers>" + timer("<type>SINGLE</type>") + "</timers>");
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0].type, "SINGLE");
}

// Empty service and event elements and an unknown element neither break the entry nor fill fields:
// status is kept and reference stays empty.
TEST(TimerListXmlTest, ServiceAndEventWithoutChildrenAreSkipped)
{
    const QList<TimerRecord> timers =
        read("<timers>" + timer("<status>ERROR</status><service/><event></event><unknown>x</unknown>") +
             "</timers>");
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0].status, "ERROR");
    EXPECT_EQ(timers[0].reference, "");
}
