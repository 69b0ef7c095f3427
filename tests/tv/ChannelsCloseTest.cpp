// The window closed from a zero-delay timer while a handler of the TV-list server yields, as a
// user's click would: the handler ends without the released server and asks nothing more.
#include "tests/tv/ChannelsViewFixture.h"

#include <functional>

using namespace channelstest;

namespace {

class ChannelsCloseTest;

struct CloseRow
{
    const char *name;
    // Set up after the start-up chain, then run inside the event loop.
    std::function<void(ChannelsCloseTest &)> act;
    // True once the handler the close is aimed at runs (and yields next).
    std::function<bool(ChannelsCloseTest &)> inside;
};

class ChannelsCloseTest : public ChannelsViewTest, public ::testing::WithParamInterface<CloseRow>
{
public:
    bool held(const QString &path) const
    {
        for (const QJsonObject &entry : receiver->httpRequests())
            if (entry.value("event").toString() == QLatin1String("held") &&
                entry.value("path").toString() == path)
                return true;
        return false;
    }
    using ChannelsViewTest::form;
    using ChannelsViewTest::panelEvent;
    using ChannelsViewTest::receiver;
    using ChannelsViewTest::view;
};

} // namespace

TEST_P(ChannelsCloseTest, ClosingInsideTheHandlerEndsItWithoutTheServer)
{
    const CloseRow &row = GetParam();
    start();
    EXPECT_TRUE(closeWhen([&] { return row.inside(*this); }, [&] { row.act(*this); }))
        << "the handler never ran";
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(form().lcGetTVList);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, ChannelsCloseTest,
    ::testing::Values(
        // Live TV starts after the switch and waits for its playlist; the box status follows it.
        CloseRow{"LiveTVAfterASwitch",
                 [](ChannelsCloseTest &t) {
                     qhs::UserSettings.StartVLCStreamingAfterSwitching = 1;
                     t.receiver->setData(
                         {{"hold", QJsonObject{{"paths", QJsonArray{"/video.m3u"}}, {"seconds", 20}}}});
                     t.view().SwitchChannel(Zdf, true);
                 },
                 [](ChannelsCloseTest &t) { return t.held(QStringLiteral("/video.m3u")); }},
        // The audio answer shows the event, yields, then asks for the lists.
        CloseRow{"AudioAnswer", [](ChannelsCloseTest &t) { t.view().Initialisieren(); },
                 [](ChannelsCloseTest &t) { return !t.panelEvent().isEmpty(); }},
        // The first list names no bouquet: the search for the running one yields, then asks.
        CloseRow{"CurrentBouquetSearch",
                 [](ChannelsCloseTest &t) {
                     t.form().SetStatusText(QString());
                     t.view().Initialisieren();
                 },
                 [](ChannelsCloseTest &t) {
                     return t.form().StatusText() == QLatin1String("Searching for current Bouquet...");
                 }}),
    [](const ::testing::TestParamInfo<CloseRow> &info) { return std::string(info.param.name); });
