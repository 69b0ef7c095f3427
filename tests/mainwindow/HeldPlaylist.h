#pragma once
// The real program with live TV at its start against a receiver that takes the playlist request and
// never answers it: for the close of a program whose request waits.
#include <QString>

namespace testsupport {
class SimulatedReceiver;
}

namespace mainwindowtest {

// Lets `receiver` hold live TV's playlist request for two minutes, and points this process and the
// programs it starts at a data folder under `home` that starts live TV after the start (English, one
// profile for the receiver).
void holdLiveTvPlaylist(testsupport::SimulatedReceiver &receiver, const QString &home);

// True once live TV's playlist request has reached the receiver.
bool playlistRequestWaits(const testsupport::SimulatedReceiver &receiver);

} // namespace mainwindowtest
