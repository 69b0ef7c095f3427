/*
 * Builds the URL of one HTTP GET, runs the request on a CurlTransfer of its own and collects the
 * answer into an HttpGetResult. HttpGet checks the host and sets the request on the transfer's
 * easy handle. writeBody then collects the body through a Sink that also enforces the size limit.
 * The transfer is started, pumped until the caller's cancel test says stop (when there is one) and
 * finished. Status, completion and error are read back after finish, and a body cut off for size
 * has its error replaced by TooLarge.
 */
#include "platform/inet/HttpGet.h"

#include "platform/inet/CurlTransfer.h"

#include <curl/curl.h>

namespace qhs::inet {

namespace {

// What writeBody needs from HttpGet; it lives on HttpGet's stack, so it is valid only while that
// call runs the transfer.
struct Sink
{
    CurlTransfer *transfer;
    QByteArray *body;
    const std::function<void(qint64)> *onData;
    qint64 maxBody;
    // Set when writeBody refused a block; HttpGet reads it after finish to tell a size stop from
    // other failures.
    bool tooLarge = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    sink->transfer->touch();
    // With maxBody 100 and 90 bytes held, a 20-byte block fails (110 > 100) and none of it is
    // kept; a 10-byte block reaching exactly 100 is still taken.
    if (sink->body->size() + qint64(size * count) > sink->maxBody) {
        // A short count ends the transfer: an answer without end is not taken in.
        sink->tooLarge = true;
        return 0;
    }
    sink->body->append(data, qsizetype(size * count));
    if (*sink->onData) {
        (*sink->onData)(sink->body->size());
    }
    // Returning the full count tells libcurl the whole block was taken.
    return size * count;
}

// Bytes that can't stand in a request line as they are (spaces, controls, bytes above 0x7E, quotes).
QByteArray encodeUnsafe(const QByteArray &path)
{
    // Each unsafe byte becomes '%' and two upper-case hex digits, so a space (0x20) becomes "%20";
    // every other byte is copied as it is.
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || b == '"' || b == '<' || b == '>' || b == '\\' || b == '^' || b == '`' ||
            b == '{' || b == '|' || b == '}') {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// A host text that can't smuggle a login, path or fragment into the URL.
bool isPlainHost(const QByteArray &host)
{
    // An empty host gives nothing to connect to.
    if (host.isEmpty()) {
        return false;
    }
    for (const char c : host) {
        const auto b = static_cast<unsigned char>(c);
        // A space, a control byte, a byte above 0x7E or any of these characters makes the host
        // unusable as given.
        if (b <= 0x20 || b >= 0x7F || c == '@' || c == '/' || c == '\\' || c == '?' || c == '#' || c == '%') {
            return false;
        }
    }
    return true;
}

} // namespace

QByteArray HttpUrl(const HttpGetRequest &request)
{
    // An empty path asks for the root, and a path without a leading slash gets one: "index.html"
    // becomes "/index.html".
    QByteArray path = request.path.isEmpty() ? QByteArray("/") : request.path;
    if (!path.startsWith('/')) {
        path.prepend('/');
    }
    QByteArray host = request.host;
    // Two or more colons are taken as an IPv6 address, which needs brackets before the port is
    // added: "fe80::1" becomes "[fe80::1]"; a host with one colon is left as it is.
    const bool ipv6 = host.count(':') > 1 && !host.startsWith('[');
    if (ipv6) {
        host = '[' + host + ']';
    }
    return "http://" + host + ':' + QByteArray::number(request.port) + encodeUnsafe(path);
}

HttpGetResult HttpGet(const HttpGetRequest &request, const std::function<void(qint64)> &onData)
{
    HttpGetResult result;
    // Checked before any handle is made, so a bad host never reaches libcurl.
    if (!isPlainHost(request.host)) {
        result.error.code = CURLE_URL_MALFORMAT;
        result.error.message = QStringLiteral("Bad host name");
        return result;
    }
    CurlTransfer transfer;
    transfer.reset(request.timeouts);
    CURL *easy = transfer.easy();
    const QByteArray url = HttpUrl(request);
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // Only the http scheme is allowed, and each call opens a connection of its own and keeps none
    // for later.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    if (request.http10) {
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    }
    if (!request.userAgent.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    }
    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    if (request.login) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    }
    // libcurl uses this list while the transfer runs, so it is freed only after finish.
    curl_slist *headers = nullptr;
    for (const QByteArray &h : request.headers) {
        headers = curl_slist_append(headers, h.constData());
    }
    if (headers != nullptr) {
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
    Sink sink{&transfer, &result.body, &onData, request.maxBody};
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);

    transfer.start();
    // Only with a cancel test is the transfer pumped here; when the test ends the wait before the
    // transfer is done, the transfer is aborted and the result marked cancelled.
    if (request.cancelled) {
        transfer.pumpUntil(request.cancelled);
        if (!transfer.done()) {
            transfer.abort();
            result.cancelled = true;
        }
    }
    const int code = transfer.finish();
    // A transfer that reports closing counts as cancelled too.
    result.cancelled = result.cancelled || transfer.closing();
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
    // Any status above zero means a status line came back, even when the body then failed.
    result.sent = result.status > 0;
    result.complete = code == CURLE_OK;
    result.error = makeError(transfer, code);
    // A size stop makes libcurl fail with a write error; that error is replaced by TooLarge, with
    // the limit in its text.
    if (sink.tooLarge) {
        result.tooLarge = true;
        result.error.code = InetError::TooLarge;
        result.error.message = QStringLiteral("The answer is larger than %1 bytes").arg(request.maxBody);
    }
    curl_slist_free_all(headers);
    return result;
}

} // namespace qhs::inet
