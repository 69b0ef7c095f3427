// Live TV in the main window against the simulated receiver: the request, the player it starts,
// the toolbar's buttons, the volume and the maximised pane.
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/cSplitter.h"
#include "platform/player/VLCPlugin.h"
#include "platform/ui/IconContrast.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/platform/player/RecordingPlayerBackend.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StallProbe.h"
#include "tests/support/WaitFor.h"
#include "tests/tv/RecordingEngines.h"
#include "tv/LiveTVView.h"
#include "tv/VistrelDisplay.h"

#include <QComboBox>
#include <QFile>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

using playertest::RecordingPlayerBackend;
using qhs::player::PlayerState;
using qhs::player::VLCPlugin;

namespace {

// Milliseconds allowed for the real player engine to reach a state. It is used only in tests that
// open the window without recording engines, where the first start also loads the engine.
constexpr int kGenerousMs = 20000;

// Tests that loop over cases reset m_window and receiver at the end of each pass. The next
// startReceiver and open or openRecording then build both afresh with that pass's options.
class LiveTVWindowTest : public mainwindowtest::MainWindowTest
{
protected:
    // A receiver whose data set has these live-TV values ("" for none).
    void startReceiver(const QByteArray &liveTV = {}, const QString &password = QStringLiteral("dreambox"))
    {
        testsupport::SimulatedReceiver::Options options;
        if (!liveTV.isEmpty()) {
            QFile data(m_dir.filePath("livetv.json"));
            EXPECT_TRUE(data.open(QIODevice::WriteOnly));
            data.write(R"({"livetv": )" + liveTV + "}");
            options.dataFile = data.fileName();
        }
        // emplace replaces any receiver left from an earlier pass, so the profile lines below
        // always point at the one just started.
        receiver.emplace(options);
        // Host, user and HTTP port come from the running receiver, so this must follow its start.
        // The password is the argument, so passing "wrong" lets a case make the receiver refuse
        // the login.
        qhs::CurrentProfile->IP = receiver->host();
        qhs::CurrentProfile->UserName = receiver->user();
        qhs::CurrentProfile->Passwort = password;
        qhs::CurrentProfile->HTTPPort = QString::number(receiver->httpPort());
    }

    // The window with recording engines in both players.
    qhs::frmQuillhavenSuite &openRecording()
    {
        qhs::frmQuillhavenSuite &form = open();
        // The recording engines stand in both players and log each call as a text line such as
        // "stop", "insert 0 <address> | <options>" or "playItem 0". tvEngine and radioEngine point
        // at them for the checks.
        const livetvtest::RecordingEngines engines = livetvtest::installRecordingEngines(form);
        tvEngine = engines.tv;
        radioEngine = engines.radio;
        return form;
    }

    void click(const QString &key)
    {
        qhs::ui::Toolbar &bar = *window().cToolbar1;
        const int index = bar.ButtonIndex(key);
        // Mute, Max and AOT with a non-zero button style are toggles. Their pressed state is
        // flipped here before the handler runs, so the handler reads the new state. Other buttons
        // are only triggered.
        if (bar.ButtonStyle(index) != 0 && (key == "Mute" || key == "Max" || key == "AOT"))
            bar.SetButtonPressed(index, !bar.ButtonPressed(index));
        // The live-TV view's handler is called directly with the button's index, as the toolbar
        // would call it.
        window().LiveTV().cToolbar1_ButtonClick(index);
    }

    QString streamPath() const
    {
        // Returns the path of the first logged request whose proto is "stream", or an empty string
        // if there was none.
        for (const QJsonObject &entry : receiver->requests())
            if (entry.value("proto").toString() == "stream")
                return entry.value("path").toString();
        return {};
    }

    // Texts are looked up by id in the language table, so expectations follow the loaded table and
    // not fixed strings.
    QString text(qint16 id) const { return qhs::mdLanguage::LoadLanguageString(id); }

    // Holds the live-TV data file and lives as long as the fixture.
    QTemporaryDir m_dir;
    // Optional so that startReceiver can start it with per-test options and loops can reset it
    // between passes.
    std::optional<testsupport::SimulatedReceiver> receiver;
    RecordingPlayerBackend *tvEngine = nullptr;
    RecordingPlayerBackend *radioEngine = nullptr;
};

TEST_F(LiveTVWindowTest, StartTVPlaysTheReceiversStreamAndStopTVStopsIt)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = open();
    click("StartTV");

    QStringList log;
    for (const QJsonObject &entry : receiver->requests())
        log << entry.value("proto").toString() + u' ' + entry.value("path").toString();
    ASSERT_TRUE(
        testsupport::waitFor([&] { return form.VLCPlugin1->State() == PlayerState::Playing; }, kGenerousMs))
        << form.StatusText().toStdString();
    // Only the log read once the player plays is checked. By then it holds both the playlist fetch
    // over HTTP and the player's own stream request, in that order.
    log.clear();
    for (const QJsonObject &entry : receiver->requests())
        log << entry.value("proto").toString() + u' ' + entry.value("path").toString();
    EXPECT_EQ(log, (QStringList{"http /video.m3u", "stream /0,0064,0065,0066"}));
    EXPECT_EQ(form.StatusText(), text(2002));
    // TV mode shows the first player and hides the second.
    EXPECT_TRUE(form.VLCPlugin1->isVisibleTo(&form));
    EXPECT_FALSE(form.VLCPlugin2->isVisibleTo(&form));

    // The real engine must come back to Stopped after StopTV.
    click("StopTV");
    ASSERT_TRUE(
        testsupport::waitFor([&] { return form.VLCPlugin1->State() == PlayerState::Stopped; }, kGenerousMs));
}

namespace {
// The names of the engine's plugins this process has mapped.
QSet<QString> mappedPlugins()
{
    // Reads the process's memory map from /proc, which exists on Linux. If it cannot be opened,
    // the set is returned empty.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QSet<QString> plugins;
    if (!maps.open(QIODevice::ReadOnly))
        return plugins;
    // The file name after the last slash is kept. A plugin mapped in several regions therefore
    // counts once.
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.endsWith("_plugin.so"))
            plugins.insert(QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1)));
    return plugins;
}
} // namespace

// TV and radio open the receiver's transport stream with its demultiplexer alone: probing would load
// every demultiplexer ranked above it, and their libraries stay mapped while the program runs.
TEST_F(LiveTVWindowTest, LiveStreamsLoadNoOtherDemultiplexer)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = open();
    // Plugins already mapped before these starts are allowed afterwards; only ones newly mapped by
    // them fail.
    const QSet<QString> before = mappedPlugins();
    for (VLCPlugin *player : {form.VLCPlugin1, form.VLCPlugin2}) {
        // The first pass plays in TV mode with the first player and the second in radio mode with
        // the second player. Each is stopped before the next starts.
        form.m_bTVMode = player == form.VLCPlugin1;
        click("StartTV");
        ASSERT_TRUE(
            testsupport::waitFor([&] { return player->State() == PlayerState::Playing; }, kGenerousMs))
            << form.StatusText().toStdString();
        click("StopTV");
    }
    const QSet<QString> after = mappedPlugins();
    // The transport-stream plugin must be present, showing both streams were really opened.
    EXPECT_TRUE(after.contains(QStringLiteral("libts_plugin.so")));
    for (const char *other : {"libmp4_plugin.so", "libavi_plugin.so", "libes_plugin.so", "libmkv_plugin.so",
                              "libogg_plugin.so", "libasf_plugin.so", "libwav_plugin.so"})
        EXPECT_TRUE(before.contains(QString::fromLatin1(other)) ||
                    !after.contains(QString::fromLatin1(other)))
            << other;
}

TEST_F(LiveTVWindowTest, TheFirstStartLoadsTheEngineWithoutStoppingTheWindow)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = open();
    // The probe is made before the click, so its figure covers the first start including the
    // engine's loading. The value is printed and must stay under the probe's own bound.
    testsupport::StallProbe probe;
    click("StartTV");
    ASSERT_TRUE(
        testsupport::waitFor([&] { return form.VLCPlugin1->State() == PlayerState::Playing; }, kGenerousMs))
        << form.StatusText().toStdString();
    const qint64 stallMs = probe.longestStallMs();
    std::cout << "[ figure ] longest stall of the first live-TV start: " << stallMs << " ms" << std::endl;
    EXPECT_LT(stallMs, testsupport::StallProbe::BoundMs());
}

TEST_F(LiveTVWindowTest, AStartAskedForWhileOneRunsIsTheOnePlayed)
{
    // The second start comes from a timer while the first fetches its playlist, or while it waits
    // for a service without video; it asks for the stream at the profile's host as it is now.
    for (const int withoutVideo : {0, 1}) {
        // In pass 0 the second start fires from a zero-delay timer during the first playlist
        // fetch. In pass 1 the receiver answers once without video, and the 500 ms timer fires
        // while the first start waits.
        startReceiver(QByteArray(R"({"no_video_answers": )") + QByteArray::number(withoutVideo) + "}");
        qhs::frmQuillhavenSuite &form = openRecording();
        QTimer::singleShot(withoutVideo ? 500 : 0, &form, [&form] {
            qhs::CurrentProfile->IP = QStringLiteral("localhost");
            form.LiveTV().StartTV_VLC_Streaming();
        });
        form.LiveTV().StartTV_VLC_Streaming();
        // Exactly one insert is allowed: the first start never reaches the engine, and only the
        // second start's stream at "localhost" is played.
        const QStringList inserted = tvEngine->calls.filter("insert");
        ASSERT_EQ(inserted.size(), 1) << tvEngine->calls.join('\n').toStdString();
        EXPECT_TRUE(inserted[0].contains(" http://localhost:")) << inserted[0].toStdString();
        EXPECT_TRUE(inserted[0].contains("/0,0064,0065,0066")) << inserted[0].toStdString();
        // The profile's new host drops the first request at once: it may not have reached the
        // receiver when it was still being sent.
        const qsizetype asked = receiver->httpPaths().count("/video.m3u");
        // With 0 the dropped request may or may not have reached the receiver, giving 1 or 2
        // requests. With 1 both bounds meet at 2.
        EXPECT_GE(asked, 1 + withoutVideo);
        EXPECT_LE(asked, 2);
        // Both are reset so the next pass gets a fresh window and a receiver with its own no-video
        // count.
        m_window.reset();
        receiver.reset();
    }
}

// A profile change (the user's choice, from a zero-delay timer) while the playlist is fetched: the
// old receiver's answer plays nothing, not at its host and not at the new profile's.
TEST_F(LiveTVWindowTest, AProfileChangeWhileThePlaylistIsFetchedPlaysNoOldStream)
{
    startReceiver();
    // A second receiver that the changed profile points at. The timer swaps CurrentProfile for a
    // copy with its host and port, leaving the first receiver running.
    testsupport::SimulatedReceiver other;
    qhs::frmQuillhavenSuite &form = openRecording();
    QTimer::singleShot(0, &form, [&other] {
        auto changed = std::make_shared<qhs::cProfiles>(*qhs::CurrentProfile);
        changed->IP = QStringLiteral("localhost");
        changed->HTTPPort = QString::number(other.httpPort());
        qhs::CurrentProfile = changed;
    });
    form.LiveTV().StartTV_VLC_Streaming();
    // This gives any answer to the old request 300 ms to arrive. No insert and no request at the
    // other receiver then show that nothing was played or asked for again at the new profile.
    testsupport::settle(300);
    EXPECT_TRUE(tvEngine->calls.filter("insert").isEmpty()) << tvEngine->calls.join('\n').toStdString();
    // The old request is dropped at the change, sent or not yet.
    EXPECT_LE(receiver->httpPaths().count("/video.m3u"), 1);
    EXPECT_TRUE(other.httpPaths().isEmpty());
}

TEST_F(LiveTVWindowTest, TheTVOptionsNameTheAudioTrackOnlyWhenThereIsAChoice)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = openRecording();
    const QString address = QStringLiteral("http://127.0.0.1:%1/0,0064,0065,0066")
                                .arg(receiver->readyInfo().value("stream_port").toInt());
    const struct
    {
        QStringList tracks;
        int chosen;
        QString options;
    } cases[] = {
        {{}, -1, ":demux=ts :video-filter=deinterlace :deinterlace-mode=bob"},
        {{"Deutsch"}, 0, ":demux=ts :video-filter=deinterlace :deinterlace-mode=bob"},
        {{"Deutsch", "English"},
         1,
         ":demux=ts :audio-track=1 :video-filter=deinterlace :deinterlace-mode=bob"},
    };
    // One stream, one entry: the first start adds it, each later one puts its own in its place.
    QString put = QStringLiteral("insert");
    // Each pass expects "stop", then one insert or replace carrying the options, then "playItem
    // 0". Only the two-track case names ":audio-track=1".
    for (const auto &c : cases) {
        {
            // As the status chain fills and selects the tracks: no user's choice, nothing sent.
            const QSignalBlocker quiet(form.cboAudio);
            // The combo box is refilled while its signals are blocked, so only the start reads the
            // chosen index.
            form.cboAudio->clear();
            form.cboAudio->addItems(c.tracks);
            form.cboAudio->setCurrentIndex(c.chosen);
        }
        tvEngine->calls.clear();
        form.LiveTV().StartTV_VLC_Streaming();
        // Only the first three calls are compared; anything the engine logs after them is not part
        // of the expectation.
        EXPECT_EQ(
            tvEngine->calls.mid(0, 3),
            (QStringList{"stop", QStringLiteral("%1 0 %2 | %3").arg(put, address, c.options), "playItem 0"}))
            << c.tracks.size();
        // The playlist stays at one entry across all passes because later starts replace entry 0.
        EXPECT_EQ(form.VLCPlugin1->Playlist().size(), 1);
        put = QStringLiteral("replace");
    }
}

TEST_F(LiveTVWindowTest, RadioPlaysWithTheDemultiplexerAndTheVisualisationOfTheSetting)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = openRecording();
    // Radio mode plays in the second player through radioEngine.
    form.m_bTVMode = false;
    const QString address = QStringLiteral("http://127.0.0.1:%1/0,0064,0065,0066")
                                .arg(receiver->readyInfo().value("stream_port").toInt());
    const struct
    {
        qint16 setting;
        QString options;
    } cases[] = {
        {0, ""},
        {1, " :audio-visual=visual :effect-list=spectrum"},
        {2, " :audio-visual=visual :effect-list=spectrometer"},
        {3, " :audio-visual=visual :effect-list=scope"},
        {4, " :audio-visual=goom"},
        {5, ""},
    };
    QString put = QStringLiteral("insert");
    for (const auto &c : cases) {
        qhs::UserSettings.RadioVisual = c.setting;
        radioEngine->calls.clear();
        form.LiveTV().StartTV_VLC_Streaming();
        // Radio first puts the stream with the demultiplexer alone. Only when the setting gives a
        // visualisation is that entry replaced with the visual options appended, and then it is
        // played. For setting 4 the calls are "insert 0 <address> | :demux=ts", "replace 0
        // <address> | :demux=ts :audio-visual=goom", "playItem 0". Settings 0 and 5 have no
        // replace.
        QStringList expected{"stop", QStringLiteral("%1 0 %2 | :demux=ts").arg(put, address)};
        if (!c.options.isEmpty())
            expected << QStringLiteral("replace 0 %1 | :demux=ts%2").arg(address, c.options);
        expected << QStringLiteral("playItem 0");
        EXPECT_EQ(radioEngine->calls.mid(0, expected.size()), expected) << c.setting;
        EXPECT_EQ(form.VLCPlugin2->Playlist().size(), 1);
        put = QStringLiteral("replace");
    }
    // After radio-only starts the TV player is hidden and its engine was never given a stream.
    EXPECT_FALSE(form.VLCPlugin1->isVisibleTo(&form));
    EXPECT_TRUE(form.VLCPlugin2->isVisibleTo(&form));
    EXPECT_TRUE(tvEngine->calls.filter("insert").isEmpty());
}

TEST_F(LiveTVWindowTest, AServiceWithoutVideoIsAskedForExactlyOnceMore)
{
    for (int withoutVideo : {1, 2}) {
        startReceiver(QByteArray(R"({"no_video_answers": )") + QByteArray::number(withoutVideo) + "}");
        qhs::frmQuillhavenSuite &form = openRecording();
        form.LiveTV().StartTV_VLC_Streaming();
        // With one or two answers without video, the playlist is asked for exactly twice. A second
        // answer still without video is not asked for again.
        EXPECT_EQ(receiver->httpPaths(), (QStringList{"/video.m3u", "/video.m3u"})) << withoutVideo;
        // The second answer is played whatever it holds.
        const QString video = withoutVideo == 1 ? "0065" : "ffffffff";
        ASSERT_FALSE(tvEngine->calls.filter("insert").isEmpty());
        EXPECT_TRUE(tvEngine->calls.filter("insert").first().contains("/0,0064," + video + ",0066"))
            << tvEngine->calls.join('\n').toStdString();
        m_window.reset();
        receiver.reset();
    }
}

TEST_F(LiveTVWindowTest, TheStreamIsPlayedAtTheProfilesHostNotTheOneTheReceiverNames)
{
    startReceiver(R"({"address": "192.0.2.7"})");
    qhs::frmQuillhavenSuite &form = openRecording();
    form.LiveTV().StartTV_VLC_Streaming();
    ASSERT_FALSE(tvEngine->calls.filter("insert").isEmpty());
    EXPECT_TRUE(tvEngine->calls.filter("insert").first().contains(
        QStringLiteral(" http://127.0.0.1:%1/").arg(receiver->readyInfo().value("stream_port").toInt())));
}

TEST_F(LiveTVWindowTest, AnswersThatCannotBePlayedGiveTheirStatusText)
{
    struct Case
    {
        const char *name;
        QByteArray liveTV;
        bool wrongPassword;
        bool receiverOff;
        QString port;
        qint16 text;
    };
    // Each case breaks one step: the login, the receiver being reachable, an answer that is no
    // address, an answer with two addresses, or a non-numeric HTTP port in the profile.
    const Case cases[] = {
        {"refused login", {}, true, false, {}, 2004},
        {"no answer", {}, false, true, {}, 2005},
        {"garbage", R"({"answer": "<html>nothing to see</html>"})", false, false, {}, 401},
        {"two lines",
         R"({"answer": "http://127.0.0.1:1/0,1\nhttp://127.0.0.1:2/0,2"})",
         false,
         false,
         {},
         401},
        {"port no number", {}, false, false, "eighty", 401},
    };
    for (const Case &c : cases) {
        startReceiver(c.liveTV, c.wrongPassword ? QStringLiteral("wrong") : QStringLiteral("dreambox"));
        if (!c.port.isEmpty())
            qhs::CurrentProfile->HTTPPort = c.port;
        if (c.receiverOff)
            receiver->stop();
        qhs::frmQuillhavenSuite &form = openRecording();
        form.LiveTV().StartTV_VLC_Streaming();
        QString expected = text(c.text);
        // For the unreachable receiver the text is followed by the profile's host and "...".
        if (c.text == 2005)
            expected += qhs::CurrentProfile->IP + "...";
        EXPECT_EQ(form.StatusText(), expected) << c.name;
        // In every case the engine only got "stop", and no override cursor is left set after the
        // failed start.
        EXPECT_EQ(tvEngine->calls, (QStringList{"stop"})) << c.name;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name;
        m_window.reset();
        receiver.reset();
    }
}

TEST_F(LiveTVWindowTest, AnErrorOfThePlayerAfterTheStartShowsItsText)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = openRecording();
    form.LiveTV().StartTV_VLC_Streaming();
    ASSERT_EQ(form.StatusText(), text(2002));
    // The state is emitted on the engine; the status text may change later, so it is waited for.
    tvEngine->emitState(PlayerState::Error);
    ASSERT_TRUE(testsupport::waitFor([&] { return form.StatusText() == text(401); }));
}

// A stream the receiver ends: the engine is stopped (its window would keep the last picture over
// the pane) and the pane and the status bar say that it ended.
TEST_F(LiveTVWindowTest, AnEndedStreamLeavesNoPictureAndThePaneSaysSo)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = openRecording();
    form.LiveTV().StartTV_VLC_Streaming();
    ASSERT_EQ(form.StatusText(), text(2002));
    // The player reaches Playing first. The calls are then cleared, so the single "stop" seen
    // after Ended is the reaction to the end.
    tvEngine->emitState(PlayerState::Playing);
    ASSERT_TRUE(testsupport::waitFor([&] { return form.VLCPlugin1->State() == PlayerState::Playing; }));
    tvEngine->calls.clear();
    tvEngine->emitState(PlayerState::Ended);
    ASSERT_TRUE(testsupport::waitFor([&] { return form.VLCPlugin1->Notice() == text(3860); }));
    EXPECT_EQ(tvEngine->calls, QStringList{"stop"});
    EXPECT_EQ(form.StatusText(), text(3860));
    qhs::ui::Toolbar &bar = *form.cToolbar1;
    // StopTV is disabled once the ended stream's engine has been stopped.
    EXPECT_FALSE(bar.ButtonAction(bar.ButtonIndex(QStringLiteral("StopTV")))->isEnabled());
    // A new start takes the notice away.
    form.LiveTV().StartTV_VLC_Streaming();
    EXPECT_EQ(form.VLCPlugin1->Notice(), QString());
}

TEST_F(LiveTVWindowTest, WhileTheReceiverRecordsNothingIsSent)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = openRecording();
    // With m_bRecording set, StartTV sends no request, calls no engine and leaves the status text
    // as it was.
    form.m_bRecording = true;
    form.SetStatusText("before");
    click("StartTV");
    EXPECT_TRUE(receiver->httpPaths().isEmpty());
    EXPECT_TRUE(tvEngine->calls.isEmpty());
    EXPECT_EQ(form.StatusText(), "before");
}

// Play looks enabled when it can start a stream, Stop while a player plays; the band's pictures and
// captions read on the black TV pane.
TEST_F(LiveTVWindowTest, PlayAndStopLookEnabledWhenTheyCanAct)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = openRecording();
    qhs::ui::Toolbar &bar = *form.cToolbar1;
    // Reads the QAction behind the button, so the check covers what the button offers, not only
    // how it is drawn.
    const auto enabled = [&](const char *key) {
        return bar.ButtonAction(bar.ButtonIndex(QString::fromLatin1(key)))->isEnabled();
    };
    EXPECT_TRUE(enabled("StartTV"));
    EXPECT_FALSE(enabled("StopTV"));

    form.LiveTV().StartTV_VLC_Streaming();
    // Opening alone must enable StopTV, before the engine reaches Playing.
    tvEngine->emitState(PlayerState::Opening);
    ASSERT_TRUE(testsupport::waitFor([&] { return enabled("StopTV"); }));
    tvEngine->emitState(PlayerState::Playing);
    testsupport::settle(50);
    EXPECT_TRUE(enabled("StopTV"));
    EXPECT_TRUE(enabled("StartTV")); // a start while it plays starts afresh

    click("StopTV");
    // The click is followed by the engine's Stopped state; StopTV must then turn disabled.
    tvEngine->emitState(PlayerState::Stopped);
    ASSERT_TRUE(testsupport::waitFor([&] { return !enabled("StopTV"); }));

    // While the receiver records no stream starts.
    form.m_bRecording = true;
    // Both the form's flag and the display's recording state are set, and both are cleared again
    // before StartTV is expected enabled.
    form.VistrelDisplay1->SetRecording(true);
    EXPECT_FALSE(enabled("StartTV"));
    form.m_bRecording = false;
    form.VistrelDisplay1->SetRecording(false);
    EXPECT_TRUE(enabled("StartTV"));

    // Lightness runs from 0 to 255. The band's text must differ from the pane's colour by at least
    // 128, and each button icon's mean lightness at 16x16 by at least 96.
    const QColor pane = form.pctTV->palette().color(QPalette::Window);
    EXPECT_GE(std::abs(form.cReBar1->palette().color(QPalette::WindowText).lightness() - pane.lightness()),
              128);
    for (const char *key : {"StartTV", "StopTV", "Max", "AOT"}) {
        SCOPED_TRACE(key);
        const QIcon icon = bar.ButtonAction(bar.ButtonIndex(QString::fromLatin1(key)))->icon();
        EXPECT_GE(std::abs(qhs::ui::MeanLightness(icon.pixmap(QSize(16, 16)).toImage()) - pane.lightness()),
                  96);
    }
}

TEST_F(LiveTVWindowTest, MuteAndUnmuteKeepTheVolumeAndStopTVStopsBothPlayers)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = openRecording();
    qhs::UserSettings.Vol1 = 40;
    form.LiveTV().StartTV_VLC_Streaming();
    // Vol1 set before the start is shown on Slider2 after it.
    EXPECT_EQ(form.Slider2->value(), 40);
    tvEngine->calls.clear();

    click("Mute");
    EXPECT_TRUE(tvEngine->muted);
    EXPECT_EQ(qhs::UserSettings.Vol1, 40); // the engine without audio output reports nothing usable
    click("Mute");
    EXPECT_FALSE(tvEngine->muted);
    // The expected calls record what the two presses make the engine do, ending unmuted at volume
    // 40.
    EXPECT_EQ(tvEngine->calls, (QStringList{"toggleMute", "mute 0", "volume 41", "mute 0", "volume 40"}));
    EXPECT_EQ(form.VLCPlugin1->Volume(), 40);

    form.Slider2->setValue(70);
    // The scroll handler is called after moving the slider; it copies 70 to both Vol1 and the TV
    // player's volume.
    form.LiveTV().Slider2_Scroll();
    EXPECT_EQ(qhs::UserSettings.Vol1, 70);
    EXPECT_EQ(form.VLCPlugin1->Volume(), 70);

    tvEngine->calls.clear();
    radioEngine->calls.clear();
    // In radio mode StopTV still stops both engines.
    form.m_bTVMode = false;
    click("StopTV");
    EXPECT_EQ(tvEngine->calls, QStringList{"stop"});
    EXPECT_EQ(radioEngine->calls, QStringList{"stop"});
}

TEST_F(LiveTVWindowTest, MaxHidesTheBarsAndFoldsTheSplittersOfEachViewAndBringsThemBack)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = openRecording();
    qhs::ui::ReBar &bar = *form.cReBarHaupt;
    auto visible = [&](const char *key) { return bar.BandVisible(bar.BandIndexForKey(key)); };
    const struct
    {
        qint32 view;
        qhs::cSplitter *main;
        qhs::cSplitter *middle;
        const char *band;
    } views[] = {
        {1, form.m_cSplitMainVistrel.get(), form.m_cSplitMiddleVistrel.get(), nullptr},
        {2, form.m_cSplitMainVideoManager.get(), form.m_cSplitMiddleVideoManager.get(), "VideoManager"},
        {3, form.m_cSplitMainTimerManager.get(), form.m_cSplitMiddleTimerManager.get(), "TimerManager"},
        {4, form.m_cSplitMainCorvath.get(), form.m_cSplitMiddleCorvath.get(), "Corvath"},
        {5, form.m_cSplitMainTelnet.get(), form.m_cSplitMiddleTelnet.get(), "TelnetCommands"},
    };
    // With TelnetAutoLogin 0, each ExternalTelnet value is tried. The TelnetCommands band is
    // expected visible only with 2, while the other views' bands are expected visible in both
    // passes.
    qhs::UserSettings.TelnetAutoLogin = 0;
    for (int externalTelnet : {1, 2}) {
        qhs::UserSettings.ExternalTelnet = externalTelnet;
        for (const auto &v : views) {
            // Unless the terminal is in the window, the telnet button starts another client and leaves
            // the view.
            if (v.view == 5 && !form.TerminalInWindow())
                continue;
            // Main-toolbar buttons are indexed from 0, so view n is button n-1.
            form.cToolbarHaupt_ButtonClick(v.view - 1);
            ASSERT_EQ(form.CurrentView, v.view);
            const qint32 main = v.main->Position();
            const qint32 middle = v.middle->Position();
            click("Max");
            EXPECT_FALSE(visible("Haupt")) << v.view;
            EXPECT_FALSE(visible("MenuProfiles")) << v.view;
            // Max sets both splitters of the current view to -5 and hides the Haupt and
            // MenuProfiles bands. The second Max must restore the positions read before it.
            EXPECT_EQ(v.main->Position(), -5) << v.view;
            EXPECT_EQ(v.middle->Position(), -5) << v.view;
            click("Max");
            EXPECT_TRUE(visible("Haupt")) << v.view;
            EXPECT_TRUE(visible("MenuProfiles")) << v.view;
            // The splitters come back in every view, the telnet view too.
            EXPECT_EQ(v.main->Position(), main) << v.view;
            EXPECT_EQ(v.middle->Position(), middle) << v.view;
            if (v.band) {
                const bool shown = std::string(v.band) != "TelnetCommands" || externalTelnet == 2;
                EXPECT_EQ(visible(v.band), shown) << v.view << " " << externalTelnet;
            }
            // Window updates must be enabled again after each Max round.
            EXPECT_TRUE(form.updatesEnabled());
        }
    }
}

TEST_F(LiveTVWindowTest, AOTKeepsTheWindowOnTopWhilePressed)
{
    startReceiver();
    qhs::frmQuillhavenSuite &form = openRecording();
    // click flips the pressed state first, so the first press sets the stays-on-top flag and the
    // second clears it.
    click("AOT");
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    click("AOT");
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
