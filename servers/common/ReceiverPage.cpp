#include "servers/common/ReceiverPage.h"

#include "servers/http/clsPlumweb.h"

#include <stdexcept>

namespace qhs::servers {

QString FetchReceiverPage(const QString &ip, const QString &port, const QString &login,
                          const QString &password, const QString &urlPath)
{
    bool ok = false;
    const qint16 portNumber = port.trimmed().toShort(&ok);
    if (!ok)
        throw std::runtime_error("The HTTP port is not a number from 0 to 32767");
    clsPlumweb web;
    web.setIP(ip);
    web.setURLPath(urlPath);
    web.setPort(portNumber);
    web.setUsername(login);
    web.setPassword(password);
    return web.GetUrlText();
}

} // namespace qhs::servers
