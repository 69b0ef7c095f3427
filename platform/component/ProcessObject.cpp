#include "platform/component/ProcessObject.h"

#include "platform/component/ClassRegistry.h"
#include "platform/component/ServerProcesses.h"
#include "platform/component/ServerWaits.h"
#include "platform/component/SpareProcesses.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace qhs::component {

namespace {

// A frame that has begun must be complete within this time, or the server is broken.
constexpr int StallLimitMs = 1000;

// A server at work that adds nothing to its message is caught in a loop of its own.
int noProgressLimit = DefaultNoProgressLimitMs;

// Whether the process is at work: running, waiting for a processor, or waiting for the disk (its
// memory brought back in). On a busy machine such a server may send nothing for seconds without
// having stalled. False where the system does not tell (no /proc).
bool atWork(qint64 pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const int file = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char text[512];
    const ssize_t got = ::read(file, text, sizeof text);
    ::close(file);
    // "pid (name) state ...", where the name may hold spaces and parentheses.
    const QByteArray stat = QByteArray(text, got > 0 ? got : 0);
    const qsizetype nameEnd = stat.lastIndexOf(')');
    const char state = nameEnd >= 0 && nameEnd + 2 < stat.size() ? stat.at(nameEnd + 2) : '?';
    return state == 'R' || state == 'D';
}

const QString AutomationKey = QStringLiteral("qhs.automation");

std::function<QVariantList()> &callerSettings()
{
    static std::function<QVariantList()> settings;
    return settings;
}

} // namespace

ProcessObject::ProcessObject(const QString &classId, const QString &programPath)
    : m_classId(classId), m_programPath(programPath)
{
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(StallLimitMs);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        if (!m_reader.decoding() && !m_reader.hasPartialFrame())
            return;
        // The time is the decoder's, or that of a server still at work on the message.
        if (m_reader.decoding())
            m_stallTimer.start(StallLimitMs);
        else if (!m_process || !atWork(m_process->processId()))
            fail(Failure::Lost, QStringLiteral("The server of %1 sent an incomplete message").arg(m_classId));
        else if (m_sinceLastBytes.elapsed() >= noProgressLimit)
            giveUp();
        else
            waitOn();
    });
    connect(&m_reader, &BackgroundFrameReader::Decoded, this, [this] {
        if (!m_reader.decoding() && !m_reader.hasPartialFrame())
            m_stallTimer.stop();
        dispatchPending();
    });
    connect(&m_reader, &BackgroundFrameReader::Broken, this, [this](const QString &error) {
        fail(error.startsWith(TooLargeFramePrefix()) ? Failure::TooLarge : Failure::Lost,
             QStringLiteral("The server of %1 failed: %2").arg(m_classId, error));
    });

    // A program that is ending starts no server: what its handlers still ask for after the close
    // would only delay its end (a login to the receiver, a picture nobody sees).
    if (refusedWhileEnding(classId)) {
        m_failed = true;
        return;
    }
    // The program's spare when one waits; else its own process, started once connected (a start
    // that fails at once is reported inside).
    m_process = takeSpareProcess(classId, programPath);
    m_untriedSpare = m_process != nullptr;
    if (m_untriedSpare) {
        connectProcess();
        if (m_process->bytesAvailable() > 0)
            onReadyRead(); // what it wrote while it waited
    } else if (!startOwnProcess()) {
        return;
    }
    Message create;
    create.kind = MessageKind::Create;
    create.name = classId;
    if (callerSettings())
        create.args = callerSettings()();
    send(create);
}

void ProcessObject::connectProcess()
{
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ProcessObject::onReadyRead);
    connect(m_process, &QProcess::finished, this, &ProcessObject::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &ProcessObject::onErrorOccurred);
}

bool ProcessObject::startOwnProcess()
{
    m_process = new QProcess;
    connectProcess();
    if (startServerProgram(*m_process, m_classId, m_programPath))
        return true;
    m_failed = true;
    m_stallTimer.stop();
    m_automation.clear();
    retireProcess(ProcessEnd::Kill);
    reportRefusedAsEnding(m_classId);
    return false;
}

bool ProcessObject::replaceSilentSpare()
{
    // A spare this program told to end (the installer's wait) did not die: its end is reported.
    if (!m_untriedSpare || m_failed || !m_process || m_process->bytesAvailable() > 0 ||
        inputClosedByProgram(*m_process))
        return false;
    const QList<QByteArray> sent = m_unanswered;
    retireProcess(ProcessEnd::Kill);
    if (!startOwnProcess())
        return true;
    for (const QByteArray &frame : sent)
        m_process->write(frame);
    return true;
}

ProcessObject::~ProcessObject()
{
    release();
}

QString ProcessObject::serverProgram() const
{
    return serverProgramFor(m_classId);
}

void ProcessObject::expectAnother()
{
    // Starting a process blocks this thread for milliseconds: the frames just sent to this object's
    // server are written first (by the event loop), so the spare starts once the server answered.
    if (m_answered)
        readySpareProcess(m_classId, m_programPath);
    else
        m_anotherExpected = true;
}

qint64 ProcessObject::serverProcessId() const
{
    return m_process ? m_process->processId() : 0;
}

QVariantList ProcessObject::packArguments(const QVariantList &args)
{
    QVariantList packed;
    packed.reserve(args.size());
    for (const QVariant &arg : args) {
        if (AutomationPtr object = automationFrom(arg)) {
            const quint32 id = m_nextAutomationId++;
            m_automation.insert(id, object);
            packed.append(QVariantMap{{AutomationKey, id}});
        } else {
            packed.append(arg);
        }
    }
    return packed;
}

void ProcessObject::call(const QString &method, const QVariantList &args)
{
    if (!isAlive())
        return;
    Message message;
    message.kind = MessageKind::Call;
    message.name = method;
    try {
        message.args = packArguments(args);
        send(message);
    } catch (const ComponentError &error) {
        emit callFailed(method, error.message());
    }
}

void ProcessObject::send(const Message &message)
{
    // A server that has ended takes nothing; its end is reported once its last messages are read.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    const QByteArray frame = encodeFrame(message);
    if (m_untriedSpare)
        m_unanswered.append(frame);
    m_process->write(frame);
}

void ProcessObject::onReadyRead()
{
    if (!m_process || m_failed)
        return;
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    // A spare that answered is the object's server for good.
    m_untriedSpare = false;
    m_unanswered.clear();
    m_answered = true;
    if (std::exchange(m_anotherExpected, false))
        readySpareProcess(m_classId, m_programPath);
    m_sinceLastBytes.start();
    m_stallTimer.start(StallLimitMs);
    ServerWaits::instance().ended(this);
    // Large messages are decoded off this thread; the messages come back in order (Decoded).
    m_reader.append(bytes);
}

void ProcessObject::dispatchPending()
{
    // A handler may run a nested event loop; messages that arrive meanwhile wait their turn.
    if (m_dispatching)
        return;
    m_dispatching = true;
    QPointer<ProcessObject> self(this);
    while (self && isAlive() && m_reader.hasMessage()) {
        const Message message = m_reader.take();
        switch (message.kind) {
        case MessageKind::Event:
            emit event(message.name, message.args);
            break;
        case MessageKind::CallError:
            emit callFailed(message.name, message.error);
            break;
        case MessageKind::Callback:
            answerCallback(message);
            break;
        case MessageKind::Created:
            break;
        default:
            fail(Failure::Lost, QStringLiteral("The server of %1 sent an unexpected message").arg(m_classId));
            break;
        }
    }
    if (!self)
        return;
    m_dispatching = false;
    if (isAlive() && !m_endReason.isEmpty() && !m_reader.decoding() && !m_reader.hasMessage())
        fail(m_endFailure, m_endReason);
}

void ProcessObject::answerCallback(const Message &message)
{
    Message reply;
    reply.kind = MessageKind::Reply;
    reply.id = message.id;
    const AutomationPtr object = m_automation.value(message.target);
    if (!object) {
        reply.error = QStringLiteral("No client object %1").arg(message.target);
    } else {
        try {
            reply.args = {object->invoke(message.name, message.args)};
        } catch (const std::exception &error) {
            reply.error = QString::fromStdString(error.what());
        }
    }
    if (!isAlive())
        return;
    try {
        send(reply);
    } catch (const ComponentError &error) {
        reply.args.clear();
        reply.error = error.message();
        send(reply);
    }
}

void ProcessObject::onFinished(int exitCode, QProcess::ExitStatus status)
{
    if (replaceSilentSpare())
        return;
    if (status == QProcess::CrashExit)
        failAfterReading(Failure::Crashed,
                         QStringLiteral("The server of %1 ended abnormally").arg(m_classId));
    else
        failAfterReading(
            Failure::Ended,
            QStringLiteral("The server of %1 ended (exit code %2)").arg(m_classId).arg(exitCode));
}

void ProcessObject::onErrorOccurred(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart && replaceSilentSpare())
        return;
    if (error == QProcess::FailedToStart)
        fail(Failure::NotStarted, QStringLiteral("The server of %1 could not be started: %2")
                                      .arg(m_classId, m_process ? m_process->errorString() : QString()));
    else if (error == QProcess::WriteError || error == QProcess::ReadError)
        failAfterReading(Failure::Lost,
                         QStringLiteral("The connection to the server of %1 broke").arg(m_classId));
}

ServerWaits::Wait ProcessObject::currentWait() const
{
    return {serverProgramFor(m_classId), int(m_sinceLastBytes.elapsed()), noProgressLimit};
}

void ProcessObject::waitOn()
{
    // The user hears that the program waits for the server rather than a "done" of its last step.
    ServerWaits::instance().waiting(this, currentWait());
    m_stallTimer.start(std::min(StallLimitMs, int(noProgressLimit - m_sinceLastBytes.elapsed())));
}

void ProcessObject::giveUp()
{
    // Told first, so that the wait's end never shows what the status said before it.
    const ServerWaits::Wait wait = currentWait();
    ServerWaits::instance().gaveUp(this, wait);
    fail(Failure::Lost, QStringLiteral("The server of %1 sent nothing more of its message for %2 ms")
                            .arg(m_classId)
                            .arg(wait.silentMs));
}

void ProcessObject::failAfterReading(Failure why, const QString &message)
{
    if (m_reader.decoding() || m_reader.hasMessage()) {
        if (m_endReason.isEmpty()) {
            m_endReason = message;
            m_endFailure = why;
        }
        return;
    }
    fail(why, message);
}

void ProcessObject::fail(Failure why, const QString &message)
{
    if (m_failed || !m_process)
        return;
    m_failed = true;
    m_failure = why;
    m_stallTimer.stop();
    ServerWaits::instance().ended(this);
    retireProcess(ProcessEnd::Kill);
    m_automation.clear();
    // Queued: a failure found while starting must reach handlers connected after creation.
    QMetaObject::invokeMethod(
        this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

void ProcessObject::release()
{
    if (!m_process)
        return;
    if (!m_failed && m_process->state() != QProcess::NotRunning) {
        Message message;
        message.kind = MessageKind::Release;
        send(message);
    }
    m_failed = true;
    m_stallTimer.stop();
    ServerWaits::instance().ended(this);
    retireProcess(outlivesRelease(m_classId) ? ProcessEnd::LiveOn : ProcessEnd::Release);
    m_automation.clear();
}

void ProcessObject::retireProcess(ProcessEnd how)
{
    m_untriedSpare = false;
    m_unanswered.clear();
    endServerProcess(std::exchange(m_process, nullptr), how);
}

void setNoProgressLimitMs(int ms)
{
    noProgressLimit = ms;
}

int noProgressLimitMs()
{
    return noProgressLimit;
}

void setCallerSettings(std::function<QVariantList()> settings)
{
    callerSettings() = std::move(settings);
}

std::unique_ptr<ComponentObject> ComponentObject::createOutOfProcess(const QString &classId)
{
    return std::make_unique<ProcessObject>(classId, serverProgramPath(classId));
}

} // namespace qhs::component
