#pragma once
// The environment that preloads FileSystemWithoutLinks.c into a child test program, taking from the
// file system what `mode` names.
#include "tests/support/TestPaths.h"

#include <QProcessEnvironment>

namespace coretest {

inline QProcessEnvironment fileSystemShim(const char *mode)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LD_PRELOAD"), testsupport::libDir() + "/libqhs-fs-without-links.so");
    environment.insert(QStringLiteral("QHS_FS_SHIM"), QString::fromLatin1(mode));
    // In the sanitizer build, the preload comes before the sanitizer's run-time library.
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
    return environment;
}

} // namespace coretest
