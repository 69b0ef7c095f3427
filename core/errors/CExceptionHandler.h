#pragma once
// Turns an unhandled exception (a crash signal, an uncaught C++ exception, or the software
// exception the error reporter raises to end the program) into the event ExceptionOccured.
// Every handler of that event must end the process; the program never continues after it.
#include "core/errors/CExceptionInfo.h"

#include <QObject>
#include <memory>

namespace qhs {

class CExceptionHandler : public QObject
{
    Q_OBJECT
public:
    // Creates a handler and registers it with the hook, replacing an earlier one. The hook keeps
    // it alive until the program ends.
    static std::shared_ptr<CExceptionHandler> create();

    bool Enabled() const { return m_enabled; }
    // True installs the hook, false restores what was in force before.
    void setEnabled(bool value);
    void OnExceptionOccured(CExceptionInfo &eiExceptionInfo);

signals:
    // Emitted synchronously on the thread of the exception.
    void ExceptionOccured(qhs::CExceptionInfo &eiExceptionInfo);

private:
    CExceptionHandler() = default;
    bool m_enabled = false;
};

} // namespace qhs
