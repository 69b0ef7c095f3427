#pragma once
// Where a test finds the built programs, the source tree and a free loopback port.
#include <QString>

namespace testsupport {

// build/bin, from QHS_BIN_DIR (set by CTest).
QString binDir();
// build/lib, from QHS_LIB_DIR.
QString libDir();
// The repository root, from QHS_SOURCE_DIR.
QString sourceDir();
// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freeLoopbackPort();

} // namespace testsupport
