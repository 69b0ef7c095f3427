/*
 * Sends the client's GET requests. GetUrlText joins the address and path, and BuildRequest splits
 * the host from the object path and fills in the login, placeholder password and copied time-outs.
 * SendHttpRequest then runs inet::HttpGet and records the status, the success flag and the
 * too-large flag for the getters. FetchPage wraps one such request in a fresh client.
 */
#include "servers/http/clsPlumweb.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/mdLanguage.h"

namespace qhs {

namespace {

constexpr quint16 kDefaultHttpPort = 80;
const QByteArray kAgentName = "QuillhavenSuite";
const QByteArray kContentTypeHeader = "Content-Type: application/x-www-form-urlencoded";

} // namespace

clsPlumweb::clsPlumweb(const HttpClientSettings &settings) : m_settings(settings) {}

PageAnswer clsPlumweb::FetchPage(const QString &ip, const QString &userName, const QString &password,
                                 qint16 port, const std::function<bool()> &cancelled)
{
    // A fresh client copies HttpClientSettings::current() at this moment and shares no state with
    // other instances.
    clsPlumweb client;
    client.setIP(ip);
    client.setUsername(userName);
    client.setPassword(password);
    client.setPort(port);
    client.setCancelCheck(cancelled);
    PageAnswer answer;
    answer.body = client.GetUrlText();
    answer.status = client.StatusCode();
    return answer;
}

QString clsPlumweb::AnswerTooLargeText()
{
    // The limit is shown in whole mebibytes, and integer division drops any remainder.
    return mdLanguage::LoadLanguageString(3782).arg(inet::MaxAnswerBytes / (1024 * 1024));
}

QString clsPlumweb::GetUrlText()
{
    const QString address = m_URLPath.isEmpty() ? m_IP : m_IP + m_URLPath;
    return SendHttpRequest(address, IOTDirect, m_Port, m_Username, m_Password);
}

inet::HttpGetRequest clsPlumweb::BuildRequest(const QString &address, qint16 port, const QString &userName,
                                              const QString &password) const
{
    QString target = address.trimmed();
    if (target.left(7).compare(QStringLiteral("http://"), Qt::CaseInsensitive) == 0) {
        target.remove(0, 7);
    }
    const qsizetype slash = target.indexOf(u'/');
    const QString host = slash < 0 ? target : target.left(slash);
    const QString objectPath = slash < 0 ? QStringLiteral("/") : target.mid(slash);

    inet::HttpGetRequest request;
    request.host = ByteText::ToBytes(host);
    request.path = ByteText::ToBytes(objectPath);
    // The port is an unsigned 16-bit value on the wire; 0 means the default HTTP port.
    request.port = port == 0 ? kDefaultHttpPort : quint16(port);
    request.user = userName;
    // An empty password is replaced by the settings' placeholder, so the login is never sent with
    // an empty password.
    request.password = password.isEmpty() ? m_settings.PlaceholderPassword : password;
    request.login = true;
    request.http10 = true;
    request.userAgent = kAgentName;
    request.headers = {kContentTypeHeader};
    request.timeouts = m_settings.Timeouts;
    request.cancelled = m_cancelCheck;
    return request;
}

QString clsPlumweb::SendHttpRequest(const QString &address, InternetOpenType accessType, qint16 port,
                                    const QString &userName, const QString &password)
{
    // Every request goes direct; the other access types exist for the interface only.
    Q_UNUSED(accessType);
    const inet::HttpGetRequest request = BuildRequest(address, port, userName, password);
    const inet::HttpGetResult result = inet::HttpGet(request);
    m_answerTooLarge = result.tooLarge;
    // A cancelled or cut-off answer counts as failed, so the status reads 0 and the text is empty
    // even if bytes arrived.
    m_HTTPRequestOK = result.sent && !result.cancelled && !result.tooLarge;
    m_StatusCode = m_HTTPRequestOK ? result.status : 0;
    if (!m_HTTPRequestOK) {
        return QString();
    }
    return ByteText::FromBytes(result.body);
}

} // namespace qhs
