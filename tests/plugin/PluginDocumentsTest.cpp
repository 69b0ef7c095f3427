// The image information, channel information, channel list and EPG search documents.
#include "plugin/firmware/eSystem.h"
#include "tests/plugin/PluginFixture.h"

#include <ctime>

namespace {

// The text between "<name>" and "</name>" (the first one).
std::string element(const std::string &doc, const std::string &name)
{
    // Returns '(missing)' when the opening tag is absent, so an expected empty text tells an empty
    // element from a missing one. If the closing tag is missing, end is npos and substr takes the
    // rest of the document.
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const auto start = doc.find(open);
    if (start == std::string::npos)
        return "(missing)";
    const auto end = doc.find(close, start);
    return doc.substr(start + open.size(), end - start - open.size());
}

// Formats a start time as HH:MM in the process's local time zone, for the expected event_start
// texts of the channel list. Eight bytes hold the five characters and the NUL.
std::string hhmm(time_t t)
{
    tm local{};
    localtime_r(&t, &local);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

// ---------------------------------------------------------------------------------------------
class ImageInfo : public PluginFixture
{
};

// With hwtype 1, the firmware and creator come from /.version. With hwtype 4, they come from
// /etc/image-version, whose version value is used verbatim. With no hwtype line, /.version is read
// again: its empty version and absent creator give two empty elements. The kernel text from
// /proc/version is escaped ('K<1>' becomes 'K&lt;1&gt;').
TEST_F(ImageInfo, VersionFileModelAndKernel)
{
    const struct
    {
        const char *what;
        std::string data;
        std::string version, imageVersion, kernel;
        std::string expected;
    } cases[] = {
        {"version file", "model\tA&B 7000\nhwtype\t1\n", "creator=X&Y\nversion=2123200412241830\n",
         "creator=other\n", "Linux version 2.6.9\n",
         "<ImageInfo>\n<firmware>Beta 1.2.3, 24.12.2004</firmware>\n<creator>X&amp;Y</creator>\n"
         "<model>A&B 7000</model>\n<kernel>Linux version 2.6.9\n</kernel>\n</ImageInfo>\n"},
        {"image version file of hardware type 4", "hwtype\t4\n", "creator=other\n",
         "creator=Team\nversion=v1\n", "",
         "<ImageInfo>\n<firmware>v1</firmware>\n<creator>Team</creator>\n<model></model>\n<kernel></kernel>\n"
         "</ImageInfo>\n"},
        {"no creator", "", "version=\n", "", "K<1>",
         "<ImageInfo>\n<firmware></firmware>\n<creator></creator>\n<model></model>\n<kernel>K&lt;1&gt;</"
         "kernel>\n"
         "</ImageInfo>\n"},
    };
    // Every case rewrites all four inputs, so nothing from the previous case carries over.
    for (const auto &c : cases) {
        dataSet(c.data);
        writeFile("/.version", c.version);
        writeFile("/etc/image-version", c.imageVersion);
        writeFile("/proc/version", c.kernel);
        EXPECT_EQ(run("getImageInfo"), header + c.expected) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
class ChannelInfo : public PluginFixture
{
};

TEST_F(ChannelInfo, FreeSpaceAndUptimeTexts)
{
    // -1 stands for no freespace line, which leaves both texts empty. Below 1024 MB the size is
    // shown in MB; from 1024 on it is shown in GB with two decimals. Every left time matches whole
    // minutes of megabytes / 33: for example, 1980 / 33 = 60 gives '~1 h, 00 min' and 100000 / 33
    // = 3030 gives '~50 h, 30 min'.
    const struct
    {
        int megabytes;
        const char *size, *left;
    } disks[] = {
        {-1, "", ""},
        {0, "0 MB", "~0 min"},
        {500, "500 MB", "~15 min"},
        {1023, "1023 MB", "~31 min"},
        {1024, "1.00 GB", "~31 min"},
        {1980, "1.92 GB", "~1 h, 00 min"},
        {2047, "1.98 GB", "~1 h, 02 min"},
        {100000, "97.64 GB", "~50 h, 30 min"},
    };
    for (const auto &d : disks) {
        dataSet(d.megabytes == -1 ? "" : "freespace\t" + std::to_string(d.megabytes) + "\n");
        const std::string doc = run("getChannelInfo");
        EXPECT_EQ(element(doc, "diskgb"), d.size) << d.megabytes;
        EXPECT_EQ(element(doc, "diskh"), d.left) << d.megabytes;
    }
    // Uptime uses the first number of /proc/uptime, drops seconds and never wraps hours into days.
    // For example, 3661.52 s gives 1:01 h and 90060 s gives 25:01 h. 59 s and an empty file both
    // give 0:00 h.
    const struct
    {
        const char *file, *text;
    } uptimes[] = {
        {"3661.52 100.00\n", "1:01 h"}, {"90060.00 1.00\n", "25:01 h"}, {"59\n", "0:00 h"}, {"", "0:00 h"}};
    for (const auto &u : uptimes) {
        writeFile("/proc/uptime", u.file);
        EXPECT_EQ(element(run("getChannelInfo"), "uptime"), u.text) << u.file;
    }
}

TEST_F(ChannelInfo, RunningServiceFromPresentFollowingTable)
{
    // The expected times are fixed strings, so they hold only where the local zone shows this
    // start as 20:15, as UTC does.
    const time_t start = 1104610500; // 20:15 UTC
    // The 'empty' pfevent line yields nothing, and the next two fill now and next. Only the b0
    // linkages of the present event become sub-channels; the b1 linkage and the next event's
    // linkage are left out. The linkage matching the running reference is marked current, and its
    // name follows the service name in curService.
    dataSet("running\t1:0:7:6d67:437:1:c00000:0:0:0:\n"
            "service\t1:0:7:6d67:437:1:c00000:0:0:0:\tSport\n"
            "state\t10\ndolby\t1\nwidescreen\t4\nconfig\t/ezap/webif/lockWebIf\t0\npids\t1ff\t2\n"
            "pfevent\tempty\n"
            "pfevent\tstart=" +
            std::to_string(start) +
            "\tduration=5400\trunning=4\tname=Tatort <1>\t"
            "extended=Zeile eins\\nZeile zwei\tlinkage=437/1/6d66/b0/Feed 1\tlinkage=437/1/6d67/b0/Feed & 2\t"
            "linkage=437/1/6d68/b1/Other\n"
            "pfevent\tstart=" +
            std::to_string(start + 5400) +
            "\tduration=1800\trunning=1\tname=Tagesthemen\t"
            "linkage=437/1/6d69/b0/Skipped\n");
    // 7322 s of uptime gives 2:02 h.
    writeFile("/proc/uptime", "7322.0 1.0\n");
    // Durations show in minutes: 5400 s gives 90 and 1800 s gives 30. next_time 21:45 is the start
    // plus 5400 s. The '\n' escape in the extended text becomes a blank, and pids 1ff and 2 show
    // as 01ff and 0002.
    EXPECT_EQ(
        run("getChannelInfo"),
        header + "<ChannelInfo>\n<now_time>20:15</now_time>\n<now_duration>90</now_duration>\n"
                 "<now_text>Tatort &lt;1&gt;</now_text>\n<now_longtext>Zeile eins Zeile zwei</now_longtext>\n"
                 "<next_time>21:45</next_time>\n<next_duration>30</next_duration>\n"
                 "<next_text>Tagesthemen</next_text>\n<next_longtext></next_longtext>\n"
                 "<curService>Sport: Feed &amp; 2</curService>\n<standby>1</standby>\n"
                 "<uptime>2:02 h</uptime>\n<webiflock>0</webiflock>\n<diskgb></diskgb>\n<diskh></diskh>\n"
                 "<dolby>1</dolby>\n<crypt>0</crypt>\n<format>1</format>\n<recording>1</recording>\n"
                 "<SubChannels>\n"
                 "<channels>\n<reference>1:0:7:6d66:437:1:c00000:0:0:0:</reference>\n<name>Feed 1</name>\n"
                 "<current>0</current>\n</channels>\n"
                 "<channels>\n<reference>1:0:7:6d67:437:1:c00000:0:0:0:</reference>\n"
                 "<name>Feed &amp; 2</name>\n<current>1</current>\n</channels>\n"
                 "</SubChannels>\n<MPlayer>:31339/01ff,0002</MPlayer>\n</ChannelInfo>\n");
}

// A start of 0 prints no time. For the present event the duration still shows (600 s gives 10).
// For the next event the duration is left empty too, while its text is kept.
TEST_F(ChannelInfo, NextEventWithoutStartHasNoTimes)
{
    dataSet("running\t1:0:1:1:1:1:0:0:0:0:\n"
            "pfevent\tstart=0\tduration=600\tname=Jetzt\n"
            "pfevent\tstart=0\tduration=1200\tname=Danach\n");
    const std::string doc = run("getChannelInfo");
    EXPECT_EQ(element(doc, "now_time"), "");
    EXPECT_EQ(element(doc, "now_duration"), "10");
    EXPECT_EQ(element(doc, "next_time"), "");
    EXPECT_EQ(element(doc, "next_duration"), "");
    EXPECT_EQ(element(doc, "next_text"), "Danach");
}

// With a ref option, now and next come from that service's event lines rather than pfevent, and
// curService is that service's name. The running reference matches no linkage, so no sub-channel
// is current. crypt stays 0 although the data set has a crypt line.
TEST_F(ChannelInfo, ServiceFromTheEpgCache)
{
    const std::string ref = "1:0:1:6d66:437:1:c00000:0:0:0:";
    const time_t next = 1104616800; // 22:00 UTC
    const std::string data =
        "running\t1:0:1:1:1:1:0:0:0:0:\n"
        "crypt\t1\n"
        "service\t" +
        ref +
        "\tSender & Co\n"
        "event\t" +
        ref +
        "\tstart=0\tduration=600\tfreeca=1\tname=Erst\tlang=deu\t"
        "component=2/5\tcomponent=1/3\textended=Lang\\ntext\tlinkage=437/1/6d66/b0/Kamera 1\t"
        "linkage=437/1/6d70/b0/Kamera 2\n"
        "event\t" +
        ref + "\tstart=" + std::to_string(next) +
        "\tduration=1200\tfreeca=1\t"
        "name=Zweit\tcomponent=1/2\n";
    dataSet(data);
    EXPECT_EQ(run("getChannelInfo?ref=" + ref),
              header +
                  "<ChannelInfo>\n<now_time></now_time>\n<now_duration>10</now_duration>\n"
                  "<now_text>Erst</now_text>\n<now_longtext>Lang text</now_longtext>\n"
                  "<next_time>22:00</next_time>\n<next_duration>20</next_duration>\n"
                  "<next_text>Zweit</next_text>\n<next_longtext></next_longtext>\n"
                  "<curService>Sender &amp; Co</curService>\n<standby>0</standby>\n"
                  "<uptime>0:00 h</uptime>\n<webiflock>1</webiflock>\n<diskgb></diskgb>\n<diskh></diskh>\n"
                  "<dolby>1</dolby>\n<crypt>0</crypt>\n<format>1</format>\n<recording>0</recording>\n"
                  "<SubChannels>\n"
                  "<channels>\n<reference>1:0:7:6d66:437:1:c00000:0:0:0:</reference>\n<name>Kamera 1</name>\n"
                  "<current>0</current>\n</channels>\n"
                  "<channels>\n<reference>1:0:7:6d70:437:1:c00000:0:0:0:</reference>\n<name>Kamera 2</name>\n"
                  "<current>0</current>\n</channels>\n"
                  "</SubChannels>\n<MPlayer>:31339/ffffffff,ffffffff</MPlayer>\n</ChannelInfo>\n");

    // The sub-channel reference is written in lower case and compared byte by byte.
    const std::string subChannel = "1:0:7:6d70:437:1:c00000:0:0:0:";
    // The added service links to itself, so asking for it by reference marks Eigen current.
    dataSet(data + "service\t" + subChannel + "\tKanal\nevent\t" + subChannel +
            "\tstart=100\tduration=60\tname=Bild\tlinkage=437/1/6d70/b0/Eigen\n");
    EXPECT_NE(run("getChannelInfo?ref=" + subChannel).find("<name>Eigen</name>\n<current>1</current>"),
              std::string::npos);
    EXPECT_NE(run("getChannelInfo?ref=1:0:7:6D70:437:1:c00000:0:0:0:")
                  .find("<name>Eigen</name>\n<current>0</current>"),
              std::string::npos);
}

TEST_F(ChannelInfo, UnknownServiceKeepsEveryElement)
{
    // For a ref with no service or event line, every element is still written, empty or 0. dolby
    // is 0 despite the data set's dolby line, and SubChannels is written with nothing between its
    // tags.
    dataSet("running\t1:0:1:1:1:1:0:0:0:0:\ndolby\t1\n");
    const std::string doc = run("getChannelInfo?ref=1:0:1:99:1:1:0:0:0:0:");
    EXPECT_EQ(element(doc, "curService"), "");
    EXPECT_EQ(element(doc, "now_text"), "");
    EXPECT_EQ(element(doc, "dolby"), "0");
    EXPECT_NE(doc.find("<SubChannels></SubChannels>\n<MPlayer>"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
class ChannelList : public PluginFixture
{
protected:
    // radioBouquets holds Zeta before Alpha, Alpha holds Bayern then Antenne, and Zeta holds
    // Antenne alone. This puts both levels out of name order, so any sorting becomes visible.
    const std::string radioBouquets = "1:15:fffffffc:4:0:0:0:0:0:0:";
    const std::string alpha = "4097:7:0:3:0:0:0:0:0:0:";
    const std::string zeta = "4097:7:0:2:0:0:0:0:0:0:";
    const std::string bayern = "1:0:2:10:437:1:c00000:0:0:0:";
    const std::string antenne = "1:0:2:11:437:1:c00000:0:0:0:";
    // Taken once per test, so the event starts in the data set and the expected hhmm texts agree.
    time_t now = std::time(nullptr);

    // Bayern 3 has an event that has already ended (started an hour ago, 30 minutes long) and a
    // running one (started ten minutes ago, an hour long); only the running one is listed. Antenne
    // has no event, so only its name is shown.
    std::string base()
    {
        return "entry\t" + radioBouquets + "\t" + zeta +
               "\tZeta\n"
               "entry\t" +
               radioBouquets + "\t" + alpha +
               "\tAlpha\n"
               "entry\t" +
               alpha + "\t" + bayern +
               "\n"
               "entry\t" +
               alpha + "\t" + antenne +
               "\n"
               "entry\t" +
               zeta + "\t" + antenne +
               "\n"
               "service\t" +
               bayern +
               "\tBayern 3\n"
               "service\t" +
               antenne +
               "\tAntenne & Co\n"
               "event\t" +
               bayern + "\tstart=" + std::to_string(now - 3600) +
               "\tduration=1800\tname=Vorher\n"
               "event\t" +
               bayern + "\tstart=" + std::to_string(now - 600) + "\tduration=3600\tname=Musik\n";
    }
    std::string service(const std::string &ref, const std::string &xml)
    {
        return "<service>\n<reference>" + ref + "</reference>\n" + xml + "</service>\n";
    }
    // 3600 s shows as 60 minutes, and the start is the local HH:MM of now - 600.
    std::string musik()
    {
        return "<name>Bayern 3</name>\n<event>\n<event_start>" + hhmm(now - 600) +
               "</event_start>\n<event_duration>60</event_duration>\n<short_description>Musik"
               "</short_description>\n</event>\n";
    }
};

// zapmode 1 with zapsubmode 2 lists the bouquets under radioBouquets sorted by name, Alpha before
// Zeta. Only the first bouquet has its services filled, also sorted (Antenne before Bayern).
// Zeta's services stay empty although it holds Antenne. The chosen values end up in zapMode and
// zapSubMode.
TEST_F(ChannelList, RadioBouquetsSortedOnlyTheFirstOpened)
{
    dataSet(base());
    EXPECT_EQ(run("getChannelList?zapmode=1&zapsubmode=2"),
              header +
                  "<ChannelList>\n"
                  "<bouquet>\n<reference>" +
                  alpha + "</reference>\n<name>Alpha</name>\n<services>\n" +
                  service(antenne, "<name>Antenne &amp; Co</name>\n") + service(bayern, musik()) +
                  "</services>\n</bouquet>\n"
                  "<bouquet>\n<reference>" +
                  zeta +
                  "</reference>\n<name>Zeta</name>\n<services>\n"
                  "</services>\n</bouquet>\n</ChannelList>\n");
    EXPECT_EQ(zapMode, 1);
    EXPECT_EQ(zapSubMode, 2);
}

// References carry file paths, which may hold "&" or "<": they are escaped like every other value.
TEST_F(ChannelList, ReferencesAreEscaped)
{
    const std::string odd = "4097:7:0:9:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.a&b<c.radio";
    dataSet("entry\t" + radioBouquets + "\t" + odd + "\tOdd\n");
    EXPECT_EQ(run("getChannelList?zapmode=1&zapsubmode=2"),
              header +
                  "<ChannelList>\n<bouquet>\n<reference>4097:7:0:9:0:0:0:0:0:0:/var/tuxbox/config/enigma/"
                  "userbouquet.a&amp;b&lt;c.radio</reference>\n<name>Odd</name>\n<services>\n"
                  "</services>\n</bouquet>\n</ChannelList>\n");
}

// all holds Zeta, then Alpha, and mode 0/4 lists them in that order with only the first opened.
// Out-of-range or unknown zap values fall back to 0 and 4 with that same list, and zapsubmode 7
// ignores the given path. zapsubmode 0, mode=other, and a path naming a service rather than a list
// each give an empty list. zapsubmode 1 with a path lists that bouquet's services in entry order.
TEST_F(ChannelList, ZapValuesChooseTheList)
{
    const std::string all = "4097:7:0:6:0:0:0:0:0:0:";
    dataSet(base() + "entry\t" + all + "\t" + zeta + "\tZeta\nentry\t" + all + "\t" + alpha + "\tAlpha\n");
    const std::string unsortedAll =
        header + "<ChannelList>\n<bouquet>\n<reference>" + zeta +
        "</reference>\n<name>Zeta</name>\n<services>\n" +
        service(antenne, "<name>Antenne &amp; Co</name>\n") +
        "</services>\n</bouquet>\n<bouquet>\n<reference>" + alpha +
        "</reference>\n<name>Alpha</name>\n<services>\n</services>\n</bouquet>\n</ChannelList>\n";
    const struct
    {
        std::string options;
        std::string expected;
        int zapMode, zapSubMode;
    } cases[] = {
        {"zapmode=0&zapsubmode=4", unsortedAll, 0, 4},
        {"zapsubmode=0", header + "<ChannelList>\n</ChannelList>\n", 0, 0},
        {"zapsubmode=7&path=" + alpha, unsortedAll, 0, 4},
        {"zapmode=-1", unsortedAll, 0, 4},
        {"zapmode=2&zapsubmode=1", unsortedAll, 0, 4},
        {"mode=other&zapmode=1", header + "<ChannelList>\n</ChannelList>\n", 0, 4},
        {"zapmode=0&zapsubmode=4&path=" + bayern, header + "<ChannelList>\n</ChannelList>\n", 0, 4},
        {"zapmode=0&zapsubmode=1&path=" + alpha,
         header + "<ChannelList>\n" + service(bayern, musik()) +
             service(antenne, "<name>Antenne &amp; Co</name>\n") + "</ChannelList>\n",
         0, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run("getChannelList?" + c.options), c.expected) << c.options;
        EXPECT_EQ(zapMode, c.zapMode) << c.options;
        EXPECT_EQ(zapSubMode, c.zapSubMode) << c.options;
    }
}

TEST_F(ChannelList, GivenPathFollowsEveryEntry)
{
    const std::string list = "1:7:1:0:0:0:0:0:0:0:";
    dataSet(base() + "entry\t" + list + "\t" + alpha + "\tAlpha\nentry\t" + list + "\t" + bayern + "\n");
    // The list holds the bouquet Alpha and the service Bayern. The bouquet is shown with its name
    // and then followed, so its own entries come before the list's second entry, and Bayern
    // appears twice.
    EXPECT_EQ(run("getChannelList?zapmode=0&zapsubmode=1&path=" + list),
              header + "<ChannelList>\n" + service(alpha, "<name>Alpha</name>\n") + service(bayern, musik()) +
                  service(antenne, "<name>Antenne &amp; Co</name>\n") + service(bayern, musik()) +
                  "</ChannelList>\n");
}

// B sorts before the three services named X by bytes. x1 is first among the entries but last in
// the result: it differs from x2 and x3 only by its running event. x2 and x3, identical in
// content, keep their entry order.
TEST_F(ChannelList, SortingIsByteOrderAndStable)
{
    const std::string list = "1:7:1:0:0:0:0:0:0:0:";
    const std::string x1 = "1:0:1:21:1:1:0:0:0:0:", x2 = "1:0:1:22:1:1:0:0:0:0:",
                      x3 = "1:0:1:23:1:1:0:0:0:0:", b = "1:0:1:24:1:1:0:0:0:0:";
    dataSet("entry\t" + list + "\t" + x1 + "\tX\nentry\t" + list + "\t" + x2 + "\tX\nentry\t" + list + "\t" +
            b + "\tB\nentry\t" + list + "\t" + x3 +
            "\tX\n"
            "event\t" +
            x1 + "\tstart=" + std::to_string(now - 60) + "\tduration=120\tname=Jetzt\n");
    const std::string jetzt = "<name>X</name>\n<event>\n<event_start>" + hhmm(now - 60) +
                              "</event_start>\n<event_duration>2</event_duration>\n<short_description>Jetzt"
                              "</short_description>\n</event>\n";
    EXPECT_EQ(run("getChannelList?zapmode=0&zapsubmode=3&path=" + list),
              header + "<ChannelList>\n" + service(b, "<name>B</name>\n") + service(x2, "<name>X</name>\n") +
                  service(x3, "<name>X</name>\n") + service(x1, jetzt) + "</ChannelList>\n");
}

// Two entries never show: the one without a name and the one with the odd reference. The locked
// adult service is also left out while parentallock is 1 with a nonzero second value. Setting the
// lock to 0, or the second value to 0, shows it again.
TEST_F(ChannelList, LockedAndNamelessEntriesAreLeftOut)
{
    const std::string list = "1:7:1:0:0:0:0:0:0:0:";
    const std::string kids = "1:0:1:31:1:1:0:0:0:0:", adult = "1:0:1:32:1:1:0:0:0:0:",
                      nameless = "1:0:1:33:1:1:0:0:0:0:", odd = "1:0:ffffffff:34:5:1:0:0:0:0:";
    const std::string data = "entry\t" + list + "\t" + kids + "\tKids\nentry\t" + list + "\t" + adult +
                             "\tAdult\nentry\t" + list + "\t" + nameless + "\nentry\t" + list + "\t" + odd +
                             "\tOdd\nlocked\t" + adult + "\n";
    const std::string withAdult = header + "<ChannelList>\n" + service(kids, "<name>Kids</name>\n") +
                                  service(adult, "<name>Adult</name>\n") + "</ChannelList>\n";
    const std::string withoutAdult =
        header + "<ChannelList>\n" + service(kids, "<name>Kids</name>\n") + "</ChannelList>\n";
    const struct
    {
        const char *lock;
        std::string expected;
    } cases[] = {
        {"parentallock\t1\t1234\n", withoutAdult},
        {"parentallock\t0\t1234\n", withAdult},
        {"parentallock\t1\t0\n", withAdult},
    };
    for (const auto &c : cases) {
        dataSet(data + c.lock);
        EXPECT_EQ(run("getChannelList?zapmode=0&zapsubmode=1&path=" + list), c.expected) << c.lock;
    }
}

// ---------------------------------------------------------------------------------------------
class EPGSearch : public PluginFixture
{
protected:
    // The entries list two, then one, then a reference with no service line. Results follow that
    // entry order, and the third reference's matching event is left out. Of one's events, Sport
    // matches only in its extended text, which is not searched.
    const std::string allTV = "1:15:fffffffe:12:ffffffff:0:0:0:0:0:";
    const std::string one = "1:0:1:6d66:437:1:c00000:0:0:0:";
    const std::string two = "1:0:1:6d67:437:1:c00000:0:0:0:/a&b";
    const std::string data = "entry\t" + allTV + "\t" + two +
                             "\n"
                             "entry\t" +
                             allTV + "\t" + one +
                             "\n"
                             "entry\t" +
                             allTV +
                             "\t1:0:1:99:1:1:0:0:0:0:\n"
                             "service\t" +
                             one +
                             "\tEins & Co\n"
                             "service\t" +
                             two +
                             "\tZwei\n"
                             "event\t" +
                             one +
                             "\tstart=1000\tduration=60\tname=News\textended=Heute\n"
                             "event\t" +
                             one +
                             "\tstart=2000\tduration=60\tname=Sport\textended=news of the day\n"
                             "event\t" +
                             one +
                             "\tstart=3000\tduration=60\tname=NEWS & Wetter\n"
                             "event\t" +
                             one +
                             "\tstart=4000\tduration=60\tname=Late news\n"
                             "event\t" +
                             two +
                             "\tstart=1500\tduration=90\tname=Newsflash\n"
                             "event\t1:0:1:99:1:1:0:0:0:0:\tstart=1500\tduration=90\tname=No record news\n";

    // Expected event block; longText defaults to empty for events without extended text.
    std::string event(const std::string &text, int start, int duration, const std::string &longText = "")
    {
        return "<event>\n<text>" + text + "</text>\n<longtext>" + longText + "</longtext>\n<event_start>" +
               std::to_string(start) + "</event_start>\n<event_duration>" + std::to_string(duration) +
               "</event_duration>\n</event>\n";
    }
    std::string doc(const std::string &blocks) { return header + "<EPGSearch>\n" + blocks + "</EPGSearch>"; }
    std::string serviceOne(const std::string &events)
    {
        return "<service>\n<reference>" + one + "</reference>\n<name>Eins &amp; Co</name>\n" + events +
               "</service>\n";
    }
    std::string serviceTwo()
    {
        // The reference is escaped like every other value.
        return "<service>\n<reference>1:0:1:6d67:437:1:c00000:0:0:0:/a&amp;b</reference>\n<name>Zwei</"
               "name>\n" +
               event("Newsflash", 1500, 90) + "</service>\n";
    }
};

// Titles match regardless of case, and 'text=' or no text gives no results. An empty begin counts
// as none. With begin 2500 or 3000, service one keeps only matches starting at or after begin. Yet
// Newsflash at 1500 stays, and begin=99999 keeps everything, so a service with no match at or
// after begin keeps all of its matches.
TEST_F(EPGSearch, TitlesContainingTheText)
{
    dataSet(data);
    const std::string allOfOne = event("News", 1000, 60, "Heute") + event("NEWS &amp; Wetter", 3000, 60) +
                                 event("Late news", 4000, 60);
    const struct
    {
        std::string options;
        std::string expected;
    } cases[] = {
        {"text=news", doc(serviceTwo() + serviceOne(allOfOne))},
        {"text=news&begin=", doc(serviceTwo() + serviceOne(allOfOne))},
        {"text=news&begin=2500",
         doc(serviceTwo() + serviceOne(event("NEWS &amp; Wetter", 3000, 60) + event("Late news", 4000, 60)))},
        {"text=news&begin=3000",
         doc(serviceTwo() + serviceOne(event("NEWS &amp; Wetter", 3000, 60) + event("Late news", 4000, 60)))},
        {"text=news&begin=99999", doc(serviceTwo() + serviceOne(allOfOne))},
        {"text=LATE", doc(serviceOne(event("Late news", 4000, 60)))},
        {"text=of the day", doc("")},
        {"text=", doc("")},
        {"begin=100", doc("")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run("getEPGSearch?" + c.options), c.expected) << c.options;
}

// A serviceinterface value of 0 gives the empty document even though titles match.
TEST_F(EPGSearch, NoServiceInterfaceGivesTheEmptyDocument)
{
    dataSet(data + "serviceinterface\t0\n");
    EXPECT_EQ(run("getEPGSearch?text=news"), doc(""));
}

} // namespace
