/*
 * Assembles the error report in three parts: header, detail and call trail. Every line ends in CR
 * LF, and labels are separated from values by tabs. BuildReport masks profile passwords in the
 * description and source before writing the detail part. ReportError puts the text in a modal
 * frmError. If the user chose to end, it raises software exception 12 through modException.
 */
#include "core/errors/basErrorHandling.h"

#include "core/errors/ProcedureStack.h"
#include "core/errors/frmError.h"
#include "core/errors/modException.h"
#include "core/helpers/cOSVersion.h"
#include "core/settings/ProgramState.h"

#include <QDate>

namespace qhs::basErrorHandling {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');

QString detailPart(const QString &objectName, const ErrInfo &err, const QString &procName)
{
    QString text;
    text += QStringLiteral("Procedure Name:") + kTab + procName + kCrLf;
    text += QStringLiteral("Module Name:") + kTab + objectName + kCrLf;
    text += kCrLf;
    text += QStringLiteral("Error Number:") + kTab + QString::number(err.Number) + kCrLf;
    text += QStringLiteral("Error Description:") + kTab + err.Description + kCrLf;
    text += QStringLiteral("Error Source:") + kTab + err.Source + kCrLf;
    text += QStringLiteral("Last DLL Error:") + kTab + QString::number(err.LastDllError) + kCrLf;
    text += kCrLf;
    text += QStringLiteral("Call Stack:") + kCrLf;
    return text;
}

QString headerPart()
{
    QString text;
    // Day, month and four-digit year, separated by dots.
    text += QStringLiteral("Date:") + kTab + kTab +
            QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + kCrLf;
    text += QStringLiteral("OS:") + kTab + kTab + cOSVersion().GetOSName() + kCrLf;
    text += QStringLiteral("Program Version:") + kTab + ProgramVersionText() + kCrLf;
    text += kCrLf;
    text += kCrLf;
    return text;
}

QString callTrailLines()
{
    QString text;
    // Walks from the innermost entry outwards, so the failing procedure, still on the trail while
    // this runs, comes first.
    for (auto entry = CallTrail().top(); entry; entry = entry->NextProc())
        text += kTab + entry->Name() + QStringLiteral(" in ") + entry->Module() + kCrLf;
    return text;
}

void maskOne(QString &text, const QString &secret)
{
    // An empty password is skipped. Each occurrence of a real one becomes eight asterisks whatever
    // its length, so the length is hidden too.
    if (!secret.isEmpty())
        text.replace(secret, QString(8, QLatin1Char('*')));
}
} // namespace

QString ProgramVersionText()
{
    return QStringLiteral("%1.%2.0.%3")
        .arg(QHS_VERSION_MAJOR)
        .arg(QHS_VERSION_MINOR)
        .arg(QHS_VERSION_REVISION);
}

QString MaskSecrets(QString text)
{
    if (CurrentProfile)
        maskOne(text, CurrentProfile->Passwort);
    if (ProfileList)
        for (const auto &profile : *ProfileList)
            maskOne(text, profile->Passwort);
    return text;
}

QString BuildReport(const QString &objectName, const ErrInfo &err, const QString &procName)
{
    ErrInfo shown = err;
    // Only the description and source are masked; procedure and module names and the two numbers
    // go in unchanged.
    shown.Description = MaskSecrets(err.Description);
    shown.Source = MaskSecrets(err.Source);
    const QString detail = detailPart(objectName, shown, procName);
    return headerPart() + detail + callTrailLines();
}

void ReportError(const QString &objectName, const ErrInfo &err, const QString &procName)
{
    frmError dialog;
    dialog.setReport(BuildReport(objectName, err, procName));
    dialog.exec();
    // RaiseException does not return, so ReportError returns to its caller only when the flag is
    // still false after the dialog closes.
    if (EndProgramRequested)
        modException::RaiseException(12, 0);
}

} // namespace qhs::basErrorHandling
