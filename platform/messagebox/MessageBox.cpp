/*
 * Maps MessageIcon to and from the word used on the message-box program's command line; any
 * unknown word reads as None.
 */
#include "platform/messagebox/MessageBox.h"

namespace qhs::platform {

QString MessageIconName(MessageIcon icon)
{
    return icon == MessageIcon::Critical ? QStringLiteral("critical") : QStringLiteral("none");
}

MessageIcon MessageIconFromName(const QString &name)
{
    return name == QLatin1String("critical") ? MessageIcon::Critical : MessageIcon::None;
}

} // namespace qhs::platform
