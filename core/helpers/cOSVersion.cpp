/*
 * Joins QSysInfo's product name with the kernel type, kernel version and CPU architecture in
 * parentheses.
 */
#include "core/helpers/cOSVersion.h"

#include <QSysInfo>

namespace qhs {

QString cOSVersion::GetOSName() const
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion() + QStringLiteral(", ") + QSysInfo::currentCpuArchitecture() +
           QLatin1Char(')');
}

} // namespace qhs
