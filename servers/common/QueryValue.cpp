#include "servers/common/QueryValue.h"

#include "core/helpers/ByteText.h"

namespace qhs::servers {

QString QueryValue(const QString &byteText)
{
    // ":" and "/" mean nothing inside a query value; references and paths go out readable.
    return QString::fromLatin1(ByteText::ToBytes(byteText).toPercentEncoding(":/"));
}

} // namespace qhs::servers
