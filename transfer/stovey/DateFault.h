#pragma once
// Why the file dates of a session could not be read.
namespace qhs::stovey {

enum class DateFault {
    NoConnection,   // the FTP port could not be reached
    NoAnswer,       // connected, but no greeting or no answer to the login in time
    LoginRefused,   // the server refused the user name or password
    ConnectionLost, // the session ended before every date was answered
};

} // namespace qhs::stovey
