#include "platform/component/ProcessObject.h"

#include "platform/component/ClassRegistry.h"
#include "platform/component/SpareProcesses.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>

namespace qhs::component {

namespace {

// A frame that has begun must be complete within this time, or the server is broken.
constexpr int StallLimitMs = 1000;
// How long a released server may take to end before it is killed.
constexpr int ReleaseGraceMs = 1000;
// At most this much of it is waited for when the program ends meanwhile.
constexpr int ExitGraceMs = 500;

const QString AutomationKey = QStringLiteral("qhs.automation");

} // namespace

ProcessObject::ProcessObject(const QString &classId, const QString &programPath) : m_classId(classId)
{
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(StallLimitMs);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        if (m_reader.decoding())
            m_stallTimer.start(); // the time is the decoder's, not the server's
        else if (m_reader.hasPartialFrame())
            fail(Failure::Lost, QStringLiteral("The server of %1 sent an incomplete message").arg(m_classId));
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

    // The program's spare when one waits; else its own process, started once connected (a start
    // that fails at once is reported inside).
    m_process = takeSpareProcess(classId, programPath);
    const bool spare = m_process != nullptr;
    if (!spare)
        m_process = new QProcess;
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ProcessObject::onReadyRead);
    connect(m_process, &QProcess::finished, this, &ProcessObject::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &ProcessObject::onErrorOccurred);
    if (!spare)
        startServerProgram(*m_process, classId, programPath);
    else if (m_process->bytesAvailable() > 0)
        onReadyRead(); // what it wrote while it waited
    Message create;
    create.kind = MessageKind::Create;
    create.name = classId;
    send(create);
}

ProcessObject::~ProcessObject()
{
    release();
}

QString ProcessObject::serverProgram() const
{
    return serverProgramFor(m_classId);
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
    if (m_process->state() != QProcess::NotRunning)
        m_process->write(encodeFrame(message));
}

void ProcessObject::onReadyRead()
{
    if (!m_process || m_failed)
        return;
    m_stallTimer.start();
    // Large messages are decoded off this thread; the messages come back in order (Decoded).
    m_reader.append(m_process->readAllStandardOutput());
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
    if (error == QProcess::FailedToStart)
        fail(Failure::NotStarted, QStringLiteral("The server of %1 could not be started: %2")
                                      .arg(m_classId, m_process ? m_process->errorString() : QString()));
    else if (error == QProcess::WriteError || error == QProcess::ReadError)
        failAfterReading(Failure::Lost,
                         QStringLiteral("The connection to the server of %1 broke").arg(m_classId));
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
    retireProcess(Retire::Kill);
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
    retireProcess(outlivesRelease(m_classId) ? Retire::LiveOn : Retire::Release);
    m_automation.clear();
}

void ProcessObject::retireProcess(Retire how)
{
    QProcess *process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    process->closeWriteChannel();
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (how == Retire::LiveOn) {
        // No parent and no kill timer: the handle is only dropped when the server ends while this
        // program still runs; if this program ends first, the server goes on by itself.
        process->setParent(nullptr);
        return;
    }
    if (how == Retire::Kill)
        process->kill();
    // The process outlives this handle until it has been reaped; the application object owns it
    // so a program that quits meanwhile still waits for it.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        process->setParent(app);
        const QDeadlineTimer grace(ReleaseGraceMs);
        // The frames still buffered (the release, a cancel before it) are written by the event
        // loop; when the program ends first, they are written before it ends, and the server has
        // the rest of its grace to end by itself (cleaning up) before it is killed.
        if (how == Retire::Release) {
            connect(app, &QCoreApplication::aboutToQuit, process, [process, grace] {
                const QDeadlineTimer wait = std::min(grace, QDeadlineTimer(ExitGraceMs));
                if (process->bytesToWrite() > 0)
                    process->waitForBytesWritten(int(wait.remainingTime()));
                process->waitForFinished(int(wait.remainingTime()));
            });
        }
        // The process object goes with the application's children: the server ends first.
        connect(app, &QObject::destroyed, process, [process, grace] {
            if (!process->waitForFinished(int(grace.remainingTime()))) {
                process->kill();
                process->waitForFinished();
            }
        });
    }
    QTimer::singleShot(ReleaseGraceMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

std::unique_ptr<ComponentObject> ComponentObject::createOutOfProcess(const QString &classId)
{
    return std::make_unique<ProcessObject>(classId, serverProgramPath(classId));
}

} // namespace qhs::component
