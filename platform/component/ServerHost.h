#pragma once
// The server side of the component channel: what a server program's main() calls.
//
//   int main(int argc, char **argv)
//   {
//       if (const int refused = qhs::component::refuseStartByHand(argc, argv))
//           return refused;
//       QApplication app(argc, argv);
//       return qhs::component::runComponentServer(app, {{"cFernlow", [] {
//           return std::make_unique<cFernlowServer>(); }}});
//   }
//
// The client starts the program with "--component <class id>" and writes the Create message; the
// host creates that class's object, passes the client's calls to ServerObject::call on the Qt
// event loop in arrival order and writes every raised event. Standard output becomes the private
// channel (stray prints go to standard error). A Release message or the end of standard input (the
// client is gone) ends the process at once, also in the middle of a job.
#include "platform/component/Automation.h"
#include "platform/component/ServerObject.h"

#include <QCoreApplication>
#include <QHash>

namespace qhs::component {

// Serves one object of one of the given classes over standard input and output; returns the exit
// code when the channel could not be set up (normally the process ends inside). Without the
// "--component <class id>" arguments (started by hand) it prints one line saying so and returns 2.
int runComponentServer(QCoreApplication &app, const QHash<QString, ServerFactory> &classes);

// The same check before the program creates its Qt application, which without a display would end
// the program before it could say anything: 2 after the line when started by hand, else 0.
int refuseStartByHand(int argc, char **argv);

// How long a server waits for the client to answer a call on a client object.
inline constexpr int CallbackTimeoutMs = 30000;

} // namespace qhs::component
