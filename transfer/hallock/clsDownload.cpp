/*
 * Fetches one file by plain HTTP through an event-driven Qt socket. DoDownload checks and splits
 * the address, removes an old local file and connects. Winsock1_Connect sends the GET,
 * Winsock1_DataArrival gathers the header for takeHeader, and appendBody appends each body piece
 * to the file. A single-shot watchdog is restarted on connect, on sending and on each arrival.
 * fail and finish both set m_finished, so only the first of them ends the download, and dropSocket
 * detaches the socket so that none of its slots runs again.
 */
#include "transfer/hallock/clsDownload.h"

#include "transfer/hallock/ChunkedBody.h"

#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

// A failure while starting, with the error number the message box shows.
struct StartError
{
    // 5 for an address that is not accepted, 75 when the old local file cannot be removed.
    int number;
    QString description;
};

} // namespace

clsDownload::clsDownload(QObject *parent) : QObject(parent)
{
    m_watchdog.setSingleShot(true);
    // The text tells a server that went silent after connecting from one that was never reached.
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        fail(mSockCtrl && mSockCtrl->state() == QAbstractSocket::ConnectedState
                 ? QStringLiteral("The server stopped sending.")
                 : QStringLiteral("No connection to %1.").arg(m_host));
    });
}

clsDownload::~clsDownload()
{
    dropSocket();
}

bool clsDownload::DoDownload(const QString &strURL, const QString &strLocalFile)
{
    try {
        QString rest = strURL.trimmed();
        // The address comes from a list fetched over plain HTTP: a line break, blank or control
        // character in it would write lines of its own into the request.
        for (const QChar c : rest) {
            // This rejects blanks, CR, LF, tabs and DEL anywhere in the address.
            if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
                throw StartError{5, QStringLiteral("Invalid character in the address ") +
                                        strURL.toHtmlEscaped()};
        }
        if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
            rest = rest.mid(7);
        else if (rest.contains(QLatin1String("://")))
            throw StartError{5, QStringLiteral("Only http addresses can be downloaded: ") + strURL};
        // "box" becomes "box/", so the path is at least "/".
        if (!rest.contains(QLatin1Char('/')))
            rest += QLatin1Char('/');
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        QString host = rest.left(slash);
        m_path = rest.mid(slash);
        m_port = 80;
        // The last colon splits off the port: "box:8080" gives port 8080. toUShort fails above
        // 65535, and 0 is refused as well.
        const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            bool ok = false;
            m_port = host.mid(colon + 1).toUShort(&ok);
            if (!ok || m_port == 0)
                throw StartError{5, QStringLiteral("Invalid port in ") + strURL};
            host.truncate(colon);
        }
        if (host.isEmpty())
            throw StartError{5, QStringLiteral("No host in ") + strURL};
        for (const QChar c : host) {
            // The host may hold only ASCII letters, digits, dots and hyphens.
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-')
                throw StartError{5, QStringLiteral("Invalid host in ") + strURL};
        }
        // The path goes into the request line percent-encoded (what is encoded already stays).
        m_path = QString::fromLatin1(m_path.toUtf8().toPercentEncoding("/?&=%:@!$'()*+,;~"));
        m_host = host;
        m_localFile = strLocalFile;

        // The file is removed before starting because appendBody appends to it: an old file would
        // otherwise stay in front of the new data.
        if (QFile::exists(strLocalFile) && !QFile::remove(strLocalFile))
            throw StartError{75, QStringLiteral("Cannot delete ") + strLocalFile};

        // An earlier socket is dropped first so that its signals cannot reach this download.
        dropSocket();
        mSockCtrl = new QTcpSocket(this);
        connect(mSockCtrl, &QTcpSocket::connected, this, &clsDownload::Winsock1_Connect);
        connect(mSockCtrl, &QTcpSocket::readyRead, this, &clsDownload::Winsock1_DataArrival);
        connect(mSockCtrl, &QTcpSocket::disconnected, this, &clsDownload::Winsock1_Close);
        connect(mSockCtrl, &QTcpSocket::errorOccurred, this, &clsDownload::Winsock1_Error);

        // All state is reset, because the same object can start another download.
        m_finished = false;
        m_headerSeen = false;
        m_chunked = false;
        m_hasLength = false;
        m_bytesLoaded = 0;
        m_fileSize = 0;
        m_headerBuffer.clear();
        m_chunks.reset();

        mSockCtrl->connectToHost(m_host, m_port);
        // This first run of the watchdog limits the time to connect.
        m_watchdog.start(m_timeoutMs);
        return true;
    } catch (const StartError &error) {
        QMessageBox::critical(
            nullptr, QString(),
            QStringLiteral("Fehler!\r\nError: %1\r\n%2").arg(error.number).arg(error.description));
        return false;
    }
}

void clsDownload::AbortDownload()
{
    dropSocket();
}

void clsDownload::Winsock1_Connect()
{
    // The port appears in the Host field only when it is not 80.
    const QString hostField = m_port == 80 ? m_host : m_host + QLatin1Char(':') + QString::number(m_port);
    const QByteArray request = "GET " + m_path.toUtf8() + " HTTP/1.1\r\nHost: " + hostField.toUtf8() +
                               "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    mSockCtrl->write(request);
    m_watchdog.start(m_timeoutMs);
    emit Start();
}

void clsDownload::Winsock1_DataArrival()
{
    if (!mSockCtrl)
        return;
    // Restarting on every arrival makes the time-out apply to each wait, not to the whole
    // download.
    m_watchdog.start(m_timeoutMs);
    QByteArray piece = mSockCtrl->readAll();
    if (!m_headerSeen) {
        // The header may come in several pieces: collect it whole before judging it.
        m_headerBuffer += piece;
        if (!m_headerBuffer.contains("\r\n\r\n")) {
            // A header still without its blank line after 64 KB fails.
            if (m_headerBuffer.size() > 65536)
                fail(QStringLiteral("The server's answer has no valid header."));
            return;
        }
        // On false, takeHeader has already failed the download and dropped the socket.
        if (!takeHeader())
            return;
        // Bytes that followed the header in the same pieces are the start of the body.
        piece = m_headerBuffer;
        m_headerBuffer.clear();
    }
    if (!piece.isEmpty() && !appendBody(piece))
        return;
    // A body with neither framing ends only when the connection closes.
    if (bodyComplete())
        finish();
}

bool clsDownload::takeHeader()
{
    // The 4 takes in the blank line that ends the header.
    const qsizetype end = m_headerBuffer.indexOf("\r\n\r\n") + 4;
    const QString header = QString::fromLatin1(m_headerBuffer.left(end));
    m_headerBuffer.remove(0, end);
    m_headerSeen = true;

    static const QRegularExpression statusLine(QStringLiteral("^HTTP/1\\.\\d (\\d{3})([^\\r]*)"));
    const QRegularExpressionMatch status = statusLine.match(header);
    if (!status.hasMatch()) {
        fail(QStringLiteral("The server's answer is not HTTP."));
        return false;
    }
    // Only 200 is accepted: a redirect such as 301 fails, with its code and reason in the text.
    if (status.captured(1) != QLatin1String("200")) {
        fail(QStringLiteral("The server answered %1%2.").arg(status.captured(1), status.captured(2)));
        return false;
    }
    static const QRegularExpression length(QStringLiteral("\\r\\nContent-Length:[ \\t]*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression chunked(QStringLiteral("\\r\\nTransfer-Encoding:[^\\r]*chunked"),
                                            QRegularExpression::CaseInsensitiveOption);
    // When both are given, chunked framing wins over Content-Length.
    if (chunked.match(header).hasMatch()) {
        m_chunked = true;
        m_chunks = std::make_unique<qhs::hallock::ChunkedBody>();
    } else if (const QRegularExpressionMatch found = length.match(header); found.hasMatch()) {
        m_hasLength = true;
        m_fileSize = found.captured(1).toLongLong();
    }
    return true;
}

bool clsDownload::appendBody(const QByteArray &piece)
{
    QByteArray body = piece;
    if (m_chunked) {
        body = m_chunks->feed(piece);
        if (m_chunks->failed()) {
            fail(QStringLiteral("The server's chunked answer is malformed."));
            return false;
        }
    } else if (m_hasLength && m_bytesLoaded + body.size() > m_fileSize) {
        // Bytes past the announced length are dropped: size 100, 90 loaded and a piece of 20 write
        // 10.
        body.truncate(m_fileSize - m_bytesLoaded);
    }
    // Opened and closed for every piece: the file on disk is whole up to the last Progress.
    QFile file(m_localFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(body) != body.size() ||
        !file.flush()) {
        fail(QStringLiteral("Cannot write %1: %2").arg(m_localFile, file.errorString()));
        return false;
    }
    file.close();
    if (!body.isEmpty()) {
        m_bytesLoaded += body.size();
        emit Progress(m_bytesLoaded, m_fileSize);
    }
    return true;
}

bool clsDownload::bodyComplete() const
{
    if (m_chunked)
        return m_chunks->complete();
    // A Content-Length of 0 is complete as soon as the header is read.
    return m_hasLength && m_bytesLoaded >= m_fileSize;
}

void clsDownload::Winsock1_Close()
{
    if (!mSockCtrl || m_finished)
        return;
    // Data that came with the close is still waiting.
    if (mSockCtrl->bytesAvailable() > 0)
        Winsock1_DataArrival();
    if (!mSockCtrl || m_finished)
        return;
    if (!m_headerSeen)
        fail(QStringLiteral("The server closed the connection without an answer."));
    else if ((m_chunked || m_hasLength) && !bodyComplete())
        fail(QStringLiteral("The server closed the connection after %1 of %2 bytes.")
                 .arg(m_bytesLoaded)
                 .arg(m_chunked ? QStringLiteral("?") : QString::number(m_fileSize)));
    else
        finish();
}

void clsDownload::Winsock1_Error()
{
    if (!mSockCtrl)
        return;
    // A close by the server comes in as an error as well and is handled as a plain close.
    if (mSockCtrl->error() == QAbstractSocket::RemoteHostClosedError) {
        Winsock1_Close();
        return;
    }
    fail(QStringLiteral("%1 (%2:%3)").arg(mSockCtrl->errorString(), m_host).arg(m_port));
}

void clsDownload::fail(const QString &description)
{
    if (m_finished)
        return;
    m_finished = true;
    dropSocket();
    // A failure leaves no partial file.
    QFile::remove(m_localFile);
    emit DownloadFailed(description);
}

void clsDownload::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    dropSocket();
    // A body without any data still leaves a file: the answer was an empty file.
    if (!QFile::exists(m_localFile)) {
        QFile file(m_localFile);
        if (!file.open(QIODevice::WriteOnly)) {
            // m_finished is cleared again so that fail goes on instead of returning at once.
            m_finished = false;
            fail(QStringLiteral("Cannot write %1: %2").arg(m_localFile, file.errorString()));
            return;
        }
    }
    emit Finished();
}

void clsDownload::dropSocket()
{
    m_watchdog.stop();
    if (!mSockCtrl)
        return;
    // The pointer is cleared and the signals detached before abort, so nothing that abort emits
    // reaches the slots. deleteLater is used because this can run inside a slot called by the
    // socket's own signal.
    QTcpSocket *socket = mSockCtrl;
    mSockCtrl = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
