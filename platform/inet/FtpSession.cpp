/*
 * Runs each FtpSession command as one libcurl transfer on a single CurlTransfer, whose multi
 * handle keeps the logged-in connection between calls. A command passes checkPath() and begin(),
 * which refuses while m_busy is set or before connect. It then builds an absolute ftp URL, and
 * prepare() resets the handle and sets the login and FTP options. After the command's callbacks
 * are attached, finishTransfer() pumps the transfer to its end, and end() is called. Relative
 * paths resolve against the locally kept m_cwd, and errors land in m_error through fail() or
 * makeError. openFile leaves its call open for the returned FtpFile.
 */
#include "platform/inet/FtpSession.h"

#include "platform/inet/CurlTransfer.h"
#include "platform/inet/FtpFile.h"

#include <QFile>
#include <curl/curl.h>

namespace qhs::inet {

namespace {

// Spaces, "%" and other bytes outside the unreserved set are escaped. For example, "my movie.ts"
// becomes "my%20movie.ts".
QByteArray encodePath(const QByteArray &path)
{
    // Keep "/" as separator so the server sees one CWD to the folder and then the file name.
    return QByteArray(path).toPercentEncoding("/");
}

// The folder of a "257" reply: 257 "/hdd/movie" is the current directory ("" stands for ").
QByteArray directoryFromReply(const QByteArray &reply)
{
    const qsizetype first = reply.indexOf('"');
    const qsizetype last = reply.lastIndexOf('"');
    // The outermost pair of quotes is used. A reply without a pair gives an empty name, and
    // connect then keeps "/".
    if (first < 0 || last <= first) {
        return {};
    }
    return reply.mid(first + 1, last - first - 1).replace("\"\"", "\"");
}

// Ties a local QFile to the transfer for the callbacks. failed records a local I/O error, so the
// caller reports that instead of libcurl's generic abort.
struct LocalSink
{
    CurlTransfer *transfer;
    QFile *file;
    bool failed = false;
};

size_t writeToFile(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<LocalSink *>(user);
    sink->transfer->touch();
    const qint64 n = qint64(size * count);
    // A short write returns 0, which libcurl treats as a write error, ending the download.
    if (sink->file->write(data, n) != n) {
        sink->failed = true;
        return 0;
    }
    return size * count;
}

size_t readFromFile(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<LocalSink *>(user);
    sink->transfer->touch();
    const qint64 n = sink->file->read(data, qint64(size * count));
    // A read of 0 bytes at the local end of file ends the upload, while -1 aborts it.
    if (n < 0) {
        sink->failed = true;
        return CURL_READFUNC_ABORT;
    }
    return size_t(n);
}

size_t writeToBuffer(char *data, size_t size, size_t count, void *user)
{
    auto *pair = static_cast<std::pair<CurlTransfer *, QByteArray *> *>(user);
    pair->first->touch();
    pair->second->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

// The two TYPE lists are built once and outlive every transfer that points at them through
// CURLOPT_PREQUOTE.
FtpSession::FtpSession()
    : m_transfer(std::make_unique<CurlTransfer>()), m_typeAscii(curl_slist_append(nullptr, "TYPE A")),
      m_typeBinary(curl_slist_append(nullptr, "TYPE I"))
{
}

FtpSession::~FtpSession()
{
    // The transfer, whose easy handle may still point at one of the lists, goes first; only then
    // are the lists freed.
    m_transfer.reset();
    curl_slist_free_all(m_typeAscii);
    curl_slist_free_all(m_typeBinary);
}

void FtpSession::setTransferType(FtpTransferType type)
{
    // libcurl itself moves bytes unchanged; the server is told the type just before every transfer
    // (libcurl does not know of the TYPE A, so it would not switch back to binary by itself).
    curl_easy_setopt(m_transfer->easy(), CURLOPT_PREQUOTE,
                     type == FtpTransferType::Ascii ? m_typeAscii : m_typeBinary);
}

bool FtpSession::fail(int code, const QString &message)
{
    m_error = InetError{code, message, QString()};
    return false;
}

bool FtpSession::begin()
{
    if (m_busy) {
        return fail(InetError::Busy, QStringLiteral("Another FTP call is under way"));
    }
    if (!m_connected) {
        return fail(InetError::NotConnected, QStringLiteral("Not connected"));
    }
    m_busy = true;
    return true;
}

bool FtpSession::checkPath(const QByteArray &path)
{
    // CR or LF would split the FTP command the path is sent in, and a NUL would cut the C string
    // handed to libcurl.
    if (path.contains('\r') || path.contains('\n') || path.contains('\0')) {
        return fail(InetError::InvalidPath, QStringLiteral("The remote path holds a line break"));
    }
    return true;
}

QByteArray FtpSession::absolutePath(const QByteArray &remote) const
{
    // Example: with m_cwd "/hdd", "movie.ts" gives "/hdd/movie.ts". Names such as ".." are passed
    // on as they stand.
    if (remote.startsWith('/')) {
        return remote;
    }
    QByteArray base = m_cwd;
    if (!base.endsWith('/')) {
        base += '/';
    }
    return base + remote;
}

QByteArray FtpSession::urlFor(const QByteArray &absolute, bool directory) const
{
    QByteArray host = m_host;
    // More than one colon marks an IPv6 literal, which a URL needs in brackets: "::1" becomes
    // "[::1]".
    if (host.count(':') > 1 && !host.startsWith('[')) {
        host = '[' + host + ']';
    }
    QByteArray url = "ftp://" + host + ':' + QByteArray::number(m_port) + '/';
    QByteArray rest = absolute;
    while (rest.startsWith('/')) {
        rest.remove(0, 1);
    }
    while (directory && rest.endsWith('/')) {
        rest.chop(1);
    }
    // "%2F" makes the path absolute instead of relative to the login folder.
    url += "%2F" + encodePath(rest);
    if (directory) {
        url += '/';
    }
    return url;
}

void FtpSession::prepare(const QByteArray &url)
{
    // The reset clears every option set by the previous command (callbacks, NOBODY, UPLOAD, QUOTE,
    // PREQUOTE), so none of them carries over.
    m_transfer->reset(m_timeouts);
    CURL *easy = m_transfer->easy();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, m_password.constData());
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    // "-" selects active mode on libcurl's default address, while null keeps passive mode.
    curl_easy_setopt(easy, CURLOPT_FTPPORT, m_passive ? nullptr : "-");
    // The option counts whole seconds. For example, stallMs 60000 gives 60, and anything under
    // 1000 ms gives 1.
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, m_timeouts.stallMs / 1000)));
    // Sizes come from our own calls; the transfer runs to the end of the data.
    curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
}

bool FtpSession::finishTransfer()
{
    const int code = m_transfer->finish();
    if (code != CURLE_OK) {
        m_error = makeError(*m_transfer, code);
        return false;
    }
    return true;
}

bool FtpSession::connect(const QString &host, quint16 port, const QString &user, const QString &password,
                         bool passive)
{
    if (m_busy) {
        return fail(InetError::Busy, QStringLiteral("Another FTP call is under way"));
    }
    // Cached connections are closed before the new host and login are stored, so the next transfer
    // connects afresh.
    disconnect();
    m_host = host.trimmed().toUtf8();
    m_port = port;
    m_user = user.toUtf8();
    m_password = password.toUtf8();
    m_passive = passive;
    m_cwd = "/";
    for (const char c : m_host) {
        // Control bytes, spaces and URL delimiters would change what the URL means. These checks
        // run before m_busy is set, so a failure leaves the session idle.
        if (static_cast<unsigned char>(c) <= 0x20 || QByteArray("@/\\?#%").contains(c)) {
            return fail(CURLE_URL_MALFORMAT, QStringLiteral("Bad host name"));
        }
    }
    if (m_host.isEmpty()) {
        return fail(CURLE_URL_MALFORMAT, QStringLiteral("No host name"));
    }
    m_busy = true;
    QByteArray url = urlFor("/", true);
    url.chop(4); // "ftp://host:port/": log in and stay in the login folder
    prepare(url);
    // NOBODY makes the request only log in, with no listing and no data transfer. Any 257 reply
    // seen on the way names the login folder.
    curl_easy_setopt(m_transfer->easy(), CURLOPT_NOBODY, 1L);
    m_transfer->start();
    const bool ok = finishTransfer();
    if (ok) {
        // The last usable 257 reply wins; without one, m_cwd stays "/".
        for (const QByteArray &reply : m_transfer->replies()) {
            if (reply.startsWith("257")) {
                const QByteArray dir = directoryFromReply(reply);
                if (!dir.isEmpty()) {
                    m_cwd = dir;
                }
            }
        }
        m_connected = true;
    }
    end();
    return ok;
}

void FtpSession::disconnect()
{
    // Ignored while a call is under way, so the running transfer's handle is not removed from
    // under it.
    if (m_busy) {
        return;
    }
    m_transfer->dropConnections();
    m_connected = false;
}

bool FtpSession::setCurrentDirectory(const QByteArray &dir)
{
    if (!checkPath(dir) || !begin()) {
        return false;
    }
    const QByteArray target = absolutePath(dir);
    prepare(urlFor(target, true));
    // NOBODY on a directory URL changes into the folder without listing it. A missing folder
    // therefore fails, and m_cwd keeps its old value.
    curl_easy_setopt(m_transfer->easy(), CURLOPT_NOBODY, 1L);
    m_transfer->start();
    const bool ok = finishTransfer();
    if (ok) {
        // Example: "/hdd/movie/" is stored as "/hdd/movie", while "/" stays "/".
        m_cwd = target.size() > 1 && target.endsWith('/') ? target.chopped(1) : target;
    }
    end();
    return ok;
}

bool FtpSession::list(const QByteArray &dir, QByteArray &listing)
{
    listing.clear();
    if (!checkPath(dir) || !begin()) {
        return false;
    }
    prepare(urlFor(absolutePath(dir), true));
    // The sink lives only for this call. finishTransfer() ends the transfer before the sink goes
    // out of scope, and the next prepare() clears the pointer.
    std::pair<CurlTransfer *, QByteArray *> sink{m_transfer.get(), &listing};
    curl_easy_setopt(m_transfer->easy(), CURLOPT_WRITEFUNCTION, &writeToBuffer);
    curl_easy_setopt(m_transfer->easy(), CURLOPT_WRITEDATA, &sink);
    m_transfer->start();
    const bool ok = finishTransfer();
    end();
    return ok;
}

bool FtpSession::listEntries(const QByteArray &dir, QList<FtpEntry> &entries)
{
    QByteArray listing;
    const bool ok = list(dir, listing);
    // On failure the caller receives an empty list rather than stale entries.
    entries = ok ? ParseFtpListing(listing) : QList<FtpEntry>();
    return ok;
}

bool FtpSession::findFirstFile(const QByteArray &path, FtpEntry &entry)
{
    // An empty pattern, from a path ending in "/", matches the first entry listed.
    return findEntry(path, entry, [](const QByteArray &pattern, const QByteArray &name) {
        return pattern.isEmpty() || FtpNameMatches(pattern, name);
    });
}

bool FtpSession::findFile(const QByteArray &path, FtpEntry &entry)
{
    return findEntry(path, entry,
                     [](const QByteArray &part, const QByteArray &name) { return part == name; });
}

bool FtpSession::findEntry(const QByteArray &path, FtpEntry &entry,
                           const std::function<bool(const QByteArray &, const QByteArray &)> &matches)
{
    const QByteArray absolute = absolutePath(path);
    const qsizetype slash = absolute.lastIndexOf('/');
    const QByteArray dir = slash <= 0 ? QByteArray("/") : absolute.left(slash);
    const QByteArray pattern = absolute.mid(slash + 1);
    QList<FtpEntry> entries;
    if (!listEntries(dir, entries)) {
        // A folder the server refuses to list holds no such file.
        if (!m_error.serverResponse.isEmpty() && m_error.serverResponse.startsWith(u'5')) {
            return fail(InetError::NoMoreFiles, QStringLiteral("No more files"));
        }
        // A failure without a 5xx reply, such as a time-out or a lost connection, is passed on
        // unchanged.
        return false;
    }
    for (const FtpEntry &e : entries) {
        // The first matching entry in listing order is returned.
        if (matches(pattern, e.name)) {
            entry = e;
            return true;
        }
    }
    return fail(InetError::NoMoreFiles, QStringLiteral("No more files"));
}

bool FtpSession::putFile(const QString &localPath, const QByteArray &remote, FtpTransferType type)
{
    if (!checkPath(remote)) {
        return false;
    }
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(InetError::LocalFile,
                    QStringLiteral("Cannot read the local file: ") + file.errorString());
    }
    if (!begin()) {
        return false;
    }
    prepare(urlFor(absolutePath(remote), false));
    CURL *easy = m_transfer->easy();
    LocalSink sink{m_transfer.get(), &file};
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &readFromFile);
    curl_easy_setopt(easy, CURLOPT_READDATA, &sink);
    // The local size is passed to libcurl ahead of the upload.
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    setTransferType(type);
    m_transfer->start();
    bool ok = finishTransfer();
    // A local read error replaces libcurl's abort error, so the caller sees the local cause.
    if (sink.failed) {
        ok = fail(InetError::LocalFile, QStringLiteral("Cannot read the local file: ") + file.errorString());
    }
    end();
    return ok;
}

bool FtpSession::getFile(const QByteArray &remote, const QString &localPath, bool overwrite,
                         FtpTransferType type)
{
    if (!checkPath(remote)) {
        return false;
    }
    // The existence check comes before begin(). The Truncate open below empties an existing file
    // even if the download then fails.
    if (!overwrite && QFile::exists(localPath)) {
        return fail(InetError::LocalFile, QStringLiteral("The local file exists"));
    }
    if (!begin()) {
        return false;
    }
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // begin() succeeded, so end() must be called before this early return.
        end();
        return fail(InetError::LocalFile,
                    QStringLiteral("Cannot write the local file: ") + file.errorString());
    }
    prepare(urlFor(absolutePath(remote), false));
    CURL *easy = m_transfer->easy();
    LocalSink sink{m_transfer.get(), &file};
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    setTransferType(type);
    m_transfer->start();
    bool ok = finishTransfer();
    // A failed flush counts as a failure to write the local file.
    if (!file.flush()) {
        sink.failed = true;
    }
    file.close();
    if (sink.failed) {
        ok = fail(InetError::LocalFile, QStringLiteral("Cannot write the local file: ") + file.errorString());
    }
    end();
    return ok;
}

bool FtpSession::runQuote(const QList<QByteArray> &commands)
{
    // Every command is checked before begin(), so one bad command means none are sent.
    for (const QByteArray &c : commands) {
        if (!checkPath(c)) {
            return false;
        }
    }
    if (!begin()) {
        return false;
    }
    QByteArray url = urlFor("/", true);
    // As in connect, this is the bare server URL. The commands carry absolute paths, so the login
    // folder does not matter.
    url.chop(4);
    prepare(url);
    curl_slist *quote = nullptr;
    for (const QByteArray &c : commands) {
        quote = curl_slist_append(quote, c.constData());
    }
    // The quoted commands run after login, in order. A failing reply fails the call, and libcurl
    // does not send the later commands.
    curl_easy_setopt(m_transfer->easy(), CURLOPT_QUOTE, quote);
    curl_easy_setopt(m_transfer->easy(), CURLOPT_NOBODY, 1L);
    m_transfer->start();
    const bool ok = finishTransfer();
    // The list is freed only after the transfer has ended; the next prepare() clears the option
    // that points at it.
    curl_slist_free_all(quote);
    end();
    return ok;
}

bool FtpSession::rename(const QByteArray &from, const QByteArray &to)
{
    // RNFR and RNTO go in one quote list, so they follow each other on the same connection.
    return runQuote({"RNFR " + absolutePath(from), "RNTO " + absolutePath(to)});
}

bool FtpSession::deleteFile(const QByteArray &remote)
{
    return runQuote({"DELE " + absolutePath(remote)});
}

bool FtpSession::makeDirectory(const QByteArray &dir)
{
    return runQuote({"MKD " + absolutePath(dir)});
}

bool FtpSession::removeDirectory(const QByteArray &dir)
{
    return runQuote({"RMD " + absolutePath(dir)});
}

std::unique_ptr<FtpFile> FtpSession::openFile(const QByteArray &remote, OpenMode mode, FtpTransferType type)
{
    if (!checkPath(remote) || !begin()) {
        return nullptr;
    }
    prepare(urlFor(absolutePath(remote), false));
    // FtpFile's constructor is private and reachable only as a friend, so std::make_unique cannot
    // be used here.
    std::unique_ptr<FtpFile> file(new FtpFile(*this, mode));
    setTransferType(type);
    if (!file->open()) {
        m_error = file->lastError();
        // The FtpFile destructor aborts the transfer and calls end() on the session.
        file.reset(); // ends the call
        return nullptr;
    }
    return file;
}

} // namespace qhs::inet
