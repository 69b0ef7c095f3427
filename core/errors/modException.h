#pragma once
// The hook's filter and the process-wide values it keeps (the registered handler and the
// handling that was in force before the hook was installed).
#include <QtGlobal>
#include <memory>

namespace qhs {

class CExceptionHandler;

// One exception record; an associated record (the cause) may hang below it.
struct ExceptionRecord
{
    qint32 ExceptionCode = 0;
    quint32 ExceptionFlags = 0;
    const ExceptionRecord *AssociatedRecord = nullptr;
    quint64 ExceptionAddress = 0;
};

namespace modException {

// Codes for the crash signals, as the hook reports them.
constexpr qint32 kAccessViolation = static_cast<qint32>(0xC0000005u);
constexpr qint32 kIllegalInstruction = static_cast<qint32>(0xC000001Du);
constexpr qint32 kIntegerDivideByZero = static_cast<qint32>(0xC0000094u);
constexpr qint32 kAbort = static_cast<qint32>(0xC0000409u);
constexpr qint32 kUnhandledCppException = static_cast<qint32>(0xE06D7363u);
constexpr quint32 kNonContinuable = 1;
constexpr int kContinueExecution = -1;

void registerHandler(std::shared_ptr<CExceptionHandler> handler);
void InstallExceptionFilter();
void RemoveExceptionFilter();
bool isInstalled();
// Describes the last record of the chain to the registered handler; answers kContinueExecution.
int ExceptionFilter(const ExceptionRecord &record);

// Raises a software exception. Nothing in the program handles it: with the hook installed it goes
// to the filter, otherwise to the default handling. Either way the process ends here.
[[noreturn]] void RaiseException(qint32 code, quint32 flags);

} // namespace modException
} // namespace qhs
