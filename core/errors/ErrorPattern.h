#pragma once
// The error pattern of the program's procedures in one line:
//
//     void frmProfiles::Command3_Click()
//     {
//         qhs::Proc("frmProfiles", "Command3_Click", [&] {
//             ... body; any exception ends up in the error reporter ...
//         });
//     }
//
// The entry is pushed before the body, is still on the trail while the report is built, and is
// popped after the user continues; the procedure then returns normally. A function keeps the
// result it had been given before the failure (assign it inside the body).
#include "core/errors/ProcedureStack.h"
#include "core/errors/basErrorHandling.h"

namespace qhs {

class ProcGuard
{
public:
    ProcGuard(const char *module, const char *name) : m_name(QString::fromLatin1(name))
    {
        CallTrail().EnterProc(m_name, QString::fromLatin1(module));
    }
    ~ProcGuard() { CallTrail().ExitProc(m_name); }
    ProcGuard(const ProcGuard &) = delete;
    ProcGuard &operator=(const ProcGuard &) = delete;

private:
    QString m_name;
};

template <class Body>
void Proc(const char *module, const char *name, Body &&body)
{
    ProcGuard guard(module, name);
    try {
        body();
    } catch (...) {
        basErrorHandling::ReportError(QString::fromLatin1(module), currentErrInfo(),
                                      QString::fromLatin1(name));
    }
}

} // namespace qhs
