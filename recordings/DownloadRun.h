#pragma once
// One run of the download queue: the rows a start runs one after another, read from the receiver of
// the profile active when it began. It holds the folder listings its rows read, readies the next
// row's server beside the running one, and keeps of the running row what its server said and which
// of its files were there before its job began.
#include "tv/RequestGate.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace qhs::recordings {

class TarnwellClient;

// A name that is taken, also by a link that leads nowhere.
bool Lexists(const QString &path);

class DownloadRun
{
public:
    // True once another receiver than the run's is active: the run stops there, after `tell` gave
    // the user what became of it.
    bool Stopped(const std::function<void(const QString &)> &tell) const { return m_receiver.Changed(tell); }

    // A row's job begins: what its server says is the row's from now on, and the part files and
    // the recording and event file at `destination` are noted as they are before it.
    void BeginRow(const QString &destination);
    // Connects the row's server to the run's receiver and gives it the listing of its folder that an
    // earlier row of the run read. The next row's server (or the next run's first, where this row is
    // the last) is readied beside this one once it answered, so that it is running when this row
    // ends. The folder listings the server reads and what it says about the recording it put in
    // place come into the run while `owner`, which holds the run, stands.
    // A server that is not `fresh` served the last row and is connected already.
    void Connect(TarnwellClient &server, const QString &source, QObject &owner, bool fresh = true);
    // Why the running row failed, as its server said.
    void SetReason(const QString &reason) { m_reason = reason; }
    // True the first time it is asked during a row: the row's data flows.
    bool FirstData() { return !std::exchange(m_receiving, true); }

    // A final state text followed by the server's notes on the recording and the row's reason,
    // where it has them.
    QString WithReason(const QString &state) const;
    // The state of a row whose job failed: what became of the recording and of the user's event
    // file where the recording was put in place all the same.
    QString FailedState() const;
    // Removes the part files the row's job left, never one that was there before the job began.
    void RemoveLeftParts();

private:
    // The server's events for the run, and its spare readied.
    void ConnectEvents(TarnwellClient &server, QObject &owner);

    tv::CommandReceiver m_receiver;
    // By folder: a later row of the folder reads none where the receiver answers its SIZE questions.
    QHash<QString, QByteArray> m_listings;
    QString m_reason;
    QStringList m_notes;
    bool m_receiving = false;
    // The names the running job's part files may have, and those taken before it began.
    QStringList m_partNames;
    QSet<QString> m_partsBefore;
    // The running row's recording and event file as they were before its job began (a file's
    // identity; an empty one for none).
    QString m_destination;
    QByteArray m_recordingBefore;
    QByteArray m_eventBefore;
};

} // namespace qhs::recordings
