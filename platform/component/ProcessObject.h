#pragma once
// A server object in its own server program, reached over the child's standard input and output.
#include "platform/component/Automation.h"
#include "platform/component/BackgroundFrameReader.h"
#include "platform/component/ComponentObject.h"
#include "platform/component/ServerProcesses.h"
#include "platform/component/ServerWaits.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace qhs::component {

// How long a server that is at work may add nothing to a message it has begun before it is ended and
// reported as lost (a server that stops mid-message is after a second). Tests shorten it.
inline constexpr int DefaultNoProgressLimitMs = 30000;
void setNoProgressLimitMs(int ms);
int noProgressLimitMs();

class ProcessObject : public ComponentObject
{
    Q_OBJECT
public:
    ProcessObject(const QString &classId, const QString &programPath);
    ~ProcessObject() override;

    void call(const QString &method, const QVariantList &args = {}) override;
    void release() override;
    bool isAlive() const override { return m_process != nullptr && !m_failed; }
    qint64 serverProcessId() const override;
    QString serverProgram() const override;
    void expectAnother() override;

private:
    void connectProcess();
    // Starts the object's own process of its program; false, with the refusal reported, once the
    // program is ending.
    bool startOwnProcess();
    // A spare that ended before it sent a byte did none of the object's work: a fresh process of
    // the program takes its place, once, and gets what was sent to the spare.
    bool replaceSilentSpare();
    void send(const Message &message);
    void onReadyRead();
    void dispatchPending();
    void answerCallback(const Message &message);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError error);
    void fail(Failure why, const QString &message);
    // The server's end, reported after every message it sent before.
    void failAfterReading(Failure why, const QString &message);
    // A server at work that sends nothing more of its message: waited on, until the limit gives it up.
    ServerWaits::Wait currentWait() const;
    void waitOn();
    void giveUp();
    // Drops the handle without blocking (endServerProcess).
    void retireProcess(ProcessEnd how);
    QVariantList packArguments(const QVariantList &args);

    QString m_classId;
    QString m_programPath;
    QProcess *m_process = nullptr;
    bool m_untriedSpare = false;    // a spare that has not sent a byte yet
    QList<QByteArray> m_unanswered; // what was sent to it meanwhile
    bool m_answered = false;        // the server has sent its first bytes
    bool m_anotherExpected = false; // the spare for the next object starts once it has
    BackgroundFrameReader m_reader;
    QString m_endReason; // the server ended while its last bytes were decoded
    Failure m_endFailure = Failure::None;
    QTimer m_stallTimer;
    QElapsedTimer m_sinceLastBytes;
    QHash<quint32, AutomationPtr> m_automation;
    quint32 m_nextAutomationId = 1;
    bool m_failed = false;
    bool m_dispatching = false;
};

} // namespace qhs::component
