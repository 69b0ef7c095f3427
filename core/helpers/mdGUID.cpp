/*
 * Turns a new random QUuid into upper-case text without braces; a null one yields kGuidFailure.
 */
#include "core/helpers/mdGUID.h"

#include <QUuid>

namespace qhs::mdGUID {

QString CreateGUID()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull()) {
        return QString::fromUtf16(kGuidFailure);
    }
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace qhs::mdGUID
