#pragma once
// The player engine over libvlc 3: one libvlc instance for the whole program, and per control one
// media player driven by a media-list player over the control's own media list.
//
// Extra libvlc arguments come from the environment variable QHS_VLC_ARGS (tests set
// "--vout=dummy --aout=dummy"). libvlc 3 takes a sound visualisation only for a whole instance, so a
// media with ":audio-visual=" or ":effect-list=" is played by a player on an instance made with
// them (shared by every player with the same ones). Releasing never waits for long: a stop that hangs in the
// engine is left to finish on its own thread.
#include "platform/player/FirstPictureHold.h"
#include "platform/player/VLCBackend.h"

#include <QList>
#include <QStringList>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_list_t;
struct libvlc_media_list_player_t;
struct libvlc_event_t;
struct libvlc_media_t;

namespace qhs::player {

class LibVlcBackend : public VLCBackend
{
public:
    // A picture output the engine opened places the picture in its window only on a round of its own
    // thread that comes between two pictures, at most 100 ms apart; a first picture that comes sooner
    // is drawn over the whole window and stays so until the next one (a third of a second into a live
    // stream). The first picture of a start or channel change is held back this long.
    static constexpr std::chrono::milliseconds FirstPictureHoldLength{120};

    // Throws std::runtime_error when libvlc cannot start. `firstPictureHold`: how long the first
    // picture of a start is held back (benchmarks compare with none).
    explicit LibVlcBackend(std::chrono::milliseconds firstPictureHold = FirstPictureHoldLength);
    ~LibVlcBackend() override;
    LibVlcBackend(const LibVlcBackend &) = delete;
    LibVlcBackend &operator=(const LibVlcBackend &) = delete;

    void setStateSink(StateSink sink) override;
    void setNoPictureSink(NoPictureSink sink) override;
    void setWindow(quintptr windowId) override;
    void insertMedia(int index, const QString &uri, const QStringList &options) override;
    void replaceMedia(int index, const QString &uri, const QStringList &options) override;
    void playItem(int index) override;
    void play() override;
    void stop() override;
    int volume() const override;
    void setVolume(int volume) override;
    void setMute(bool mute) override;
    void toggleMute() override;
    PlayerState state() const override;

    // The arguments the program's libvlc instance is made with.
    static QStringList InstanceArguments();

private:
    static void OnEvent(const libvlc_event_t *event, void *self);
    void AttachEvents(bool attach);
    void CreatePlayers();
    void ReleasePlayers();
    // Moves to a player made with these arguments when they differ from the current ones.
    void UsePlayerArguments(const QStringList &arguments);
    libvlc_media_t *NewMedia(const QString &uri, const QStringList &options);

    QStringList m_playerArguments;
    // The playlist as given (address, options), to move it to another player.
    QList<std::pair<QString, QStringList>> m_items;
    quintptr m_window = 0;
    int m_volume = -1;
    bool m_muted = false;
    std::shared_ptr<libvlc_instance_t> m_instance;
    libvlc_media_player_t *m_player = nullptr;
    libvlc_media_list_t *m_list = nullptr;
    libvlc_media_list_player_t *m_listPlayer = nullptr;
    std::mutex m_sinkMutex;
    StateSink m_sink;
    NoPictureSink m_noPictureSink;
    // Picture outputs the engine reported last for the media that plays (engine's thread).
    int m_pictureOutputs = 0;
    // Ends at once while the engine is told to stop (which waits for the thread that holds), and
    // from a stop until the next play.
    FirstPictureHold m_hold;
};

} // namespace qhs::player
