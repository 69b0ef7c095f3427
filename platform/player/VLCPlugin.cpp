#include "platform/player/VLCPlugin.h"

#include "platform/player/LibVlcBackend.h"
#include "platform/player/VLCOptions.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <stdexcept>

namespace qhs::player {

namespace {

// The media option that plays a stream without decoding its video.
const QString kNoVideo = QStringLiteral(":no-video");

} // namespace

VLCPlugin::VLCPlugin(QWidget *parent) : QWidget(parent)
{
    // A window of its own, so the engine can draw into it by its id.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
}

VLCPlugin::~VLCPlugin()
{
    // The engine goes first, so no state change is posted to a half-destroyed widget; one still
    // being made is waited for (its notice to this widget is dropped with the widget).
    if (m_preparing.valid())
        m_preparing.wait();
    m_backend.reset();
}

bool VLCPlugin::Embeds()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void VLCPlugin::PrepareEngine()
{
    if (m_backend || m_preparing.valid())
        return;
    m_preparing = std::async(std::launch::async, [this]() -> std::unique_ptr<VLCBackend> {
        const auto notify = qScopeGuard(
            [this] { QMetaObject::invokeMethod(this, &VLCPlugin::OnEnginePrepared, Qt::QueuedConnection); });
        return std::make_unique<LibVlcBackend>();
    });
}

void VLCPlugin::TakePreparedEngine()
{
    if (!m_preparing.valid())
        return;
    std::unique_ptr<VLCBackend> backend = m_preparing.get();
    Connect(*backend);
    m_backend = std::move(backend);
}

void VLCPlugin::OnEnginePrepared()
{
    try {
        TakePreparedEngine();
    } catch (const std::exception &) {
        OnState(PlayerState::Error);
    }
    emit EngineReady();
}

VLCBackend &VLCPlugin::Engine()
{
    if (!m_backend) {
        PrepareEngine();
        TakePreparedEngine();
    }
    return *m_backend;
}

void VLCPlugin::setBackend(std::unique_ptr<VLCBackend> backend)
{
    if (m_preparing.valid()) {
        m_preparing.wait();
        m_preparing = {};
    }
    m_backend.reset();
    m_playlist.clear();
    m_pendingItem = -1;
    m_current = -1;
    m_pendingVariables.clear();
    m_state = PlayerState::NothingSpecial;
    if (backend)
        Connect(*backend);
    m_backend = std::move(backend);
}

void VLCPlugin::Connect(VLCBackend &backend)
{
    backend.setStateSink([this](PlayerState state) {
        QMetaObject::invokeMethod(
            this, [this, state] { OnState(state); }, Qt::QueuedConnection);
    });
    backend.setNoPictureSink(
        [this] { QMetaObject::invokeMethod(this, &VLCPlugin::OnNoPicture, Qt::QueuedConnection); });
    if (Embeds())
        backend.setWindow(quintptr(winId()));
    backend.setVolume(m_volume);
    m_engineKeepsVolume = backend.volume() == m_volume;
}

void VLCPlugin::OnState(PlayerState state)
{
    m_state = state;
    if (state == PlayerState::Ended && m_backend) {
        // An ended stream leaves its last picture in the engine's window on top of the pane; the
        // stop takes that window away and the pane draws itself again.
        m_current = -1;
        m_backend->stop();
        update();
    }
    emit StateChanged(state);
    if (state == PlayerState::Error)
        emit EncounteredError();
}

void VLCPlugin::OnNoPicture()
{
    // The engine would try again at every picture, failing each time: the stream starts over
    // without video, once, and that is said once. A report that comes after a stop starts nothing.
    if (m_current < 0 || m_current >= m_playlist.size() || !m_backend)
        return;
    Target &target = m_playlist[m_current];
    if (target.options.contains(kNoVideo))
        return;
    target.options << kNoVideo;
    try {
        m_backend->replaceMedia(m_current, target.uri, target.options);
        m_backend->playItem(m_current);
    } catch (const std::exception &) {
        OnState(PlayerState::Error);
    }
    emit NoPicture();
}

void VLCPlugin::SetNotice(const QString &text)
{
    m_notice = text;
    update();
}

void VLCPlugin::addTarget(const QString &uri, const QVariant &options, int mode, int position)
{
    if ((mode & PlayListAppend) == 0 || (mode & ~PlayListAppendAndGo) != 0)
        throw std::invalid_argument("The player does not know the playlist mode " + std::to_string(mode) +
                                    ".");
    const int count = int(m_playlist.size());
    const int index = position == PlayListEnd ? count : position;
    if (index < 0 || index > count)
        throw std::out_of_range("The playlist has no position " + std::to_string(position) + ".");

    const Target target = TakeTarget(uri, options);
    Engine().insertMedia(index, target.uri, target.options);
    m_playlist.insert(index, target);
    if (m_pendingItem >= index)
        ++m_pendingItem;

    if (mode & PlayListGo)
        GoTo(index);
}

void VLCPlugin::replaceTarget(int position, const QString &uri, const QVariant &options)
{
    if (position < 0 || position >= m_playlist.size())
        throw std::out_of_range("The playlist has no position " + std::to_string(position) + ".");
    const Target target = TakeTarget(uri, options);
    Engine().replaceMedia(position, target.uri, target.options);
    m_playlist[position] = target;
    GoTo(position);
}

VLCPlugin::Target VLCPlugin::TakeTarget(const QString &uri, const QVariant &options)
{
    Target target{uri, VLCOptions::OptionList(options)};
    target.options += m_pendingVariables;
    m_pendingVariables.clear();
    return target;
}

void VLCPlugin::GoTo(int index)
{
    m_pendingItem = index;
    // Started by play(), or by the event loop when no play() follows.
    QTimer::singleShot(0, this, [this] {
        if (m_pendingItem < 0)
            return;
        try {
            StartPending();
        } catch (const std::exception &) {
            OnState(PlayerState::Error);
        }
    });
}

void VLCPlugin::StartPending()
{
    const int index = m_pendingItem;
    m_pendingItem = -1;
    m_current = index;
    SetNotice(QString());
    if (!m_pendingVariables.isEmpty()) {
        // Variables set after the target was added belong to it: the media is put in again with them.
        Target &target = m_playlist[index];
        target.options += m_pendingVariables;
        m_pendingVariables.clear();
        Engine().replaceMedia(index, target.uri, target.options);
    }
    Engine().playItem(index);
}

void VLCPlugin::play()
{
    if (m_pendingItem >= 0)
        StartPending();
    else
        Engine().play();
}

void VLCPlugin::stop()
{
    m_pendingItem = -1;
    m_current = -1;
    SetNotice(QString());
    if (m_backend)
        m_backend->stop();
}

void VLCPlugin::toggleMute()
{
    Engine().toggleMute();
}

void VLCPlugin::setVariable(const QString &name, const QVariant &value)
{
    m_pendingVariables.append(VLCOptions::VariableOption(name, value));
}

int VLCPlugin::Volume() const
{
    const int volume = m_backend && m_engineKeepsVolume ? m_backend->volume() : -1;
    return volume < 0 ? m_volume : volume;
}

void VLCPlugin::setVolume(int volume)
{
    m_volume = qBound(0, volume, 100);
    // An engine made later starts with this volume, unmuted.
    if (!m_backend)
        return;
    VLCBackend &engine = *m_backend;
    engine.setMute(false);
    engine.setVolume(m_volume);
    m_engineKeepsVolume = engine.volume() == m_volume;
}

bool VLCPlugin::event(QEvent *event)
{
    // A new native window (after a re-parenting) must reach the engine, or the picture goes nowhere.
    if (event->type() == QEvent::WinIdChange && m_backend && Embeds())
        m_backend->setWindow(quintptr(winId()));
    return QWidget::event(event);
}

void VLCPlugin::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_notice.isEmpty())
        return;
    painter.setPen(Qt::white);
    const int margin = fontMetrics().height();
    painter.drawText(rect().adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap,
                     m_notice);
}

} // namespace qhs::player
