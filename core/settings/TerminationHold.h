#pragma once
// A signal that ends the program by default (SIGTERM or SIGHUP at a logout or shutdown, SIGINT or
// SIGQUIT from the terminal it was started in) that comes while stored files are written (the
// close's, or a save handed to the write queue) ends the program once they are written, not halfway
// through them, and at the latest after a bound.
namespace qhs::TerminationHold {

// The most a signal waits for the files, in seconds.
constexpr unsigned kBoundSeconds = 30;

// From now on those signals wait (one the program ignores stays ignored). Holds nest: each
// Begin is ended by one End, on any thread.
void Begin();
// Once every Begin is ended, the signals act as before again; one that came meanwhile acts now.
void End();

} // namespace qhs::TerminationHold
