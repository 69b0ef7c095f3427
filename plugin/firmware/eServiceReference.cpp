/*
 * Parses and prints service reference texts and orders references so they can key maps and sets.
 * Parsing needs ten colon-terminated numbers, then a path and an optional name after the next
 * colon; any failure leaves the reference invalid. Ordering covers type, the eight data values and
 * path, but not flags or descr, and equality is derived from it.
 */
#include "plugin/firmware/eServiceReference.h"

#include <cerrno>
#include <cstdlib>
#include <tuple>
#include <vector>

std::set<eServiceReference> eServiceReference::locked;

// Accepts only a non-empty field that strtoll consumes whole without range error: "1a" fails in
// base 10 and gives 26 in base 16.
static bool parseNumber(const std::string &field, int base, long long &value)
{
    if (field.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtoll(field.c_str(), &end, base);
    return errno == 0 && *end == '\0';
}

eServiceReference::eServiceReference(const eString &text)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    // A text with fewer than ten colons returns here with type still idInvalid.
    while (fields.size() < 10) {
        const auto colon = text.find(':', start);
        if (colon == std::string::npos)
            return;
        fields.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    long long values[10];
    for (int i = 0; i < 10; ++i) {
        if (!parseNumber(fields[i], i < 2 ? 10 : 16, values[i]))
            return;
    }
    type = static_cast<int>(values[0]);
    flags = static_cast<int>(values[1]);
    for (int i = 0; i < 8; ++i)
        data[i] = static_cast<int>(static_cast<unsigned int>(values[i + 2]));
    // For "1:0:1:2:3:4:5:0:0:0:/x:Name" the rest is "/x:Name", giving path "/x" and descr "Name".
    const std::string rest = text.substr(start);
    const auto colon = rest.find(':');
    path = rest.substr(0, colon);
    if (colon != std::string::npos)
        descr = rest.substr(colon + 1);
}

bool eServiceReference::operator==(const eServiceReference &other) const
{
    // Flags and descr are ignored, so references differing only in them are equal.
    return !(*this < other) && !(other < *this);
}

bool eServiceReference::operator<(const eServiceReference &other) const
{
    return std::tie(type, data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7], path) <
           std::tie(other.type, other.data[0], other.data[1], other.data[2], other.data[3], other.data[4],
                    other.data[5], other.data[6], other.data[7], other.path);
}

eServiceReference string2ref(const eString &text)
{
    return eServiceReference(text);
}

eString ref2string(const eServiceReference &ref)
{
    if (!ref.valid())
        return eString();
    eString text;
    text.sprintf("%d:%d:%x:%x:%x:%x:%x:%x:%x:%x:", ref.type, ref.flags, ref.data[0], ref.data[1], ref.data[2],
                 ref.data[3], ref.data[4], ref.data[5], ref.data[6], ref.data[7]);
    // The name in descr is not written, so parsing this text gives a reference without it.
    return text + ref.path;
}
