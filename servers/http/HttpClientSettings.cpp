/*
 * Keeps the one program-wide settings value in a function-local static made on first use;
 * setCurrent overwrites it by copying.
 */
#include "servers/http/HttpClientSettings.h"

namespace qhs {

namespace {

HttpClientSettings &instance()
{
    static HttpClientSettings settings;
    return settings;
}

} // namespace

const HttpClientSettings &HttpClientSettings::current()
{
    return instance();
}

void HttpClientSettings::setCurrent(const HttpClientSettings &settings)
{
    instance() = settings;
}

} // namespace qhs
