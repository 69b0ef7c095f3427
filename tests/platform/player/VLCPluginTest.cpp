// The player control over a recording engine: how playlist, options, variables, volume and state
// changes reach the engine.
#include "platform/player/VLCPlugin.h"
#include "platform/player/VLCOptions.h"
#include "tests/platform/player/RecordingPlayerBackend.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using qhs::player::PlayerState;
using qhs::player::VLCPlugin;
namespace VLCOptions = qhs::player::VLCOptions;
using playertest::RecordingPlayerBackend;

namespace {

// One media option as the caller gives it and as it must be handed on to the engine.
struct TranslationCase
{
    const char *given;
    const char *handedOn;
};

TEST(VLCOptionsTest, OptionsNamedTheOldWayAreTranslated)
{
    // Only ":vout-filter" with a value is renamed to ":video-filter"; a bare ":input-repeat" gets
    // the count 65535 while one with a count keeps it; anything else, a bare ":vout-filter" and
    // the empty text included, passes through unchanged.
    const TranslationCase cases[] = {
        {":vout-filter=deinterlace", ":video-filter=deinterlace"},
        {":input-repeat", ":input-repeat=65535"},
        {":input-repeat=3", ":input-repeat=3"},
        {":deinterlace-mode=bob", ":deinterlace-mode=bob"},
        {":audio-track=1", ":audio-track=1"},
        {":vout-filter", ":vout-filter"},
        {"", ""},
    };
    for (const TranslationCase &c : cases)
        EXPECT_EQ(VLCOptions::TranslateOption(QString::fromUtf8(c.given)), QString::fromUtf8(c.handedOn))
            << c.given;
}

TEST(VLCOptionsTest, OptionListTakesNullListsAndTextsOnly)
{
    // A null value gives no options, a string list is translated item by item, and a variant list
    // of strings or a single string each become a list; any other type, here an int, throws
    // invalid_argument.
    EXPECT_TRUE(VLCOptions::OptionList(QVariant()).isEmpty());
    EXPECT_EQ(VLCOptions::OptionList(QStringList{":input-repeat", ":vout-filter=deinterlace"}),
              (QStringList{":input-repeat=65535", ":video-filter=deinterlace"}));
    EXPECT_EQ(VLCOptions::OptionList(QVariantList{QStringLiteral(":a=1")}), QStringList{":a=1"});
    EXPECT_EQ(VLCOptions::OptionList(QStringLiteral(":a=1")), QStringList{":a=1"});
    EXPECT_THROW(VLCOptions::OptionList(QVariant(12)), std::invalid_argument);
}

TEST(VLCOptionsTest, ConfVariablesBecomeMediaOptions)
{
    // The "conf::" prefix is stripped and the rest becomes ":name=value"; a name without the
    // prefix, or with nothing after it, throws.
    EXPECT_EQ(VLCOptions::VariableOption("conf::audio-visual", "visual"), ":audio-visual=visual");
    EXPECT_EQ(VLCOptions::VariableOption("conf::effect-list", "spectrometer"), ":effect-list=spectrometer");
    EXPECT_THROW(VLCOptions::VariableOption("audio-visual", "goom"), std::invalid_argument);
    EXPECT_THROW(VLCOptions::VariableOption("conf::", "goom"), std::invalid_argument);
}

class VLCPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<RecordingPlayerBackend>();
        // The player owns the backend after setBackend; this pointer stays valid for as long as
        // the player lives.
        engine = backend.get();
        player.setBackend(std::move(backend));
        // Cleared so each test sees only the engine calls its own steps cause.
        engine->calls.clear();
    }

    VLCPlugin player;
    RecordingPlayerBackend *engine = nullptr;
};

TEST_F(VLCPluginTest, AppendAndGoAtTheEndPlaysThatItemOnce)
{
    player.addTarget("http://a/0,1", QStringList{":input-repeat"}, VLCPlugin::PlayListAppendAndGo,
                     VLCPlugin::PlayListEnd);
    player.play();
    player.addTarget("http://b/0,2", QVariant(), VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    player.play();
    testsupport::settle(50);

    // The item is started with playItem at its index, not with play; the second add lands at index
    // 1, and no options show as nothing after the bar. The settle lets any posted start run, so a
    // second start would show here.
    EXPECT_EQ(engine->calls, (QStringList{"insert 0 http://a/0,1 | :input-repeat=65535", "playItem 0",
                                          "insert 1 http://b/0,2 | ", "playItem 1"}));
    ASSERT_EQ(player.Playlist().size(), 2);
    EXPECT_EQ(player.Playlist()[0].uri, "http://a/0,1");
    EXPECT_EQ(player.Playlist()[0].options, QStringList{":input-repeat=65535"});
    EXPECT_TRUE(player.Playlist()[1].options.isEmpty());
}

TEST_F(VLCPluginTest, GoWithoutPlayStartsOnceTheEventLoopRuns)
{
    player.addTarget("http://a/", QVariant(), VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    // Right after addTarget only the insert has reached the engine; the start is posted and needs
    // the event loop that waitFor runs.
    EXPECT_EQ(engine->calls, QStringList{"insert 0 http://a/ | "});
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->calls.size() == 2; }));
    EXPECT_EQ(engine->calls.last(), "playItem 0");
    // A play after that plays the list, it does not start the item again.
    player.play();
    testsupport::settle(20);
    EXPECT_EQ(engine->calls, (QStringList{"insert 0 http://a/ | ", "playItem 0", "play"}));
}

TEST_F(VLCPluginTest, StopRightAfterAddingKeepsTheItemFromStarting)
{
    player.addTarget("http://a/", QVariant(), VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    player.stop();
    testsupport::settle(30);
    // A stop before the event loop runs cancels the posted start, so no playItem follows.
    EXPECT_EQ(engine->calls, (QStringList{"insert 0 http://a/ | ", "stop"}));
}

TEST_F(VLCPluginTest, VariablesBecomeOptionsOfTheMediaPlayedNextOnly)
{
    // Set after adding, before play: the added media is put in again with them.
    player.addTarget("http://radio/", QVariant(), VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    // Set after the media was added but before play, so item 0 is put in again by replace with
    // these options before it starts.
    player.setVariable("conf::audio-visual", "visual");
    player.setVariable("conf::effect-list", "scope");
    player.play();
    // Set before adding: options of that media.
    player.setVariable("conf::audio-visual", "goom");
    player.addTarget("http://radio/2", QVariant(), VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    player.play();
    // Used up: the next media has none.
    player.addTarget("http://radio/3", QVariant(), VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    player.play();

    EXPECT_EQ(engine->calls, (QStringList{"insert 0 http://radio/ | ",
                                          "replace 0 http://radio/ | :audio-visual=visual :effect-list=scope",
                                          "playItem 0", "insert 1 http://radio/2 | :audio-visual=goom",
                                          "playItem 1", "insert 2 http://radio/3 | ", "playItem 2"}));
    // The playlist keeps the options of the replace, not of the first insert.
    EXPECT_EQ(player.Playlist()[0].options, (QStringList{":audio-visual=visual", ":effect-list=scope"}));
}

TEST_F(VLCPluginTest, UnknownModesPositionsAndVariablesAreRefused)
{
    // Mode 2 is no known mode, and PlayListGo without an append is refused too.
    EXPECT_THROW(player.addTarget("http://a/", QVariant(), 2, VLCPlugin::PlayListEnd), std::invalid_argument);
    EXPECT_THROW(player.addTarget("http://a/", QVariant(), VLCPlugin::PlayListGo, VLCPlugin::PlayListEnd),
                 std::invalid_argument);
    // On an empty list only its end is a valid position: 1 and -1 are out of range.
    EXPECT_THROW(player.addTarget("http://a/", QVariant(), VLCPlugin::PlayListAppend, 1), std::out_of_range);
    EXPECT_THROW(player.addTarget("http://a/", QVariant(), VLCPlugin::PlayListAppend, -1), std::out_of_range);
    EXPECT_THROW(player.setVariable("audio-visual", "goom"), std::invalid_argument);
    EXPECT_TRUE(player.Playlist().isEmpty());
    // Refused calls change neither the playlist nor the engine.
    EXPECT_TRUE(engine->calls.isEmpty());
    // Position 0 of an empty list is its end.
    player.addTarget("http://a/", QVariant(), VLCPlugin::PlayListAppend, 0);
    EXPECT_EQ(engine->calls, QStringList{"insert 0 http://a/ | "});
}

TEST_F(VLCPluginTest, VolumeReadsTheLastValueSetWhileTheEngineHasNoAudioOutput)
{
    // Before any set, Volume reports DefaultVolume.
    EXPECT_EQ(player.Volume(), VLCPlugin::DefaultVolume);
    // -1 stands for an engine without audio output, so Volume returns the last value set, clamped
    // to 0..100: 150 reads 100 and -4 reads 0.
    engine->reportedVolume = -1;
    player.setVolume(70);
    EXPECT_EQ(player.Volume(), 70);
    player.setVolume(150);
    EXPECT_EQ(player.Volume(), 100);
    player.setVolume(-4);
    EXPECT_EQ(player.Volume(), 0);
    // An output that takes the volume but reports another (the dummy one says 0) is not believed.
    engine->reportedVolume = 0;
    engine->keepsVolume = false;
    player.setVolume(25);
    // The engine took 25 but keeps reporting 0, and the player still reports 25.
    EXPECT_EQ(player.Volume(), 25);
}

TEST_F(VLCPluginTest, VolumeIsTheEnginesOwnWhenItKeepsIt)
{
    // With a reported volume of 0 or more and keepsVolume true, setVolume(60) stores 60 in the
    // engine, and Volume then reads the engine's value, so a change made inside it to 45 shows.
    engine->reportedVolume = 10; // the recording engine keeps what it is given from now on
    player.setVolume(60);
    EXPECT_EQ(player.Volume(), 60);
    engine->reportedVolume = 45; // changed inside the engine
    EXPECT_EQ(player.Volume(), 45);
}

TEST_F(VLCPluginTest, SettingTheVolumeUnmutes)
{
    player.toggleMute();
    EXPECT_TRUE(engine->muted);
    player.setVolume(40);
    EXPECT_FALSE(engine->muted);
    // Setting the volume sends "mute 0" before "volume 40", so a muted engine becomes audible.
    EXPECT_EQ(engine->calls, (QStringList{"toggleMute", "mute 0", "volume 40"}));
}

TEST_F(VLCPluginTest, EngineStatesArriveOnTheWidgetsThread)
{
    QList<PlayerState> states;
    QList<QThread *> threads;
    int errors = 0;
    QObject::connect(&player, &VLCPlugin::StateChanged, [&](PlayerState state) {
        states << state;
        threads << QThread::currentThread();
    });
    QObject::connect(&player, &VLCPlugin::EncounteredError, [&] { ++errors; });

    std::thread engineThread([&] {
        engine->emitState(PlayerState::Opening);
        engine->emitState(PlayerState::Playing);
        engine->emitState(PlayerState::Error);
    });
    // The engine's thread has finished all three reports before any slot could run.
    engineThread.join();
    EXPECT_TRUE(states.isEmpty()); // posted, not called on the engine's thread
    // waitFor runs the event loop that delivers the posted states.
    ASSERT_TRUE(testsupport::waitFor([&] { return states.size() == 3; }));
    EXPECT_EQ(states, (QList<PlayerState>{PlayerState::Opening, PlayerState::Playing, PlayerState::Error}));
    for (QThread *thread : threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    // Only the Error state also raises EncounteredError, so it fires once beside the three state
    // changes.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(player.State(), PlayerState::Error);
}

// An engine without a picture output fails at every picture: the stream starts over once without
// video and NoPicture is said once; a report that comes after a stop starts nothing.
TEST_F(VLCPluginTest, WithoutAPictureOutputTheStreamPlaysOnWithoutVideoSaidOnce)
{
    int said = 0;
    QObject::connect(&player, &VLCPlugin::NoPicture, [&] { ++said; });
    player.addTarget("http://a/0,1", QStringList{":audio-track=1"}, VLCPlugin::PlayListAppendAndGo,
                     VLCPlugin::PlayListEnd);
    player.play();
    // Set after play; the restart without video must not clear it.
    player.SetNotice("no picture");
    std::thread engineThread([&] {
        for (int i = 0; i < 5; ++i)
            engine->emitNoPicture();
    });
    engineThread.join();
    ASSERT_TRUE(testsupport::waitFor([&] { return said > 0; }));
    testsupport::settle(30);
    EXPECT_EQ(said, 1);
    // Five reports lead to a single restart: ":no-video" is added after the item's own options,
    // then the item is played again.
    EXPECT_EQ(engine->calls,
              (QStringList{"insert 0 http://a/0,1 | :audio-track=1", "playItem 0",
                           "replace 0 http://a/0,1 | :audio-track=1 :no-video", "playItem 0"}));
    EXPECT_EQ(player.Notice(), "no picture");

    player.stop();
    // A stop clears the notice.
    EXPECT_TRUE(player.Notice().isEmpty());
    player.addTarget("http://b/", QVariant(), VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    player.play();
    player.stop();
    engine->calls.clear();
    engine->emitNoPicture();
    testsupport::settle(30);
    // A report arriving after a stop starts nothing and says nothing.
    EXPECT_TRUE(engine->calls.isEmpty());
    EXPECT_EQ(said, 1);
}

TEST(VLCPluginReleaseTest, AStateChangePostedBeforeTheReleaseIsDropped)
{
    auto backend = std::make_unique<RecordingPlayerBackend>();
    RecordingPlayerBackend *engine = backend.get();
    int changes = 0;
    {
        VLCPlugin player;
        player.setBackend(std::move(backend));
        QObject::connect(&player, &VLCPlugin::StateChanged, [&] { ++changes; });
        // The change is posted to the event loop, but the player is destroyed before that loop
        // runs.
        engine->emitState(PlayerState::Playing);
    }
    testsupport::settle(30);
    // Running the loop afterwards must not deliver the dropped change.
    EXPECT_EQ(changes, 0);
}

} // namespace
