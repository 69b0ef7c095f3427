#pragma once
// Where a client finds the program that serves a class: the stand-in for the system's class
// registration. Server programs live in the program's own folder (build/bin).
#include <QString>

namespace qhs::component {

// The program file name (without folder) that serves the class id or ProgID; empty when unknown.
QString serverProgramFor(const QString &classId);
// The full path of the program that serves the class: its registered program (else the class id
// itself) in programFolder().
QString serverProgramPath(const QString &classId);
// Adds or replaces a class id -> program mapping (tests register their own servers).
void registerServerProgram(const QString &classId, const QString &program);
// True for classes whose server lives on its own once created (a window the user closes):
// releasing such an object leaves its process running instead of ending it.
bool outlivesRelease(const QString &classId);
// The folder the server programs are started from; the running program's folder unless set.
QString programFolder();
void setProgramFolder(const QString &folder);

} // namespace qhs::component
