#pragma once
// The HTTP client: one blocking GET per GetUrlText call, the body handed back as byte text (one
// character per byte, see core/helpers/ByteText.h) whatever the status; empty when nothing could be fetched.
// Callers look for "Error 401" / "Error 404" in the text themselves. The event loop keeps running
// while a request waits, so other handlers of the caller may run meanwhile.
//
//     clsPlumweb web;
//     web.setIP(profile.IP + "/xml/boxstatus");
//     web.setPort(port); web.setUsername(user); web.setPassword(password);
//     const QString page = web.GetUrlText();
#include "core/helpers/PageAnswer.h"
#include "platform/inet/HttpGet.h"
#include "servers/http/HttpClientSettings.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace qhs {

class clsPlumweb
{
public:
    enum InternetOpenType { IOTPreconfig = 0, IOTDirect = 1, IOTProxy = 3 };

    // The settings are copied when the instance is made.
    explicit clsPlumweb(const HttpClientSettings &settings = HttpClientSettings::current());

    QString IP() const { return m_IP; }
    void setIP(const QString &value) { m_IP = value; }
    QString URLPath() const { return m_URLPath; }
    void setURLPath(const QString &value) { m_URLPath = value; }
    qint16 Port() const { return m_Port; }
    void setPort(qint16 value) { m_Port = value; }
    QString Username() const { return m_Username; }
    void setUsername(const QString &value) { m_Username = value; }
    QString Password() const { return m_Password; }
    void setPassword(const QString &value) { m_Password = value; }
    bool HTTPRequestOK() const { return m_HTTPRequestOK; }
    // Asked while a request waits; true ends it with the empty answer (a caller that gave up).
    void setCancelCheck(std::function<bool()> check) { m_cancelCheck = std::move(check); }
    // The status of the last answer (204 for a receiver's control command), 0 when none came.
    long StatusCode() const { return m_StatusCode; }

    QString GetUrlText();
    // True when the last answer grew past inet::MaxAnswerBytes: it was cut off and not taken in
    // (the text is empty, HTTPRequestOK false).
    bool AnswerTooLarge() const { return m_answerTooLarge; }
    // What to tell the user about such an answer.
    static QString AnswerTooLargeText();

    // One GET with a new client: the connection test's fetch, with the answer's status (ends with no
    // answer once `cancelled` says so).
    static PageAnswer FetchPage(const QString &ip, const QString &userName, const QString &password,
                                qint16 port, const std::function<bool()> &cancelled);

    // The request that an address, port and login make (host, object path, port, login).
    inet::HttpGetRequest BuildRequest(const QString &address, qint16 port, const QString &userName,
                                      const QString &password) const;

private:
    QString SendHttpRequest(const QString &address, InternetOpenType accessType, qint16 port,
                            const QString &userName, const QString &password);

    HttpClientSettings m_settings;
    QString m_IP;
    QString m_URLPath;
    qint16 m_Port = 0;
    QString m_Username;
    QString m_Password;
    bool m_HTTPRequestOK = false;
    bool m_answerTooLarge = false;
    std::function<bool()> m_cancelCheck;
    long m_StatusCode = 0;
};

} // namespace qhs
