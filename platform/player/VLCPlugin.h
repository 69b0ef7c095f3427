#pragma once
// The player control: a widget that plays addresses from its own playlist through a media engine
// (libvlc 3 unless a test puts another backend in). The members keep the names and arguments the
// window calls: play, stop, addTarget, toggleMute, setVariable and the property Volume (0 to 100).
//
//     player->addTarget(address, QStringList{":input-repeat"}, VLCPlugin::PlayListAppendAndGo,
//                       VLCPlugin::PlayListEnd);
//     player->play();
//     player->setVolume(60);
//
// A target added with "go" starts when play() is called or, without that, once the event loop
// runs; variables set in between ("conf::NAME") still become options of that media. State changes
// of the engine arrive as signals on the widget's thread. On X11 the picture is drawn into the
// widget; elsewhere nothing is embedded and the engine chooses its own output. When the engine has
// no picture output for a stream, the stream plays on without video and NoPicture says so once. A
// stream that ends is stopped, so the pane shows no picture of it (StateChanged reports Ended).
#include "platform/player/VLCBackend.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <future>
#include <memory>

namespace qhs::player {

class VLCPlugin : public QWidget
{
    Q_OBJECT
public:
    // Playlist modes (bits) and the position "end of the playlist".
    static constexpr int PlayListAppend = 4;
    static constexpr int PlayListGo = 8;
    static constexpr int PlayListAppendAndGo = PlayListAppend | PlayListGo;
    static constexpr int PlayListEnd = -666;
    static constexpr int DefaultVolume = 50;

    struct Target
    {
        QString uri;
        QStringList options; // as handed to the engine
    };

    explicit VLCPlugin(QWidget *parent = nullptr);
    ~VLCPlugin() override;

    // Starts the engine on a thread of its own when there is none yet (loading its modules takes a
    // second or more); EngineReady follows on the widget's thread. Calls that need the engine before
    // then wait for it.
    void PrepareEngine();
    bool HasEngine() const { return m_backend != nullptr; }
    // True from PrepareEngine until the engine is taken over (EngineReady).
    bool EnginePending() const { return m_preparing.valid(); }

    void play();
    // Without an engine there is nothing to stop, and none is started for it.
    void stop();
    // Throws std::invalid_argument / std::out_of_range for a mode or position it does not know,
    // std::runtime_error when the engine refuses.
    void addTarget(const QString &uri, const QVariant &options, int mode, int position);
    // Puts a target in place of the one at `position` and plays it next (the playlist keeps its
    // length). Throws std::out_of_range for a position the playlist lacks.
    void replaceTarget(int position, const QString &uri, const QVariant &options);
    void toggleMute();
    // "conf::NAME" becomes the option ":NAME=value" of the media played next.
    void setVariable(const QString &name, const QVariant &value);
    // The engine's volume; the last value set while the engine has no audio output that keeps it.
    int Volume() const;
    // Also un-mutes.
    void setVolume(int volume);

    const QList<Target> &Playlist() const { return m_playlist; }
    // The last state the engine reported.
    PlayerState State() const { return m_state; }
    // Replaces the engine (tests); the playlist starts empty again.
    void setBackend(std::unique_ptr<VLCBackend> backend);
    // A text shown in the pane where the picture would be, until the next start or stop.
    void SetNotice(const QString &text);
    QString Notice() const { return m_notice; }

signals:
    void StateChanged(qhs::player::PlayerState state);
    void EncounteredError();
    // The engine PrepareEngine asked for is there (or failed, reported as EncounteredError).
    void EngineReady();
    // The engine cannot show the picture of the stream started last: it plays on without video.
    void NoPicture();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    VLCBackend &Engine();
    // The target with the variables set since the last one.
    Target TakeTarget(const QString &uri, const QVariant &options);
    // Makes the item the one played next.
    void GoTo(int index);
    // Takes the engine the thread made, when there is one; rethrows its failure.
    void TakePreparedEngine();
    void OnEnginePrepared();
    void Connect(VLCBackend &backend);
    void StartPending();
    void OnState(PlayerState state);
    void OnNoPicture();
    static bool Embeds();

    std::unique_ptr<VLCBackend> m_backend;
    std::future<std::unique_ptr<VLCBackend>> m_preparing;
    QList<Target> m_playlist;
    QStringList m_pendingVariables;
    int m_pendingItem = -1;
    // The entry started last, until a stop.
    int m_current = -1;
    QString m_notice;
    int m_volume = DefaultVolume;
    // False while the engine does not keep the volume it is given (no audio output, a dummy one).
    bool m_engineKeepsVolume = false;
    PlayerState m_state = PlayerState::NothingSpecial;
};

} // namespace qhs::player
