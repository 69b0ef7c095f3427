#pragma once
// Spare server processes: after a server program's first use, one more process of it is started and
// left idle, so that the next object of that program does not wait for the program to load (most of
// a server's start is the dynamic loader). A spare runs with its class id on its command line and
// does nothing until it is taken: the Create message comes with its object.
//
// Spares belong to the application object: they end when it begins to quit or goes, and none starts
// after that, nor while the program is ending (ServerProcesses.h). A spare that ended, or that was started
// for another class, environment or working folder than a new process would get now, is never handed out.
#include <QProcess>

namespace qhs::component {

// The running spare of the program for the class, without parent, or null when there is none that
// fits; the caller then starts its own. Either way a new spare follows a second later. Null as well
// off the application's thread.
QProcess *takeSpareProcess(const QString &classId, const QString &programPath);

// Starts the program's spare now where none waits, instead of a second after the last was taken: for
// a caller that creates the next object of the class before a second has passed.
void readySpareProcess(const QString &classId, const QString &programPath);

// Whether spares are kept (the default); false ends those that wait. A figure of a server program's
// own start turns them off.
void keepSpareProcesses(bool keep);

} // namespace qhs::component
