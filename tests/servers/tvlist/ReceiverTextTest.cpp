// The TV-list server's text work on receiver pages: script arrays, the running service's bouquet,
// the clean-up of control codes and the encoding of address values.
#include "servers/tvlist/ReceiverText.h"
#include "servers/tvlist/frmMain.h"
#include "tests/support/ZapPageFixtures.h"

#include <gtest/gtest.h>

using namespace qhs::fernlow;

namespace {

TEST(ReceiverText, GetJsArrayCutsTheFirstArrayOfTheKey)
{
    struct Case
    {
        QString page, key, expected;
    };
    for (const Case &c : {
             Case{"x bouquets = new Array(\"A\", \"B\"); y", "bouquets", "\"A\", \"B\""},
             Case{"a(1); bouquets = (\"A\");", "bouquets", "\"A\""},
             Case{"no key (here); end", "bouquets", ""},                  // a missing key: no array
             Case{"bouquets = \"A\"); ", "bouquets", "bouquets = \"A\""}, // no "(": from the key on
             Case{"bouquets(\"A\"", "bouquets", ""},                      // no ");": no array
         }) {
        EXPECT_EQ(GetJsArray(c.page, c.key), c.expected) << c.page.toStdString();
    }
}

TEST(ReceiverText, FindServiceInBouquetReadsTheChannelReferences)
{
    const QString page = "var bouquets = new Array(\"A\", \"B\", \"C\");\n"
                         "channelRefs[0] = new Array(\"r0\", \"r1\", \"r2\");\n"
                         "channelRefs[1] = new Array(\"s0\");\n"
                         "channelRefs[2] = new Array(\"t0\", \"t1\");\n";
    struct Case
    {
        QString reference;
        qint16 bouquet;
    };
    for (const Case &c : {Case{"r0", 0}, Case{"r1", 0}, Case{"r2", 0}, Case{"s0", 1}, Case{"t1", 2},
                          Case{"r", -1}, Case{"", -1}}) {
        EXPECT_EQ(FindServiceInBouquet(page, c.reference), c.bouquet) << c.reference.toStdString();
    }
    EXPECT_EQ(FindServiceInBouquet(QString(), QString()), -1);
}

// The receiver's own page: multi-line arrays, the channels set in init(), escaped references of
// services with a path; and a page of 8,000 bouquets, read once (a re-read per bouquet takes
// seconds; bench_fernlow measures it).
TEST(ReceiverText, FindServiceInBouquetOnTheReceiversPage)
{
    const QString page = "<script>parent.setTitle('ZAP: TV - Bouquets');</script><html>\n"
                         "var channels = new Array();\nvar channelRefs = new Array();\n"
                         "var bouquets = new Array(\n\t\t\"Sport & Kultur\", \"Filme\"\n\t\t);\n"
                         "function init()\n{\t\n\tchannels[0] = new Array(\"(19.2E) A\");\n"
                         "channels[1] = new Array(\"none\");\n\n"
                         "\tchannelRefs[0] = new Array(\"1:0:1:a:1:1:c00000:0:0:0:\");\n"
                         "channelRefs[1] = new Array(\"1:0:1:0:0:0:0:0:0:0:%2fhdd%2fmovie%2fx%2ets\");\n";
    EXPECT_EQ(FindServiceInBouquet(page, "1:0:1:a:1:1:c00000:0:0:0:"), 0);
    EXPECT_EQ(FindServiceInBouquet(page, "1:0:1:0:0:0:0:0:0:0:/hdd/movie/x.ts"), 1);

    const QString big = testsupport::ZapPageOf8000Bouquets(false);
    EXPECT_EQ(FindServiceInBouquet(big, testsupport::ZapPageReference(7999, false)), 7999);
    EXPECT_EQ(FindServiceInBouquet(big, "1:0:1:ffff:0:0:0:0:0:0:"), -1);
}

// Arrays that share one closing ");" each run to it, so each array's content holds all arrays after
// it; the search still finds each reference in its own array (bench_fernlow times this page).
TEST(ReceiverText, FindServiceInBouquetOnArraysSharingOneClose)
{
    const QString page = testsupport::ZapPageOf8000Bouquets(true);
    const auto ref = [](int b) { return testsupport::ZapPageReference(b, true); };
    for (int b : {0, 1, 4000, 7999})
        EXPECT_EQ(FindServiceInBouquet(page, ref(b)), b) << b;
    EXPECT_EQ(FindServiceInBouquet(page, ref(8000)), -1);

    // Arrays that run into each other: the shared tail is split the way each array splits it.
    const QString joined = "var bouquets = new Array(\"A\", \"B\", \"C\");\n"
                           "channelRefs[0] = new Array(\"a0\", \"a1\", "
                           "channelRefs[1] = new Array(\"b0\", \"b1\", \"b2x);\n"
                           "channelRefs[2] = new Array(\"c0\");\n";
    struct Case
    {
        QString reference;
        qint16 bouquet;
    };
    for (const Case &c : {Case{"a0", 0}, Case{"b1", 0}, Case{"b2x", 0}, Case{"b0", 1}, Case{"c0", 2},
                          Case{"a1", -1}, Case{"b2", -1}}) {
        EXPECT_EQ(FindServiceInBouquet(joined, c.reference), c.bouquet) << c.reference.toStdString();
    }
}

TEST(ReceiverText, CleanUpOfTheDVBControlCodes)
{
    const QString emphasisOn = QString::fromUtf16(u"\u00C2\u2020");
    const QString emphasisOff = QString::fromUtf16(u"\u00C2\u2021");
    const QString lineBreak = QString::fromUtf16(u"\u00C2\u0160");
    const QString page = "Eins" + lineBreak + "Zwei " + emphasisOn + "Drei" + emphasisOff;
    EXPECT_EQ(CleanReceiverText(page), "Eins\rZwei Drei");
    EXPECT_EQ(RemoveControlCodes(page), "EinsZwei Drei");
}

TEST(ReceiverText, QueryValuesAreEncoded)
{
    struct Case
    {
        QString value, encoded;
    };
    for (const Case &c :
         {Case{"1:0:1:6dca:44d:1:c00000:0:0:0:", "1:0:1:6dca:44d:1:c00000:0:0:0:"},
          Case{"1:0:1:0:0:0:0:0:0:0:/hdd/movie/a b.ts", "1:0:1:0:0:0:0:0:0:0:/hdd/movie/a%20b.ts"},
          Case{"1%3a0", "1%253a0"},
          Case{QString("a\x01"
                       "b"),
               "a%01b"},
          Case{"a&b=c#d e+f%g?", "a%26b%3Dc%23d%20e%2Bf%25g%3F"},
          Case{QString::fromUtf16(u"\u00C3\u00A4"), "%C3%A4"}, Case{"", ""}, Case{"A-z_0.9~", "A-z_0.9~"}}) {
        EXPECT_EQ(QueryValue(c.value), c.encoded) << c.value.toStdString();
    }
}

TEST(ReceiverText, ZapPageCommands)
{
    EXPECT_EQ(frmMain::GetWebBouquetData(0, true), "body?mode=zap&zapmode=0&zapsubmode=4");
    EXPECT_EQ(frmMain::GetWebBouquetData(1, false), "body?mode=zap&zapmode=1&zapsubmode=2");
    EXPECT_EQ(frmMain::GetWebBouquetData(2, false), "body?mode=zap&zapmode=1&zapsubmode=3");
    EXPECT_EQ(frmMain::GetWebBouquetData(5, true), "body?");
    EXPECT_EQ(frmMain::GetWebBouquetData(-1, true), "body?");
}

} // namespace
