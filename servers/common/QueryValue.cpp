#include "servers/common/QueryValue.h"

#include "core/helpers/ByteText.h"

namespace qhs::servers {

QString QueryValue(const QString &byteText)
{
    return QString::fromLatin1(ByteText::ToBytes(byteText).toPercentEncoding());
}

} // namespace qhs::servers
