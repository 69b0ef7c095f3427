/*
 * Implements eString's formatting, upper-casing and replacing helpers; each one changes the string
 * in place and returns it for chaining.
 */
#include "plugin/firmware/eString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

eString &eString::sprintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measures the length first on a copy, because a va_list cannot be walked twice.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error empties the string.
    if (length < 0) {
        va_end(args);
        clear();
        return *this;
    }
    // One extra byte for the terminator vsnprintf writes; it is cut off afterwards.
    std::string buffer(static_cast<size_type>(length) + 1, '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    buffer.resize(static_cast<size_type>(length));
    assign(buffer);
    return *this;
}

eString &eString::upper()
{
    for (char &c : *this) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return *this;
}

eString &eString::strReplace(const char *from, const eString &to)
{
    const size_type fromLength = std::strlen(from);
    // An empty pattern would match everywhere, so the text is left unchanged.
    if (fromLength == 0)
        return *this;
    std::string result;
    size_type start = 0;
    // The search resumes after each match, so "aaa" with "aa" replaced by "b" gives "ba".
    for (size_type found = find(from, 0, fromLength); found != npos; found = find(from, start, fromLength)) {
        result.append(*this, start, found - start);
        result += to;
        start = found + fromLength;
    }
    result.append(*this, start, npos);
    assign(result);
    return *this;
}
