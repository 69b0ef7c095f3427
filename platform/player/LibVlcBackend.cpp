#include "platform/player/LibVlcBackend.h"

#include <QByteArray>
#include <QProcess>
#include <QtGlobal>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vlc/vlc.h>

namespace qhs::player {

namespace {

// How long a release waits for the engine to stop before it leaves the rest to a thread of its own.
constexpr auto kReleaseWait = std::chrono::seconds(5);

const libvlc_event_type_t kEvents[] = {
    libvlc_MediaPlayerOpening,          libvlc_MediaPlayerBuffering, libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,           libvlc_MediaPlayerStopped,   libvlc_MediaPlayerEndReached,
    libvlc_MediaPlayerEncounteredError,
};

std::shared_ptr<libvlc_instance_t> SharedInstance()
{
    static std::mutex mutex;
    static std::weak_ptr<libvlc_instance_t> shared;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto instance = shared.lock())
        return instance;

    const QStringList arguments = LibVlcBackend::InstanceArguments();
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
    shared = instance;
    return instance;
}

} // namespace

QStringList LibVlcBackend::InstanceArguments()
{
    // No look-ups of titles or cover art on the network, no title over the picture.
    QStringList arguments{QStringLiteral("--no-metadata-network-access"),
                          QStringLiteral("--no-video-title-show")};
    const QString extra = qEnvironmentVariable("QHS_VLC_ARGS");
    if (!extra.trimmed().isEmpty())
        arguments += QProcess::splitCommand(extra);
    return arguments;
}

LibVlcBackend::LibVlcBackend() : m_instance(SharedInstance())
{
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
        throw std::runtime_error("The VLC media engine could not create a player.");
    }
    libvlc_media_list_player_set_media_player(m_listPlayer, m_player);
    libvlc_media_list_player_set_media_list(m_listPlayer, m_list);
    AttachEvents(true);
}

LibVlcBackend::~LibVlcBackend()
{
    // After detaching no callback runs any more (libvlc holds its lock while it calls).
    AttachEvents(false);
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        m_sink = nullptr;
    }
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
    case libvlc_MediaPlayerOpening:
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

void LibVlcBackend::setWindow(quintptr windowId)
{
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
    libvlc_media_t *media = NewMedia(uri, options);
    libvlc_media_list_lock(m_list);
    const int result = libvlc_media_list_insert_media(m_list, media, index);
    libvlc_media_list_unlock(m_list);
    libvlc_media_release(media);
    if (result != 0)
        throw std::runtime_error("The player could not add the address to its playlist.");
}

void LibVlcBackend::replaceMedia(int index, const QString &uri, const QStringList &options)
{
    libvlc_media_t *media = NewMedia(uri, options);
    libvlc_media_list_lock(m_list);
    int result = libvlc_media_list_remove_index(m_list, index);
    if (result == 0)
        result = libvlc_media_list_insert_media(m_list, media, index);
    libvlc_media_list_unlock(m_list);
    libvlc_media_release(media);
    if (result != 0)
        throw std::runtime_error("The player could not change its playlist entry.");
}

void LibVlcBackend::playItem(int index)
{
    // The list player's own result is -1 even when it starts the entry, so the list is asked.
    libvlc_media_list_lock(m_list);
    const int count = libvlc_media_list_count(m_list);
    libvlc_media_list_unlock(m_list);
    if (index < 0 || index >= count)
        throw std::runtime_error("The player has no playlist entry " + std::to_string(index) + ".");
    libvlc_media_list_player_play_item_at_index(m_listPlayer, index);
}

void LibVlcBackend::play()
{
    libvlc_media_list_player_play(m_listPlayer);
}

void LibVlcBackend::stop()
{
    libvlc_media_list_player_stop(m_listPlayer);
}

int LibVlcBackend::volume() const
{
    return libvlc_audio_get_volume(m_player);
}

void LibVlcBackend::setVolume(int volume)
{
    libvlc_audio_set_volume(m_player, volume);
}

void LibVlcBackend::setMute(bool mute)
{
    libvlc_audio_set_mute(m_player, mute ? 1 : 0);
}

void LibVlcBackend::toggleMute()
{
    libvlc_audio_toggle_mute(m_player);
}

PlayerState LibVlcBackend::state() const
{
    return PlayerState(libvlc_media_player_get_state(m_player));
}

} // namespace qhs::player
