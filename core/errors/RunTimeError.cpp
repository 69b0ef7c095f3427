/*
 * Builds RunTimeError from its four values and turns whatever exception is being handled into an
 * ErrInfo for the reporter.
 */
#include "core/errors/RunTimeError.h"

#include <cerrno>
#include <exception>

namespace qhs {

RunTimeError::RunTimeError(qint32 number, const QString &description, const QString &source,
                           qint32 lastDllError)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description),
      m_source(source), m_lastDllError(lastDllError)
{
}

ErrInfo currentErrInfo()
{
    ErrInfo info;
    // errno is read before the rethrow and the handlers below can change it; a RunTimeError's own
    // nonzero code replaces it.
    info.LastDllError = errno;
    try {
        // Rethrowing the active exception lets the catch clauses sort it by type; other exceptions
        // get ErrInternal.
        throw;
    } catch (const RunTimeError &e) {
        info.Number = e.number();
        info.Description = e.description();
        info.Source = e.source();
        if (e.lastDllError() != 0)
            info.LastDllError = e.lastDllError();
    } catch (const std::exception &e) {
        info.Number = ErrInternal;
        info.Description = QString::fromLocal8Bit(e.what());
        info.Source = QStringLiteral("QuillhavenSuite");
    } catch (...) {
        info.Number = ErrInternal;
        info.Description = QStringLiteral("Unknown error");
        info.Source = QStringLiteral("QuillhavenSuite");
    }
    return info;
}

} // namespace qhs
