#pragma once
// The server processes of the running application: how each one starts and ends, and when none may
// start. They belong to the application object (its child "qhs.component.processes"), which is set
// up with the application.
#include "platform/component/Sanitizer.h"

#include <QProcess>

namespace qhs::component {

// How long a server process told to end may take before it is killed. In the sanitizer build it
// checks for leaks before it ends, which takes seconds on a loaded machine; the wait ends with it.
#ifdef QHS_ADDRESS_SANITIZER
inline constexpr int ServerEndGraceMs = 60000;
#else
inline constexpr int ServerEndGraceMs = 1000;
#endif

// Sets up and starts a server process for the class, as every server process is started: the
// channel on its standard input and output, standard error shared, and no other descriptor of this
// program, whatever a library opened here without close-on-exec (a socket held by a server would
// keep its connection open for the server's life). False, and nothing started, once the program is
// ending (programEnding).
[[nodiscard]] bool startServerProgram(QProcess &process, const QString &classId, const QString &programPath);

// How a server process that no handle needs any more ends, without blocking.
enum class ProcessEnd {
    Kill,    // now
    Release, // at the end of its input, killed if it lingers
    LiveOn,  // left running: a server that lives on its own
};
// Takes the process object over (no slot of a former owner stays connected to it); it goes once its
// process has ended, which a program that quits meanwhile still waits for.
void endServerProcess(QProcess *process, ProcessEnd how);

// Closes the process's input and waits up to `graceMs` for it to end; kills what lingers and waits
// for that. Blocks: for the program's end only.
void awaitServerEnd(QProcess &process, int graceMs);

// Whether this program closed the process's input to end it (awaitServerEnd, endServerProcesses):
// then its end is the program's doing, not the server's.
bool inputClosedByProgram(const QProcess &process);

// Whether the program is ending: its event loop was told to quit (QCoreApplication::quit) and has
// not run since, the application object goes, or every server process was ended for the installer
// (endServerProcesses, for the rest of the program's life). No server process starts then. Off the
// application's thread, false.
bool programEnding();

// Ends every server process this program started (the spares, the released ones and those of live
// objects, which then report the end) and waits until each has ended, killing what lingers; no
// server process starts from the moment this begins. The program files are free to be replaced then. A server
// that lives on its own (outlivesRelease) is left running.
void endServerProcesses();

} // namespace qhs::component
