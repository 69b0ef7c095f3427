#pragma once
// The page fetch the query servers share: one GET of a path on the receiver's web server with
// the request's address, HTTP port and login.
#include <QString>

namespace qhs::servers {

// The page's text as clsPlumweb::GetUrlText hands it back. Throws std::runtime_error when `port`
// is no number from 1 to 65535, and with the reason for the user when the answer had no end.
QString FetchReceiverPage(const QString &ip, const QString &port, const QString &login,
                          const QString &password, const QString &urlPath);

} // namespace qhs::servers
