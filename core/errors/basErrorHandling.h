#pragma once
// The error reporter: builds the error report and shows it in frmError. Sends, writes and logs
// nothing; the report leaves the program only through the dialog's copy button.
#include "core/errors/RunTimeError.h"

#include <QString>

namespace qhs {

// Set by the error dialog's end button; never cleared.
inline bool EndProgramRequested = false;

namespace basErrorHandling {

// Shows the report modally. Returns when the user continues; when the user ends the program it
// raises the software exception 12, which the exception hook turns into the end of the process.
void ReportError(const QString &objectName, const ErrInfo &err, const QString &procName);

// The report text: header (date, OS, version), detail and call trail, CR LF line ends. Passwords
// of the known profiles are masked wherever they appear.
QString BuildReport(const QString &objectName, const ErrInfo &err, const QString &procName);

// "M.m.0.r" of the program.
QString ProgramVersionText();

// Replaces every stored profile password in the text by asterisks.
QString MaskSecrets(QString text);

} // namespace basErrorHandling
} // namespace qhs
