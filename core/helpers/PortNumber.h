#pragma once
// Port numbers as a profile holds them: the profile editor, the window and the servers read the
// same texts the same way.
#include <QString>
#include <optional>

namespace qhs {

// A port as typed: a whole number from 1 to 65535 (blanks around it allowed), else none.
std::optional<quint16> PortNumber(const QString &text);
// The HTTP-port text as the 16-bit port value the HTTP client carries (ports above 32767 as its
// bit pattern); a text that is no port raises an error naming it.
qint16 HttpPortValue(const QString &text);

} // namespace qhs
