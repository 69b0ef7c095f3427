// The player control over the real engine when the engine has no picture output it can use (the
// test names one that does not exist): the stream plays on without video, said once, and the
// engine stops trying to open an output at every picture.
#include "platform/player/LibVlcBackend.h"
#include "platform/player/VLCPlugin.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>

using qhs::player::LibVlcBackend;
using qhs::player::PlayerState;
using qhs::player::VLCBackend;
using qhs::player::VLCPlugin;

namespace {

// Two seconds of a small raw video.
QString writeVideo(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("video.y4m");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const int width = 64, height = 48;
    file.write(QByteArray("YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg\n"));
    for (int frame = 0; frame < 50; ++frame) {
        file.write("FRAME\n");
        file.write(QByteArray(width * height, char(frame * 4)));
        file.write(QByteArray(width * height / 2, char(128)));
    }
    return QUrl::fromLocalFile(path).toString();
}

// The real engine, counting each failed picture output it reports.
class CountingBackend : public VLCBackend
{
public:
    std::atomic<int> failures{0};

    void setStateSink(StateSink sink) override { m_engine.setStateSink(std::move(sink)); }
    void setNoPictureSink(NoPictureSink sink) override
    {
        m_engine.setNoPictureSink([this, sink] {
            ++failures;
            if (sink)
                sink();
        });
    }
    void setWindow(quintptr windowId) override { m_engine.setWindow(windowId); }
    void insertMedia(int index, const QString &uri, const QStringList &options) override
    {
        m_engine.insertMedia(index, uri, options);
    }
    void replaceMedia(int index, const QString &uri, const QStringList &options) override
    {
        m_engine.replaceMedia(index, uri, options);
    }
    void playItem(int index) override { m_engine.playItem(index); }
    void play() override { m_engine.play(); }
    void stop() override { m_engine.stop(); }
    int volume() const override { return m_engine.volume(); }
    void setVolume(int volume) override { m_engine.setVolume(volume); }
    void setMute(bool mute) override { m_engine.setMute(mute); }
    void toggleMute() override { m_engine.toggleMute(); }
    PlayerState state() const override { return m_engine.state(); }

private:
    LibVlcBackend m_engine;
};

TEST(NoPictureTest, AStreamWithoutAPictureOutputPlaysOnWithoutVideoSaidOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString uri = writeVideo(dir);
    VLCPlugin player;
    auto backend = std::make_unique<CountingBackend>();
    CountingBackend *engine = backend.get();
    player.setBackend(std::move(backend));
    int said = 0;
    QObject::connect(&player, &VLCPlugin::NoPicture, [&] { ++said; });

    player.addTarget(uri, QStringList{":input-repeat"}, VLCPlugin::PlayListAppendAndGo,
                     VLCPlugin::PlayListEnd);
    player.play();
    ASSERT_TRUE(testsupport::waitFor([&] { return said > 0; }, 20000));
    // Reports already on their way when the stream started over still arrive; then none follow.
    testsupport::settle(1000);
    const int failures = engine->failures;
    testsupport::settle(3000);
    EXPECT_EQ(engine->failures, failures);
    EXPECT_EQ(said, 1);
    EXPECT_EQ(player.State(), PlayerState::Playing);
    player.stop();
}

} // namespace
