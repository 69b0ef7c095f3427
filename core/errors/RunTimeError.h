#pragma once
// A run-time error of the program: number, description, source and the last system error code,
// the four values the error reporter prints.
#include <QString>
#include <QtGlobal>
#include <stdexcept>

namespace qhs {

// Error numbers used by the core (the classic run-time error numbers).
enum ErrorNumber : qint32 {
    ErrInvalidCall = 5,
    ErrOverflow = 6,
    ErrSubscriptOutOfRange = 9,
    ErrTypeMismatch = 13,
    ErrInternal = 51,
    ErrFileNotFound = 53,
    ErrBadFileFormat = 321,
    ErrPathAccess = 75,
    ErrCantCreateObject = 429,
};

class RunTimeError : public std::runtime_error
{
public:
    RunTimeError(qint32 number, const QString &description, const QString &source = QString(),
                 qint32 lastDllError = 0);

    qint32 number() const { return m_number; }
    const QString &description() const { return m_description; }
    const QString &source() const { return m_source; }
    qint32 lastDllError() const { return m_lastDllError; }

private:
    qint32 m_number;
    QString m_description;
    QString m_source;
    qint32 m_lastDllError;
};

// The error as the reporter takes it.
struct ErrInfo
{
    qint32 Number = 0;
    QString Description;
    QString Source;
    qint32 LastDllError = 0;
};

// Describes the exception currently being handled; call only inside a catch block.
ErrInfo currentErrInfo();

} // namespace qhs
