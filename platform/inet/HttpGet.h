#pragma once
// One blocking HTTP GET that keeps the event loop running while it waits.
#include "platform/inet/InetTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace qhs::inet {

struct HttpGetRequest
{
    QByteArray host; // name or address; a ":port" in it is not taken apart
    quint16 port = 80;
    QByteArray path = "/"; // object path and query as bytes; unsafe bytes are percent-encoded
    QString user;          // sent with basic login when `login` is set
    QString password;
    bool login = true;
    bool http10 = true; // HTTP/1.0 request line
    QByteArray userAgent;
    QList<QByteArray> headers; // extra header lines without line end
    Timeouts timeouts;
    // Asked while the request waits (optional); true ends it, as a request that got no answer.
    std::function<bool()> cancelled;
    // A body growing past this ends the request (error code InetError::TooLarge).
    qint64 maxBody = MaxAnswerBytes;
};

struct HttpGetResult
{
    bool sent = false;      // the server answered the request (a status line came back)
    bool complete = false;  // the whole body arrived
    bool cancelled = false; // ended by the request's `cancelled`
    bool tooLarge = false;  // ended because the body grew past the request's `maxBody`
    long status = 0;
    QByteArray body; // what arrived, also after a failure in mid-body
    InetError error;
};

// `onData` (optional) runs after each block of the body arrived, with the bytes so far.
HttpGetResult HttpGet(const HttpGetRequest &request, const std::function<void(qint64)> &onData = {});

// The URL that HttpGet requests (no login in it).
QByteArray HttpUrl(const HttpGetRequest &request);

} // namespace qhs::inet
