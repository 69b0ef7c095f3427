/*
 * Connects the exception hook to Qt. create registers the handler with modException, setEnabled
 * installs or removes the hook, and the hook calls OnExceptionOccured, which emits the result as a
 * signal.
 */
#include "core/errors/CExceptionHandler.h"

#include "core/errors/modException.h"

namespace qhs {

std::shared_ptr<CExceptionHandler> CExceptionHandler::create()
{
    std::shared_ptr<CExceptionHandler> handler(new CExceptionHandler);
    modException::registerHandler(handler);
    return handler;
}

void CExceptionHandler::setEnabled(bool value)
{
    if (value)
        modException::InstallExceptionFilter();
    else
        modException::RemoveExceptionFilter();
    m_enabled = value;
}

void CExceptionHandler::OnExceptionOccured(CExceptionInfo &eiExceptionInfo)
{
    emit ExceptionOccured(eiExceptionInfo);
}

} // namespace qhs
