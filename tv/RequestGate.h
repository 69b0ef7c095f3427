#pragma once
// A window's receiver requests serve every event while they wait, user input included, so a
// handler can be entered again before its answer is in. One rule for all of them:
// - a command whose request runs ignores a second click until it ends (RequestGate), and
// - an answer is applied only while what it was asked for is still what the window shows: the same
//   receiver and the same reading of the list (AnswerTicket from ShownContent); the caller checks
//   the row itself by the values that identify it, never by a pointer kept across the wait.
// - a command of several requests sends them all to the receiver it began with and stops before
//   the next one once the active profile names another receiver (CommandReceiver).
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <utility>

namespace qhs::tv {

class RequestGate
{
public:
    // Held while the command runs; the gate opens again when the pass is dropped.
    class Pass
    {
    public:
        explicit Pass(bool &running) : m_running(&running) { running = true; }
        Pass(Pass &&other) noexcept : m_running(std::exchange(other.m_running, nullptr)) {}
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;
        Pass &operator=(Pass &&) = delete;
        ~Pass()
        {
            if (m_running)
                *m_running = false;
        }

    private:
        bool *m_running;
    };

    // A pass, or nothing while the command's earlier run has not ended (the click is ignored).
    std::optional<Pass> Enter()
    {
        if (m_running)
            return std::nullopt;
        return std::optional<Pass>(std::in_place, m_running);
    }
    bool Running() const { return m_running; }

private:
    bool m_running = false;
};

// A profile's receiver as the owner of an answer: address, port and login.
inline QString ReceiverOf(const cProfiles &profile)
{
    return QStringList{profile.IP, profile.HTTPPort, profile.UserName, profile.Passwort}.join(QChar(0));
}

// The receiver of the active profile.
inline QString ActiveReceiver()
{
    return CurrentProfile ? ReceiverOf(*CurrentProfile) : QString();
}

// What an answer was asked for.
struct AnswerTicket
{
    QString receiver;
    quint64 reading = 0;
};

// The content a window shows (a list): every new reading or emptying renews it, so the answers
// asked for earlier no longer apply.
class ShownContent
{
public:
    // A new reading of the content from the active receiver.
    AnswerTicket Renew()
    {
        ++m_reading;
        return Current();
    }
    // What an answer asked now belongs to.
    AnswerTicket Current() const { return {ActiveReceiver(), m_reading}; }
    // The same receiver is active and the content was not read again since the ticket.
    bool Holds(const AnswerTicket &ticket) const
    {
        return ticket.reading == m_reading && ticket.receiver == ActiveReceiver();
    }
    // The same receiver is active (the content may have been read again).
    static bool SameReceiver(const AnswerTicket &ticket) { return ticket.receiver == ActiveReceiver(); }
    // What an answer asked now belongs to when it fills no content of a window (a command).
    static AnswerTicket ReceiverNow() { return {ActiveReceiver(), 0}; }

private:
    quint64 m_reading = 0;
};

// The receiver a command took when it began (a copy of the active profile): its requests go there,
// whatever profile is active when they are sent, and none goes once another receiver is active.
class CommandReceiver
{
public:
    CommandReceiver() : m_profile(CurrentProfile ? *CurrentProfile : cProfiles()) {}
    const cProfiles &Profile() const { return m_profile; }
    // The command may send its next request.
    bool StillActive() const { return ReceiverOf(m_profile) == ActiveReceiver(); }
    // What the user is told when the command stops for a profile change.
    QString StoppedText() const { return mdLanguage::LoadLanguageString(3835).arg(m_profile.IP); }
    // True once another receiver is active: the command stops there, after `tell` gave the user
    // StoppedText (a status text for work that runs on by itself).
    bool Changed(const std::function<void(const QString &)> &tell) const
    {
        if (StillActive())
            return false;
        tell(StoppedText());
        return true;
    }
    // The same, told in a message box over `parent` (a command the user waits for).
    bool Changed(QWidget *parent) const
    {
        return Changed([parent](const QString &text) {
            QMessageBox(QMessageBox::Information, QStringLiteral("QuillhavenSuite"), text, QMessageBox::Ok,
                        parent)
                .exec();
        });
    }

private:
    cProfiles m_profile;
};

} // namespace qhs::tv
