#pragma once
// A player engine that only writes down what it was asked, for tests of the player control and of
// the windows that drive it. State changes are raised by the test through emitState.
#include "platform/player/VLCBackend.h"

#include <QStringList>

namespace playertest {

class RecordingPlayerBackend : public qhs::player::VLCBackend
{
public:
    // Every call in order: "insert 0 URI | OPT OPT", "replace ...", "playItem 0", "play", "stop",
    // "volume 50", "mute 0", "toggleMute", "window".
    QStringList calls;
    // What volume() reports; -1 plays an engine without audio output.
    int reportedVolume = -1;
    // False plays an output that takes a volume and goes on reporting its own (libvlc's dummy one).
    bool keepsVolume = true;
    bool muted = false;
    qhs::player::PlayerState currentState = qhs::player::PlayerState::NothingSpecial;

    void emitState(qhs::player::PlayerState state)
    {
        currentState = state;
        if (m_sink)
            m_sink(state);
    }

    // The engine failed to open a picture output.
    void emitNoPicture()
    {
        if (m_noPictureSink)
            m_noPictureSink();
    }

    void setStateSink(StateSink sink) override { m_sink = std::move(sink); }
    void setNoPictureSink(NoPictureSink sink) override { m_noPictureSink = std::move(sink); }
    void setWindow(quintptr) override { calls << QStringLiteral("window"); }
    void insertMedia(int index, const QString &uri, const QStringList &options) override
    {
        calls << QStringLiteral("insert %1 %2 | %3").arg(index).arg(uri, options.join(u' '));
    }
    void replaceMedia(int index, const QString &uri, const QStringList &options) override
    {
        calls << QStringLiteral("replace %1 %2 | %3").arg(index).arg(uri, options.join(u' '));
    }
    void playItem(int index) override { calls << QStringLiteral("playItem %1").arg(index); }
    void play() override { calls << QStringLiteral("play"); }
    void stop() override { calls << QStringLiteral("stop"); }
    int volume() const override { return reportedVolume; }
    void setVolume(int volume) override
    {
        calls << QStringLiteral("volume %1").arg(volume);
        if (keepsVolume && reportedVolume >= 0)
            reportedVolume = volume;
    }
    void setMute(bool mute) override
    {
        muted = mute;
        calls << QStringLiteral("mute %1").arg(mute ? 1 : 0);
    }
    void toggleMute() override
    {
        muted = !muted;
        calls << QStringLiteral("toggleMute");
    }
    qhs::player::PlayerState state() const override { return currentState; }

private:
    StateSink m_sink;
    NoPictureSink m_noPictureSink;
};

} // namespace playertest
