#pragma once
// A server object in its own server program, reached over the child's standard input and output.
#include "platform/component/Automation.h"
#include "platform/component/BackgroundFrameReader.h"
#include "platform/component/ComponentObject.h"

#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace qhs::component {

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

private:
    void send(const Message &message);
    void onReadyRead();
    void dispatchPending();
    void answerCallback(const Message &message);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError error);
    void fail(Failure why, const QString &message);
    // The server's end, reported after every message it sent before.
    void failAfterReading(Failure why, const QString &message);
    // Drops the handle without blocking. Kill ends the child now, Release closes its input and
    // kills it if it lingers, LiveOn leaves a server that lives on its own running.
    enum class Retire { Kill, Release, LiveOn };
    void retireProcess(Retire how);
    QVariantList packArguments(const QVariantList &args);

    QString m_classId;
    QProcess *m_process = nullptr;
    BackgroundFrameReader m_reader;
    QString m_endReason; // the server ended while its last bytes were decoded
    Failure m_endFailure = Failure::None;
    QTimer m_stallTimer;
    QHash<quint32, AutomationPtr> m_automation;
    quint32 m_nextAutomationId = 1;
    bool m_failed = false;
    bool m_dispatching = false;
};

} // namespace qhs::component
