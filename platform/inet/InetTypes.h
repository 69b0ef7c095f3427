#pragma once
// Shared values of the HTTP and FTP calls: time-outs and the description of a failure.
#include <QString>
#include <QtGlobal>

namespace qhs::inet {

// A receiver that is switched off must not hold the caller for long, and one that hangs mid-answer
// must not hold it for ever.
struct Timeouts
{
    int connectMs = 10000; // establishing the TCP connection
    int stallMs = 60000;   // no byte sent or received for this long ends the call
};

// The most a text answer (an HTTP page, an FTP text file) may hold. The largest real page, an EPG
// of 50,000 events, is 13.5 MB; more than this is no page of the receiver's and is not taken in.
inline constexpr qint64 MaxAnswerBytes = 32 * 1024 * 1024;

// Why a call failed. `code` is the libcurl result code (or one of the codes below); `message` is its
// text; `serverResponse` is the server's last reply line, when it refused the command.
// No text here ever holds a password.
struct InetError
{
    static constexpr int NotConnected = -1; // an FTP call without a connection
    static constexpr int InvalidPath = -2;  // a remote path holding a line break or NUL
    static constexpr int LocalFile = -3;    // a local file could not be read or written
    static constexpr int NoMoreFiles = -4;  // find-first-file found nothing
    static constexpr int Busy = -5;         // another call is running on this session
    static constexpr int TooLarge = -6;     // an answer grew past its limit and was cut off

    int code = 0;
    QString message;
    QString serverResponse;

    bool isError() const { return code != 0; }
};

} // namespace qhs::inet
