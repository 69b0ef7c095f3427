// The TV-list server's receiver requests through the suite's HTTP client: a new client for each
// request, with the profile's login and port.
#include "servers/http/clsPlumweb.h"
#include "servers/tvlist/frmMain.h"

namespace qhs::fernlow {

QString frmMain::fetch(const QString &ip, const QString &urlPath, bool *answered)
{
    clsPlumweb web;
    web.setPort(portNumber());
    web.setIP(ip);
    if (!urlPath.isEmpty())
        web.setURLPath(urlPath);
    web.setUsername(aLogin);
    web.setPassword(aPassword);
    const QString answer = web.GetUrlText();
    if (answered)
        *answered = web.HTTPRequestOK();
    // Such an answer counts as none; the user learns why.
    if (web.AnswerTooLarge())
        raise(QStringLiteral("Message"), {clsPlumweb::AnswerTooLargeText()});
    return answer;
}

QString frmMain::fetchFrom(const QString &host, qint16 port, const QString &urlPath)
{
    clsPlumweb web;
    web.setIP(host);
    web.setUsername(QString());
    web.setPassword(QString());
    web.setPort(port);
    web.setURLPath(urlPath);
    const QString answer = web.GetUrlText();
    if (web.AnswerTooLarge())
        raise(QStringLiteral("Message"), {clsPlumweb::AnswerTooLargeText()});
    return answer;
}

} // namespace qhs::fernlow
