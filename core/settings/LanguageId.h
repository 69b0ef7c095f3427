#pragma once
// The language component's ProgID: the one piece of program state the server programs share with
// the main program, so that they need none of its windows.
#include <QString>

namespace qhs {

inline QString LanguageId = QStringLiteral("Resource.German");

} // namespace qhs
