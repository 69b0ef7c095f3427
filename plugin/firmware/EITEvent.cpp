/*
 * Decodes event records in the EN 300 468 layout into EITEvent objects and picks their texts for
 * display. The constructor reads the 12-byte fixed part and turns the MJD and BCD time fields into
 * seconds. It then walks the descriptor loop and hands each known tag's payload to a decoder in
 * the anonymous namespace; unknown tags and payloads that fail their length checks are skipped.
 * Texts go through convertDVBText to UTF-8. getLocalData works on the finished descriptor list,
 * using the configured EPG language to choose a short event and to gather the matching extended
 * texts.
 */
#include "plugin/firmware/EITEvent.h"

#include "plugin/firmware/eConfig.h"

#include <algorithm>

namespace {

// Reads one packed BCD byte, and either nibble above 9 rejects it: 0x59 gives 59, while 0x5A
// fails.
bool bcd(unsigned char byte, int &value)
{
    const int high = byte >> 4, low = byte & 0x0F;
    if (high > 9 || low > 9)
        return false;
    value = high * 10 + low;
    return true;
}

// Reads three BCD bytes as hours, minutes and seconds; maxHours is 23 for a start time and 99 for
// a duration. Example: 0x01 0x30 0x05 gives 3600 + 1800 + 5 = 5405.
bool bcdTime(const unsigned char *p, int maxHours, int &seconds)
{
    int h = 0, m = 0, s = 0;
    if (!bcd(p[0], h) || !bcd(p[1], m) || !bcd(p[2], s) || h > maxHours || m > 59 || s > 59)
        return false;
    seconds = h * 3600 + m * 60 + s;
    return true;
}

// This two-byte form holds values below 0x800, which covers every byte value passed in here: 0xE9
// becomes 0xC3 0xA9.
void appendUtf8(eString &out, unsigned int codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Always exactly three bytes, taken as they are.
eString language(const unsigned char *p)
{
    return eString(reinterpret_cast<const char *>(p), 3);
}

// Each decoder gets the payload of one descriptor and returns nothing when its inner lengths do not fit.
std::unique_ptr<Descriptor> shortEvent(const unsigned char *p, std::size_t n)
{
    // Five bytes is the least a short event can have: three bytes of language and two length
    // bytes, with an empty name and text.
    if (n < 5)
        return nullptr;
    auto d = std::make_unique<ShortEventDescriptor>();
    d->language_code = language(p);
    const std::size_t nameLength = p[3];
    // The name must leave room for the text length byte that follows it.
    if (4 + nameLength + 1 > n)
        return nullptr;
    d->event_name = convertDVBText(p + 4, nameLength);
    const std::size_t textLength = p[4 + nameLength];
    if (5 + nameLength + textLength > n)
        return nullptr;
    d->text = convertDVBText(p + 5 + nameLength, textLength);
    return d;
}

// The payload holds the descriptor numbers in one byte, then the language, then an items block
// whose contents are skipped, then the text length and the text.
std::unique_ptr<Descriptor> extendedEvent(const unsigned char *p, std::size_t n)
{
    if (n < 6)
        return nullptr;
    auto d = std::make_unique<ExtendedEventDescriptor>();
    d->descriptor_number = p[0] >> 4;
    d->last_descriptor_number = p[0] & 0x0F;
    d->language_code = language(p + 1);
    const std::size_t itemsLength = p[4];
    if (5 + itemsLength + 1 > n)
        return nullptr;
    const std::size_t textLength = p[5 + itemsLength];
    if (6 + itemsLength + textLength > n)
        return nullptr;
    d->text = convertDVBText(p + 6 + itemsLength, textLength);
    return d;
}

std::unique_ptr<Descriptor> component(const unsigned char *p, std::size_t n)
{
    if (n < 6)
        return nullptr;
    auto d = std::make_unique<ComponentDescriptor>();
    d->stream_content = p[0] & 0x0F;
    d->component_type = p[1];
    d->component_tag = p[2];
    d->language_code = language(p + 3);
    // The text is whatever follows the six fixed bytes; with exactly six bytes it is empty.
    d->text = convertDVBText(p + 6, n - 6);
    return d;
}

std::unique_ptr<Descriptor> linkage(const unsigned char *p, std::size_t n)
{
    if (n < 7)
        return nullptr;
    auto d = std::make_unique<LinkageDescriptor>();
    d->transport_stream_id = p[0] << 8 | p[1];
    d->original_network_id = p[2] << 8 | p[3];
    d->service_id = p[4] << 8 | p[5];
    d->linkage_type = p[6];
    // Private data stays as raw bytes after the seven fixed ones and gets no text conversion.
    d->private_data = eString(reinterpret_cast<const char *>(p + 7), n - 7);
    return d;
}

} // namespace

// Without a leading byte below 0x20, each byte becomes the code point of the same value. With
// 0x15, the bytes pass through unchanged as UTF-8. Any other selection byte is dropped (0x10
// together with its two extra bytes), and the rest is mapped the default way.
eString convertDVBText(const unsigned char *text, std::size_t length)
{
    std::size_t start = 0;
    bool utf8 = false;
    if (length > 0 && text[0] < 0x20) {
        // Character table selection: 0x10 is followed by two more bytes; 0x15 means UTF-8.
        utf8 = text[0] == 0x15;
        start = text[0] == 0x10 ? 3 : 1;
    }
    eString out;
    for (std::size_t i = start; i < length; ++i) {
        if (utf8)
            out += static_cast<char>(text[i]);
        else
            appendUtf8(out, text[i]);
    }
    return out;
}

EITEvent::EITEvent(const eString &record, int tsidonid)
    : EITEvent(reinterpret_cast<const unsigned char *>(record.data()), record.size(), tsidonid)
{
}

// When the constructor returns early, fields not yet set keep their defaults and valid stays
// false.
EITEvent::EITEvent(const unsigned char *p, std::size_t length, int tsidonid) : tsidonid(tsidonid)
{
    if (length < 12)
        return;
    event_id = p[0] << 8 | p[1];
    const int mjd = p[2] << 8 | p[3];
    int startSeconds = 0;
    // An all-ones MJD and start time mean the record gives no start; encode in the host data set
    // writes a zero start this way.
    if (mjd == 0xFFFF && p[4] == 0xFF && p[5] == 0xFF && p[6] == 0xFF) {
        start_time = 0;
    } else {
        if (!bcdTime(p + 4, 23, startSeconds))
            return;
        // 40587 is the MJD of the Unix epoch, so MJD 40588 at 01:00:00 gives 86400 + 3600 = 90000.
        start_time = static_cast<time_t>(mjd - 40587) * 86400 + startSeconds;
    }
    if (!bcdTime(p + 7, 99, duration))
        return;
    running_status = p[10] >> 5;
    free_CA_mode = (p[10] >> 4) & 1;
    // The loop length is 12 bits, and end is capped at the data length so a larger field cannot
    // reach past the record.
    const std::size_t loopLength = static_cast<std::size_t>((p[10] & 0x0F) << 8 | p[11]);
    const std::size_t end = std::min(length, 12 + loopLength);
    // A tag and its size need two bytes. A descriptor whose payload crosses end stops the loop,
    // which drops it and anything after it.
    for (std::size_t pos = 12; pos + 2 <= end;) {
        const int tag = p[pos];
        const std::size_t size = p[pos + 1];
        if (pos + 2 + size > end)
            break;
        const unsigned char *payload = p + pos + 2;
        std::unique_ptr<Descriptor> d;
        switch (tag) {
        case DESCR_SHORT_EVENT:
            d = shortEvent(payload, size);
            break;
        case DESCR_EXTENDED_EVENT:
            d = extendedEvent(payload, size);
            break;
        case DESCR_COMPONENT:
            d = component(payload, size);
            break;
        case DESCR_LINKAGE:
            d = linkage(payload, size);
            break;
        default:
            break;
        }
        // A decoder that rejects its payload leaves d empty, so nothing is stored, but the loop
        // still moves past that descriptor.
        if (d)
            descriptor.push_back(std::move(d));
        pos += 2 + size;
    }
    // valid is set even when some descriptors were skipped.
    valid = true;
}

// With no eConfig instance or no "/extras/epglanguage" key, preferred stays empty and the first
// short event wins.
bool LocalEventData::getLocalData(const EITEvent *event, eString *name, eString *extendedText)
{
    eString preferred;
    if (eConfig *config = eConfig::instance())
        config->getKey("/extras/epglanguage", preferred);

    // The language: the preferred one when a short event descriptor has it, else the first one found.
    const ShortEventDescriptor *chosen = nullptr;
    for (const auto &d : event->descriptor) {
        if (d->Tag() != DESCR_SHORT_EVENT)
            continue;
        const auto *s = static_cast<const ShortEventDescriptor *>(d.get());
        // A later descriptor replaces the choice only if it has the preferred language and the
        // current choice does not, so the first preferred one is kept.
        if (!chosen || (s->language_code == preferred && chosen->language_code != preferred))
            chosen = s;
    }
    eString lang;
    if (chosen) {
        lang = chosen->language_code;
        if (name)
            *name = chosen->event_name;
    } else {
        // Without any short event, the language of the first extended event is used, so its text
        // can still be gathered.
        for (const auto &d : event->descriptor) {
            if (d->Tag() == DESCR_EXTENDED_EVENT) {
                lang = static_cast<const ExtendedEventDescriptor *>(d.get())->language_code;
                break;
            }
        }
    }
    // Extended texts of one language are the pieces of one text.
    bool hasExtended = false;
    eString text;
    // Pieces are joined in the order they appear in the loop; descriptor_number is not consulted.
    for (const auto &d : event->descriptor) {
        if (d->Tag() != DESCR_EXTENDED_EVENT)
            continue;
        const auto *x = static_cast<const ExtendedEventDescriptor *>(d.get());
        if (x->language_code == lang) {
            text += x->text;
            hasExtended = true;
        }
    }
    if (hasExtended && extendedText)
        *extendedText = text;
    // extendedText can be filled even when this returns false.
    return chosen != nullptr;
}
