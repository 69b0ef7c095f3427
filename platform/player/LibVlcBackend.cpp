#include "platform/player/LibVlcBackend.h"

#include <QByteArray>
#include <QProcess>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>
#include <vlc/vlc.h>

namespace qhs::player {

namespace {

// How long a release waits for the engine to stop before it leaves the rest to a thread of its own.
constexpr auto kReleaseWait = std::chrono::seconds(5);

// Buffering is left out: libvlc reports it all along while playing, without a change of state.
const libvlc_event_type_t kEvents[] = {
    libvlc_MediaPlayerOpening, libvlc_MediaPlayerPlaying,    libvlc_MediaPlayerPaused,
    libvlc_MediaPlayerStopped, libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError,
    libvlc_MediaPlayerVout,
};

// Options libvlc 3 takes only for a whole player, not for one media: the sound visualisation.
const QString kPlayerOnlyOptions[] = {QStringLiteral(":audio-visual="), QStringLiteral(":effect-list=")};

// The instance for a set of player arguments; the program shares one per set (normally one).
std::shared_ptr<libvlc_instance_t> SharedInstance(const QStringList &playerArguments)
{
    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<libvlc_instance_t>> shared;
    std::lock_guard<std::mutex> lock(mutex);
    const QString key = playerArguments.join(u'\n');
    if (auto instance = shared[key].lock())
        return instance;

    const QStringList arguments = LibVlcBackend::InstanceArguments() + playerArguments;
    QList<QByteArray> storage;
    std::vector<const char *> argv;
    for (const QString &argument : arguments)
        storage.append(argument.toUtf8());
    for (const QByteArray &argument : storage)
        argv.push_back(argument.constData());
    libvlc_instance_t *raw = libvlc_new(int(argv.size()), argv.data());
    if (!raw)
        throw std::runtime_error("The VLC media engine (libvlc) could not be started.");
    std::shared_ptr<libvlc_instance_t> instance(raw, [](libvlc_instance_t *p) { libvlc_release(p); });
    shared[key] = instance;
    return instance;
}

// The player arguments among a media's options ("--audio-visual=goom" for ":audio-visual=goom").
QStringList PlayerArguments(const QStringList &options)
{
    QStringList arguments;
    for (const QString &option : options)
        for (const QString &prefix : kPlayerOnlyOptions)
            if (option.startsWith(prefix))
                arguments << QStringLiteral("--") + option.mid(1);
    return arguments;
}

QStringList MediaOptions(const QStringList &options)
{
    QStringList media;
    for (const QString &option : options)
        if (std::none_of(std::begin(kPlayerOnlyOptions), std::end(kPlayerOnlyOptions),
                         [&](const QString &prefix) { return option.startsWith(prefix); }))
            media << option;
    return media;
}

} // namespace

QStringList LibVlcBackend::InstanceArguments()
{
    // No look-ups of titles or cover art on the network, no title over the picture. Only outputs
    // that draw into a window: without one, text-terminal outputs (colour ASCII art) would take over
    // the terminal the program was started from; "none" then ends the search and the pane says so.
    QStringList arguments{QStringLiteral("--no-metadata-network-access"),
                          QStringLiteral("--no-video-title-show"),
                          QStringLiteral("--vout=gl,gles2,xcb_xv,xcb_x11,wl_shm,none")};
    const QString extra = qEnvironmentVariable("QHS_VLC_ARGS");
    if (!extra.trimmed().isEmpty())
        arguments += QProcess::splitCommand(extra);
    return arguments;
}

LibVlcBackend::LibVlcBackend(std::chrono::milliseconds firstPictureHold) : m_hold(firstPictureHold)
{
    CreatePlayers();
}

LibVlcBackend::~LibVlcBackend()
{
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        m_sink = nullptr;
        m_noPictureSink = nullptr;
    }
    ReleasePlayers();
}

void LibVlcBackend::CreatePlayers()
{
    m_instance = SharedInstance(m_playerArguments);
    m_player = libvlc_media_player_new(m_instance.get());
    m_list = libvlc_media_list_new(m_instance.get());
    m_listPlayer = libvlc_media_list_player_new(m_instance.get());
    if (!m_player || !m_list || !m_listPlayer) {
        if (m_listPlayer)
            libvlc_media_list_player_release(m_listPlayer);
        if (m_list)
            libvlc_media_list_release(m_list);
        if (m_player)
            libvlc_media_player_release(m_player);
        m_player = nullptr;
        m_list = nullptr;
        m_listPlayer = nullptr;
        throw std::runtime_error("The VLC media engine could not create a player.");
    }
    libvlc_media_list_player_set_media_player(m_listPlayer, m_player);
    libvlc_media_list_player_set_media_list(m_listPlayer, m_list);
    AttachEvents(true);
}

void LibVlcBackend::ReleasePlayers()
{
    if (!m_player)
        return;
    // A held first picture would hold the detach (libvlc holds its lock while it calls).
    m_hold.SetStopping(true);
    // After detaching no callback runs any more.
    AttachEvents(false);
    // Stopping can block inside the engine (a stream source that never answers); the window must
    // not wait for that, so the stop and the release run on a thread that is waited for a while only.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread release(
        [done, instance = m_instance, listPlayer = m_listPlayer, list = m_list, player = m_player]() mutable {
            libvlc_media_list_player_stop(listPlayer);
            libvlc_media_list_player_release(listPlayer);
            libvlc_media_list_release(list);
            libvlc_media_player_release(player);
            instance.reset();
            done->set_value();
        });
    if (finished.wait_for(kReleaseWait) == std::future_status::ready)
        release.join();
    else
        release.detach();
    m_player = nullptr;
    m_list = nullptr;
    m_listPlayer = nullptr;
    m_instance.reset();
}

void LibVlcBackend::UsePlayerArguments(const QStringList &arguments)
{
    if (arguments == m_playerArguments)
        return;
    // Another visualisation needs a player of its own; the playlist, picture window and sound
    // settings move over to it.
    ReleasePlayers();
    m_playerArguments = arguments;
    CreatePlayers();
    if (m_window)
        libvlc_media_player_set_xwindow(m_player, quint32(m_window));
    if (m_volume >= 0)
        libvlc_audio_set_volume(m_player, m_volume);
    libvlc_audio_set_mute(m_player, m_muted ? 1 : 0);
    libvlc_media_list_lock(m_list);
    for (int i = 0; i < int(m_items.size()); ++i) {
        libvlc_media_t *media = NewMedia(m_items[i].first, MediaOptions(m_items[i].second));
        libvlc_media_list_insert_media(m_list, media, i);
        libvlc_media_release(media);
    }
    libvlc_media_list_unlock(m_list);
}

void LibVlcBackend::AttachEvents(bool attach)
{
    libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_player);
    for (libvlc_event_type_t type : kEvents) {
        if (attach)
            libvlc_event_attach(events, type, &LibVlcBackend::OnEvent, this);
        else
            libvlc_event_detach(events, type, &LibVlcBackend::OnEvent, this);
    }
}

void LibVlcBackend::OnEvent(const libvlc_event_t *event, void *self)
{
    auto *backend = static_cast<LibVlcBackend *>(self);
    PlayerState state;
    switch (event->type) {
    case libvlc_MediaPlayerVout: {
        // No output before and none now: an output the engine tried to open for a picture failed
        // (it tries again at every picture).
        const int outputs = event->u.media_player_vout.new_count;
        const bool failed = outputs == 0 && backend->m_pictureOutputs == 0;
        backend->m_pictureOutputs = outputs;
        {
            std::lock_guard<std::mutex> lock(backend->m_sinkMutex);
            if (failed && backend->m_noPictureSink)
                backend->m_noPictureSink();
        }
        // Reported by the decoder that opened the output, before it hands over its first picture;
        // again when it opens the output anew: at once for pictures of another kind (a hardware
        // decoder that failed), which is held too, or mid-stream, which is not.
        backend->m_hold.OutputsReported(outputs);
        return;
    }
    case libvlc_MediaPlayerOpening:
        // A start or a channel change: its first picture output is held.
        backend->m_pictureOutputs = 0;
        backend->m_hold.Arm();
        state = PlayerState::Opening;
        break;
    case libvlc_MediaPlayerPlaying:
        state = PlayerState::Playing;
        break;
    case libvlc_MediaPlayerPaused:
        state = PlayerState::Paused;
        break;
    case libvlc_MediaPlayerStopped:
        state = PlayerState::Stopped;
        break;
    case libvlc_MediaPlayerEndReached:
        state = PlayerState::Ended;
        break;
    case libvlc_MediaPlayerEncounteredError:
        state = PlayerState::Error;
        break;
    default:
        return;
    }
    std::lock_guard<std::mutex> lock(backend->m_sinkMutex);
    if (backend->m_sink)
        backend->m_sink(state);
}

void LibVlcBackend::setStateSink(StateSink sink)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sink = std::move(sink);
}

void LibVlcBackend::setNoPictureSink(NoPictureSink sink)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_noPictureSink = std::move(sink);
}

void LibVlcBackend::setWindow(quintptr windowId)
{
    m_window = windowId;
    libvlc_media_player_set_xwindow(m_player, quint32(windowId));
}

libvlc_media_t *LibVlcBackend::NewMedia(const QString &uri, const QStringList &options)
{
    libvlc_media_t *media = libvlc_media_new_location(m_instance.get(), uri.toUtf8().constData());
    if (!media)
        throw std::runtime_error("The player cannot open the address " + uri.toStdString() + ".");
    for (const QString &option : options)
        libvlc_media_add_option(media, option.toUtf8().constData());
    return media;
}

void LibVlcBackend::insertMedia(int index, const QString &uri, const QStringList &options)
{
    libvlc_media_t *media = NewMedia(uri, MediaOptions(options));
    libvlc_media_list_lock(m_list);
    const int result = libvlc_media_list_insert_media(m_list, media, index);
    libvlc_media_list_unlock(m_list);
    libvlc_media_release(media);
    if (result != 0)
        throw std::runtime_error("The player could not add the address to its playlist.");
    m_items.insert(index, {uri, options});
}

void LibVlcBackend::replaceMedia(int index, const QString &uri, const QStringList &options)
{
    libvlc_media_t *media = NewMedia(uri, MediaOptions(options));
    libvlc_media_list_lock(m_list);
    int result = libvlc_media_list_remove_index(m_list, index);
    if (result == 0)
        result = libvlc_media_list_insert_media(m_list, media, index);
    libvlc_media_list_unlock(m_list);
    libvlc_media_release(media);
    if (result != 0)
        throw std::runtime_error("The player could not change its playlist entry.");
    m_items[index] = {uri, options};
}

void LibVlcBackend::playItem(int index)
{
    // The list player's own result is -1 even when it starts the entry, so the list is asked.
    libvlc_media_list_lock(m_list);
    const int count = libvlc_media_list_count(m_list);
    libvlc_media_list_unlock(m_list);
    if (index < 0 || index >= count || index >= int(m_items.size()))
        throw std::runtime_error("The player has no playlist entry " + std::to_string(index) + ".");
    UsePlayerArguments(PlayerArguments(m_items[index].second));
    // The media that plays stops first, whose held picture would hold the call.
    m_hold.SetStopping(true);
    libvlc_media_list_player_play_item_at_index(m_listPlayer, index);
    m_hold.SetStopping(false);
}

void LibVlcBackend::play()
{
    m_hold.SetStopping(true);
    libvlc_media_list_player_play(m_listPlayer);
    m_hold.SetStopping(false);
}

void LibVlcBackend::stop()
{
    m_hold.SetStopping(true);
    libvlc_media_list_player_stop(m_listPlayer);
}

int LibVlcBackend::volume() const
{
    return libvlc_audio_get_volume(m_player);
}

void LibVlcBackend::setVolume(int volume)
{
    m_volume = volume;
    libvlc_audio_set_volume(m_player, volume);
}

void LibVlcBackend::setMute(bool mute)
{
    m_muted = mute;
    libvlc_audio_set_mute(m_player, mute ? 1 : 0);
}

void LibVlcBackend::toggleMute()
{
    m_muted = !m_muted;
    libvlc_audio_toggle_mute(m_player);
}

PlayerState LibVlcBackend::state() const
{
    return PlayerState(libvlc_media_player_get_state(m_player));
}

} // namespace qhs::player
