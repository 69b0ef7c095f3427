#pragma once
// Settings of the system that every HTTP client request uses: the placeholder password sent when a
// profile has none, and the time-outs that keep a receiver that is off or hangs from holding a
// caller for good. One program-wide instance; tests and start-up code may replace it.
#include "platform/inet/InetTypes.h"

#include <QString>

namespace qhs {

struct HttpClientSettings
{
    QString PlaceholderPassword = QStringLiteral("plank");
    inet::Timeouts Timeouts;

    static const HttpClientSettings &current();
    static void setCurrent(const HttpClientSettings &settings);
};

} // namespace qhs
