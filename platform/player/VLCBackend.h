#pragma once
// What the player control needs of a media engine: a media list played by a list player, volume and
// mute, the window to draw into, and its state changes. LibVlcBackend is the real one; tests put a
// recording one in its place.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace qhs::player {

// The engine's states, numbered as libvlc numbers them.
enum class PlayerState {
    NothingSpecial = 0,
    Opening = 1,
    Buffering = 2,
    Playing = 3,
    Paused = 4,
    Stopped = 5,
    Ended = 6,
    Error = 7,
};

class VLCBackend
{
public:
    // Called on any thread, as the engine reports.
    using StateSink = std::function<void(PlayerState)>;
    // Called on any thread each time the engine fails to open a picture output for what plays.
    using NoPictureSink = std::function<void()>;

    virtual ~VLCBackend() = default;

    virtual void setStateSink(StateSink sink) = 0;
    virtual void setNoPictureSink(NoPictureSink sink) = 0;
    // The native window the picture goes into; 0 lets the engine decide.
    virtual void setWindow(quintptr windowId) = 0;
    // Puts a media with its options into the list at index (0 .. count).
    virtual void insertMedia(int index, const QString &uri, const QStringList &options) = 0;
    // Puts a new media with these options in place of the one at index.
    virtual void replaceMedia(int index, const QString &uri, const QStringList &options) = 0;
    virtual void playItem(int index) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    // 0..100, or -1 when there is no audio output to ask.
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;
    virtual void setMute(bool mute) = 0;
    virtual void toggleMute() = 0;
    virtual PlayerState state() const = 0;
};

} // namespace qhs::player
