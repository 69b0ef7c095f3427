// The zap page's arrays, the channel label cut and the bouquet numbering, on the page form the
// receiver writes.
#include "tv/ZapPage.h"

#include "core/helpers/mdUTF8.h"

#include <gtest/gtest.h>

using namespace qhs::tv;

namespace {

// The data block as the receiver writes it (two columns: bouquets and their channels).
QString zapPage(const QStringList &bouquets, const QList<QStringList> &names, const QList<QStringList> &refs)
{
    auto list = [](const QStringList &items) {
        return items.isEmpty() ? QStringLiteral("\"none\"")
                               : QStringLiteral("\"") + items.join(QStringLiteral("\", \"")) + "\"";
    };
    QString page = QStringLiteral("<script>parent.setTitle('ZAP: TV - Bouquets');</script>\n"
                                  "<script language=\"javascript\" type=\"text/javascript\">\n"
                                  "var channels = new Array();\nvar channelRefs = new Array();\n"
                                  "var bouquets = new Array(\n\t\t") +
                   list(bouquets) + "\n\t\t);\nvar bouquetRefs = new Array(\n\t\t\"4097%3a7\"\n\t\t);\n" +
                   "var currentBouquet = 0;\nvar currentChannel = -1;\n\t\t\t\nfunction init()\n{\t\n";
    for (int b = 0; b < names.size(); ++b)
        page += QStringLiteral("\tchannels[%1] = new Array(%2);\n").arg(b).arg(list(names[b]));
    page += "\n";
    for (int b = 0; b < refs.size(); ++b)
        page += QStringLiteral("\tchannelRefs[%1] = new Array(%2);\n").arg(b).arg(list(refs[b]));
    page += "\n\n\tloadBouquets(currentBouquet);\n\tloadChannels(currentBouquet, currentChannel);\n}\n";
    return page;
}

const QString Erste = QStringLiteral("1%3a0%3a1%3a6dca%3a44d%3a1%3ac00000%3a0%3a0%3a0%3a");
const QString Zdf = QStringLiteral("1%3a0%3a1%3a6d66%3a437%3a1%3ac00000%3a0%3a0%3a0%3a");
const QString Radio = QStringLiteral("1%3a0%3a2%3a6f%3a44d%3a1%3ac00000%3a0%3a0%3a0%3a");

} // namespace

TEST(ZapPage, GetJsArrayCutsTheArgumentListOfTheNamedArray)
{
    struct Case
    {
        const char *page;
        const char *key;
        const char *content;
    };
    const Case cases[] = {
        {"x = new Array(\"a\", \"b\");", "x", "\"a\", \"b\""},
        {"channels[1] = new Array(\"a\");\nchannels[10] = new Array(\"b\");", "channels[10]", "\"b\""},
        {"channels[0] = new Array(\"a\");", "channels[1]", ""},               // key missing
        {"bouquets = new Array(\"a\", \"b\"", "bouquets", ""},                // ");" missing
        {"bouquets = \"a\", \"b\");", "bouquets", "bouquets = \"a\", \"b\""}, // no "(": from the key
        {"", "bouquets", ""},
        {"a(1); bouquets = new Array(\"x\");", "bouquets", "\"x\""}, // the first "(" after the key
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(GetJsArray(QString::fromLatin1(c.page), QString::fromLatin1(c.key)),
                  QString::fromLatin1(c.content));
    }
}

TEST(ZapPage, ArrayPiecesLoseTheirQuotes)
{
    EXPECT_EQ(ArrayPieces("\"r0\", \"r1\", \"r2\""), QStringList({"r0", "r1", "r2"}));
    EXPECT_EQ(ArrayPieces("\"r0\""), QStringList({"r0"}));
    EXPECT_EQ(ArrayPieces(""), QStringList());
    // The receiver's placeholder for an empty list.
    EXPECT_EQ(ArrayPieces("\"none\""), QStringList());
    EXPECT_EQ(ArrayPieces("\"none\", \"x\""), QStringList({"none", "x"}));
    // Pieces without quotes stay as they are.
    EXPECT_EQ(ArrayPieces("a\", \"b"), QStringList({"a", "b"}));
}

TEST(ZapPage, ChannelLabelIsCutIntoChannelTimeAndEvent)
{
    struct Case
    {
        const char *name, *channel, *time, *event;
    };
    const Case cases[] = {
        // The receiver's label: satellite prefix, name, running event.
        {"(19.2E) Das Erste - 20:15 (90) Tagesschau", "(19.2E) Das Erste ", "20:15", " Tagesschau"},
        {"Das Erste - 20:15 (90) Tatort - Der Fall (2)", "Das Erste ", "20:15", " Tatort - Der Fall (2)"},
        {"Das Erste", "Das Erste", "", ""},                          // no " - "
        {"Das Erste - Tagesschau", "Das Erste ", "", ""},            // " - " but no ":"
        {"Das Erste - 20:15 Tagesschau", "Das Erste ", "20:15", ""}, // ":" but no ")"
        // A name holding " - " itself is cut where the time follows.
        {"Sky Sport - HD - 18:30 (45) Bundesliga", "Sky Sport - HD ", "18:30", " Bundesliga"},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelLabel label = CutChannelName(QString::fromUtf8(c.name));
        EXPECT_EQ(label.channel, QString::fromUtf8(c.channel));
        EXPECT_EQ(label.time, QString::fromUtf8(c.time));
        EXPECT_EQ(label.event, QString::fromUtf8(c.event));
    }
}

TEST(ZapPage, ChannelsOfABouquetAreReadFromTheRealPageForm)
{
    const QString umlaut = qhs::mdUTF8::EncodeUTF8(QStringLiteral("Südwest - 20:15 (45) Öko"));
    const QString page =
        zapPage({"Favourites (TV)", "Sport"},
                {{"(19.2E) Das Erste - 20:15 (90) Tagesschau", umlaut}, {"none"}}, {{Erste, Zdf}, {"none"}});
    EXPECT_EQ(ChannelRefs(page, 0), QStringList({Erste, Zdf}));
    const QStringList names = ChannelNames(page, 0);
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[1], QStringLiteral("Südwest - 20:15 (45) Öko"));
    // An empty bouquet ("none") has no channels; a bouquet the page lacks neither.
    EXPECT_TRUE(ChannelRefs(page, 1).isEmpty());
    EXPECT_TRUE(ChannelNames(page, 1).isEmpty());
    EXPECT_TRUE(ChannelRefs(page, 2).isEmpty());
}

TEST(ZapPage, BouquetNamesAreDecodedAndTheDummyBouquetIsLeftOut)
{
    const QString munich = qhs::mdUTF8::EncodeUTF8(QStringLiteral("Öffentliche, Bayern"));
    const BouquetNumbering numbering(zapPage({"Dummy bouquet", munich, "Sport"}, {}, {}));
    EXPECT_EQ(numbering.ComboNames(), QStringList({QStringLiteral("Öffentliche, Bayern"), "Sport"}));
    EXPECT_EQ(numbering.PageNumbers(), (std::vector<int>{1, 2}));
    // Combo index and page number both ways.
    EXPECT_EQ(numbering.PageNumberOf(0), 1);
    EXPECT_EQ(numbering.PageNumberOf(1), 2);
    EXPECT_EQ(numbering.PageNumberOf(-1), 1); // -1 reads the first bouquet
    EXPECT_EQ(numbering.PageNumberOf(2), -1);
    EXPECT_EQ(numbering.ComboIndexOf(2), 1);
    EXPECT_EQ(numbering.ComboIndexOf(0), -1);

    // The receiver's placeholder list: no bouquet at all.
    const BouquetNumbering none(zapPage({}, {}, {}));
    EXPECT_TRUE(none.ComboNames().isEmpty());
    EXPECT_EQ(none.PageNumberOf(0), -1);

    // The one-column page: its only bouquet is the dummy, still read as page bouquet 0.
    const BouquetNumbering single(zapPage({"Dummy bouquet"}, {{"A"}}, {{Erste}}));
    EXPECT_TRUE(single.ComboNames().isEmpty());
    EXPECT_EQ(single.PageNumberOf(0), 0);
}

TEST(ZapPage, RunningServiceIsFoundByPageBouquetNumber)
{
    const QString page = zapPage({"Dummy bouquet", "Radio A", "Radio B"}, {{"x"}, {"y"}, {"a", "b"}},
                                 {{Erste}, {Zdf}, {Zdf, Radio}});
    EXPECT_EQ(FindServiceInBouquet(page, Radio), 2);
    EXPECT_EQ(FindServiceInBouquet(page, Erste), 0);
    EXPECT_EQ(FindServiceInBouquet(page, Zdf), 1); // the first bouquet holding it
    EXPECT_EQ(FindServiceInBouquet(page, "1:0:1:0:0:0:0:0:0:0:"), -1);
    // References are compared exactly: the escaped form is not the plain one.
    EXPECT_EQ(FindServiceInBouquet(page, "1:0:2:6f:44d:1:c00000:0:0:0:"), -1);
    EXPECT_EQ(FindServiceInBouquet(QString(), Erste), -1);
}
