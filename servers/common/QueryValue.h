#pragma once
// The one encoding of values the query servers put into receiver addresses.
#include <QString>

namespace qhs::servers {

// A value for a receiver address: the byte text's bytes percent-encoded as a query value, so "&",
// "#", "+", "%", "=", "?", a blank, a control or a non-ASCII byte in it cannot change the request;
// ":" and "/" stay as they are.
QString QueryValue(const QString &byteText);

} // namespace qhs::servers
