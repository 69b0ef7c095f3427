#pragma once
// A remote file opened by FtpSession::openFile for block reads or block writes. Each call blocks
// until its block has moved, keeping the event loop running. close() ends the transfer; for a file
// opened for writing it reports whether the server took the whole file.
#include "platform/inet/FtpSession.h"

#include <QByteArray>

namespace qhs::inet {

class FtpFile
{
public:
    ~FtpFile();
    FtpFile(const FtpFile &) = delete;
    FtpFile &operator=(const FtpFile &) = delete;

    // Appends up to `maxBytes` to `block`; fewer only at the end of the file. False on a failure.
    bool read(QByteArray &block, qint64 maxBytes);
    bool atEnd() const;
    bool write(const QByteArray &block);
    bool close();

    qint64 bytesMoved() const { return m_moved; }
    const InetError &lastError() const { return m_error; }

private:
    friend class FtpSession;
    FtpFile(FtpSession &session, FtpSession::OpenMode mode);
    bool open();

    static size_t readCallback(char *data, size_t size, size_t count, void *self);
    static size_t writeCallback(char *data, size_t size, size_t count, void *self);
    void resume();
    bool failed(const QString &what);

    FtpSession &m_session;
    FtpSession::OpenMode m_mode;
    QByteArray m_buffer;
    qsizetype m_wanted = 0; // the reader's current request; the transfer may run this far ahead
    bool m_paused = false;
    bool m_eof = false;     // writer: no more data; reader: transfer ended
    bool m_started = false; // the server accepted the transfer
    bool m_closed = false;
    qint64 m_moved = 0;
    InetError m_error;
};

} // namespace qhs::inet
