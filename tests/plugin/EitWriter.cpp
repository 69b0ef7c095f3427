/*
 * Builds .eit event records as byte strings: a fixed 12-byte header from record(), followed by
 * descriptors that each hold a tag byte, a length byte and a payload. The event helpers wrap their
 * fields through descriptor(). The caller joins their results and passes them to record(), which
 * takes their total size as the loop length.
 */
#include "tests/plugin/EitWriter.h"

namespace eitwriter {

// Packs a two-digit value into two BCD nibbles, so 15 gives 0x15; only 0 to 99 fit.
static char bcd(int value)
{
    return static_cast<char>((value / 10) << 4 | (value % 10));
}

std::string descriptor(int tag, const std::string &payload)
{
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(payload.size()) + payload;
}

std::string shortEvent(const std::string &name, const std::string &text, const std::string &lang)
{
    return descriptor(0x4D,
                      lang + static_cast<char>(name.size()) + name + static_cast<char>(text.size()) + text);
}

std::string extendedEvent(const std::string &text, int number, int last, const std::string &lang)
{
    // The first byte holds number in the high nibble and last in the low. The zero byte after the
    // language is an empty item list, which leaves only the text.
    return descriptor(0x4E, std::string(1, static_cast<char>(number << 4 | last)) + lang + '\0' +
                                static_cast<char>(text.size()) + text);
}

std::string component(int streamContent, int componentType, const std::string &lang)
{
    return descriptor(0x50, std::string(1, static_cast<char>(0xF0 | streamContent)) +
                                static_cast<char>(componentType) + '\x01' + lang);
}

std::string record(int hours, int minutes, int seconds, const std::string &descriptors, int loopLength)
{
    const int loop = loopLength < 0 ? static_cast<int>(descriptors.size()) : loopLength;
    const int mjd = 53371; // 2005-01-01
    std::string r;
    r += '\x12';
    r += '\x34';
    r += static_cast<char>(mjd >> 8);
    r += static_cast<char>(mjd & 0xFF);
    r += bcd(20);
    r += bcd(15);
    r += bcd(0);
    r += bcd(hours);
    r += bcd(minutes);
    r += bcd(seconds);
    // The loop length is 12 bits over two bytes: 300 descriptor bytes give 0x81 and then 0x2C.
    r += static_cast<char>(0x80 | (loop >> 8 & 0x0F)); // running, not scrambled
    r += static_cast<char>(loop & 0xFF);
    return r + descriptors;
}

} // namespace eitwriter
