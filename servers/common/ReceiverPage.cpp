/*
 * Fetches one receiver page with a fresh clsPlumweb per call. The port is converted before any
 * request, and an answer flagged too large becomes a std::runtime_error carrying clsPlumweb's text
 * for the user.
 */
#include "servers/common/ReceiverPage.h"

#include "core/helpers/PortNumber.h"
#include "servers/http/clsPlumweb.h"

#include <stdexcept>

namespace qhs::servers {

QString FetchReceiverPage(const QString &ip, const QString &port, const QString &login,
                          const QString &password, const QString &urlPath)
{
    const qint16 portNumber = HttpPortValue(port);
    clsPlumweb web;
    web.setIP(ip);
    web.setURLPath(urlPath);
    web.setPort(portNumber);
    web.setUsername(login);
    web.setPassword(password);
    const QString answer = web.GetUrlText();
    // A too-large answer is never returned partially; the caller gets the exception instead.
    if (web.AnswerTooLarge())
        throw std::runtime_error(clsPlumweb::AnswerTooLargeText().toStdString());
    return answer;
}

} // namespace qhs::servers
