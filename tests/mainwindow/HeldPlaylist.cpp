/*
 * Prepares a receiver and saved program data so that live TV starts with the program and its
 * playlist request stalls, and reads the receiver's request log to see whether that request has
 * arrived.
 */
#include "tests/mainwindow/HeldPlaylist.h"

#include "core/settings/mdSettings.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"

#include <QJsonObject>

namespace mainwindowtest {

void holdLiveTvPlaylist(testsupport::SimulatedReceiver &receiver, const QString &home)
{
    receiver.setData({{"livetv", QJsonObject{{"stall_seconds", 120}}}});
    useDataFolder(home);
    // Cleared first so that no setting from an earlier test reaches the data saved below.
    qhs::UserSettings = {};
    qhs::UserSettings.StartVLCStreamingAfterStarting = 1;
    qhs::UserSettings.GUID = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    // Runs after the settings are filled, because it stores them as they stand.
    saveProgramData(receiver);
}

bool playlistRequestWaits(const testsupport::SimulatedReceiver &receiver)
{
    // A logged request counts if its proto field reads livetv; the log is read once, so callers
    // poll this.
    for (const QJsonObject &entry : receiver.requests())
        if (entry.value("proto").toString() == "livetv")
            return true;
    return false;
}

} // namespace mainwindowtest
