#pragma once
// The firmware's string class: a byte string with a few helpers. No character-set handling.
#include <string>

class eString : public std::string
{
public:
    eString() = default;
    eString(const std::string &text) : std::string(text) {}
    eString(std::string &&text) : std::string(std::move(text)) {}
    eString(const char *text) : std::string(text ? text : "") {}
    eString(const char *text, size_type length) : std::string(text, length) {}

    // Replaces the content with the formatted text.
    eString &sprintf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Upper-cases the ASCII letters in place; other bytes stay as they are.
    eString &upper();
    // Replaces every occurrence of from by to, scanning left to right over the original text.
    eString &strReplace(const char *from, const eString &to);
};
