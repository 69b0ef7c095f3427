// Reads the host data set into the firmware state (format in HostFirmware.h).
#include "plugin/firmware/FirmwareState.h"
#include "plugin/firmware/HostFirmware.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace hostfirmware {

namespace {

// Holds one event as the data set describes it, before encode turns it into a record in the layout
// that EITEvent decodes.
struct Event
{
    int id = 0;
    long long start = 0;
    int duration = 0;
    int running = 0;
    int freeCA = 0;
    // Used as the language of every descriptor of the event unless a "lang" field overrides it.
    std::string language = "deu";
    std::string name, text, extended;
    std::vector<std::pair<int, int>> components;
    struct Link
    {
        int tsid, onid, sid, type;
        std::string name;
    };
    std::vector<Link> linkages;
};

// "\n" and "\t" become newline and tab, a backslash before any other character yields that
// character, and a trailing lone backslash is kept.
std::string unescape(const std::string &value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Always returns at least one part, and adjacent separators give empty parts: "a\t\tb" yields "a",
// "" and "b".
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The whole text must be a number in the given base. stoll itself throws when there are no digits
// or the value is out of range, and configureFromText catches all of these as std::exception.
long long number(const std::string &text, int base = 10)
{
    std::size_t used = 0;
    const long long value = std::stoll(text, &used, base);
    if (used != text.size())
        throw std::invalid_argument("not a number: " + text);
    return value;
}

// Meant for 0 to 99: 59 becomes 0x59, the inverse of EITEvent's bcd.
unsigned char bcd(int value)
{
    return static_cast<unsigned char>((value / 10) << 4 | (value % 10));
}

// A descriptor text: the UTF-8 table byte, then at most the room that is left.
std::string dvbText(const std::string &text, std::size_t room)
{
    // room counts the table byte, so a room of 120 keeps at most 119 bytes of text.
    return std::string("\x15") + text.substr(0, room > 0 ? room - 1 : 0);
}

std::string descriptor(int tag, const std::string &payload)
{
    // The size byte holds at most 255, so callers cap their payloads: short events at 245 bytes,
    // extended events at 207 and linkages at 247.
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(payload.size()) + payload;
}

std::string encode(const Event &e)
{
    std::string record;
    record += static_cast<char>(e.id >> 8);
    record += static_cast<char>(e.id);
    // A zero start is written as an all-ones MJD and time, which the decoder reads back as
    // start_time 0.
    if (e.start == 0) {
        record += std::string(5, '\xff');
    } else {
        // This inverts the decoder's formula: start 90000 gives MJD 40588 and 3600 seconds into
        // the day, written as 0x01 0x00 0x00.
        const long long mjd = e.start / 86400 + 40587;
        const int secondOfDay = static_cast<int>(e.start % 86400);
        record += static_cast<char>(mjd >> 8);
        record += static_cast<char>(mjd);
        record += static_cast<char>(bcd(secondOfDay / 3600));
        record += static_cast<char>(bcd(secondOfDay / 60 % 60));
        record += static_cast<char>(bcd(secondOfDay % 60));
    }
    // 359999 seconds (99:59:59) is the most three BCD bytes can hold, so longer durations are
    // clamped.
    const int duration = std::min(e.duration, 99 * 3600 + 59 * 60 + 59);
    record += static_cast<char>(bcd(duration / 3600));
    record += static_cast<char>(bcd(duration / 60 % 60));
    record += static_cast<char>(bcd(duration % 60));

    std::string loop;
    // Pads or cuts the language to exactly three bytes, the fixed width that every descriptor
    // decoder reads.
    const std::string lang = (e.language + "   ").substr(0, 3);
    if (!e.name.empty() || !e.text.empty()) {
        const std::string name = dvbText(e.name, 120);
        // Name and text together take at most 240 bytes, so the text gets whatever room the name
        // left.
        const std::string text = dvbText(e.text, 240 - name.size());
        loop += descriptor(0x4D, lang + static_cast<char>(name.size()) + name +
                                     static_cast<char>(text.size()) + text);
    }
    if (!e.extended.empty()) {
        std::vector<std::string> pieces;
        // Pieces of 200 bytes, each with its table byte, keep every extended descriptor at no more
        // than 207 payload bytes.
        for (std::size_t at = 0; at < e.extended.size(); at += 200)
            pieces.push_back(e.extended.substr(at, 200));
        const int last = static_cast<int>(pieces.size()) - 1;
        for (int i = 0; i <= last; ++i) {
            const std::string text = std::string("\x15") + pieces[static_cast<std::size_t>(i)];
            // Both numbers are 4-bit, so past 16 pieces they wrap.
            const char numbers = static_cast<char>((i & 0x0F) << 4 | (last & 0x0F));
            // The zero byte is an empty items block, which the decoder skips before it reads the
            // text length.
            loop += descriptor(0x4E, numbers + lang + '\0' + static_cast<char>(text.size()) + text);
        }
    }
    for (const auto &[content, type] : e.components)
        loop += descriptor(0x50, std::string(1, static_cast<char>(0xF0 | content)) + static_cast<char>(type) +
                                     '\0' + lang);
    for (const auto &link : e.linkages) {
        std::string payload;
        for (int value : {link.tsid, link.onid, link.sid}) {
            payload += static_cast<char>(value >> 8);
            payload += static_cast<char>(value);
        }
        payload += static_cast<char>(link.type);
        // Caps the name so that the seven fixed bytes plus the name stay under 256.
        payload += link.name.substr(0, 240);
        loop += descriptor(0x4A, payload);
    }
    // The loop length field has 12 bits. Cutting at 4095 bytes can split the last descriptor,
    // which the decoder then drops.
    loop = loop.substr(0, 0xFFF);
    // running fills the top three bits, freeCA the next bit, and the high four bits of the loop
    // length the rest.
    record += static_cast<char>(e.running << 5 | e.freeCA << 4 | static_cast<int>(loop.size() >> 8));
    record += static_cast<char>(loop.size());
    return record + loop;
}

Event parseEvent(const std::vector<std::string> &fields, std::size_t first)
{
    Event e;
    // Fields from index first on are "key=value" pairs with unescaped values. A repeated key
    // overwrites the earlier value, except component and linkage, which add one entry each.
    for (std::size_t i = first; i < fields.size(); ++i) {
        const auto equals = fields[i].find('=');
        if (equals == std::string::npos)
            throw std::invalid_argument("event field without '=': " + fields[i]);
        const std::string key = fields[i].substr(0, equals), value = unescape(fields[i].substr(equals + 1));
        if (key == "id")
            e.id = static_cast<int>(number(value));
        else if (key == "start")
            e.start = number(value);
        else if (key == "duration")
            e.duration = static_cast<int>(number(value));
        else if (key == "running")
            e.running = static_cast<int>(number(value)) & 7;
        else if (key == "freeca")
            e.freeCA = number(value) ? 1 : 0;
        else if (key == "lang")
            e.language = value;
        else if (key == "name")
            e.name = value;
        else if (key == "text")
            e.text = value;
        else if (key == "extended")
            e.extended = value;
        else if (key == "component") {
            const auto parts = split(value, '/');
            if (parts.size() != 2)
                throw std::invalid_argument("component needs <content>/<type>");
            // Component content and type are hexadecimal and are masked to 4 and 8 bits.
            e.components.emplace_back(static_cast<int>(number(parts[0], 16)) & 0x0F,
                                      static_cast<int>(number(parts[1], 16)) & 0xFF);
        } else if (key == "linkage") {
            const auto parts = split(value, '/');
            if (parts.size() < 5)
                throw std::invalid_argument("linkage needs <tsid>/<onid>/<sid>/<type>/<name>");
            // Parts past the fifth are joined back, so the name may contain '/': "1/2/3/5/a/b"
            // gives the name "a/b".
            std::string name = parts[4];
            for (std::size_t p = 5; p < parts.size(); ++p)
                name += "/" + parts[p];
            e.linkages.push_back(
                {static_cast<int>(number(parts[0], 16)), static_cast<int>(number(parts[1], 16)),
                 static_cast<int>(number(parts[2], 16)), static_cast<int>(number(parts[3], 16)), name});
        } else {
            throw std::invalid_argument("unknown event field: " + key);
        }
    }
    return e;
}

eServiceReference reference(const std::string &text)
{
    eServiceReference ref(text);
    if (!ref.valid())
        throw std::invalid_argument("not a service reference: " + text);
    return ref;
}

void need(const std::vector<std::string> &fields, std::size_t count)
{
    // count includes the keyword itself, hence count - 1 in the message; fields[0] exists because
    // split never returns an empty list.
    if (fields.size() < count)
        throw std::invalid_argument("'" + fields[0] + "' needs " + std::to_string(count - 1) + " values");
}

void applyLine(FirmwareState &s, const std::vector<std::string> &f)
{
    const std::string &what = f[0];
    // Raw fields are used for numbers and references, while value unescapes text fields.
    auto value = [&](std::size_t i) { return unescape(f[i]); };
    if (what == "model") {
        need(f, 2);
        s.systemInfo.model = value(1);
    } else if (what == "hwtype") {
        need(f, 2);
        s.systemInfo.hwType = static_cast<int>(number(f[1]));
    } else if (what == "running") {
        need(f, 2);
        s.serviceInterface.service = reference(f[1]);
        // The running service is stored both as the interface's service and in the controller, and
        // switching on the controller makes getServiceAPI return it.
        s.dvb.controller.service = s.serviceInterface.service;
        s.dvb.hasController = true;
    } else if (what == "state") {
        need(f, 2);
        s.zapMain.state = static_cast<int>(number(f[1]));
    } else if (what == "dolby" || what == "crypt" || what == "widescreen") {
        need(f, 2);
        const int flag = static_cast<int>(number(f[1]));
        (what == "dolby"   ? s.zapMain.dolby
         : what == "crypt" ? s.zapMain.crypted
                           : s.zapMain.widescreen) = flag;
    } else if (what == "freespace") {
        need(f, 2);
        s.freeSpace = static_cast<int>(number(f[1]));
    } else if (what == "pids") {
        need(f, 3);
        Decoder::current.vpid = static_cast<int>(number(f[1], 16));
        Decoder::current.apid = static_cast<int>(number(f[2], 16));
    } else if (what == "timeoffset") {
        need(f, 2);
        s.dvb.time_difference = static_cast<int>(number(f[1]));
    } else if (what == "config") {
        need(f, 3);
        s.config.intKeys[value(1)] = static_cast<int>(number(f[2]));
    } else if (what == "configtext") {
        need(f, 3);
        s.config.stringKeys[value(1)] = value(2);
    } else if (what == "parentallock") {
        need(f, 3);
        s.config.parentalLockActive = static_cast<int>(number(f[1]));
        s.config.parentalPin = static_cast<int>(number(f[2]));
    } else if (what == "locked") {
        need(f, 2);
        // locked is a static set outside FirmwareState, so configureFromText clears it separately.
        eServiceReference::locked.insert(reference(f[1]));
    } else if (what == "serviceinterface") {
        need(f, 2);
        s.hasServiceInterface = number(f[1]) != 0;
    } else if (what == "zap") {
        need(f, 3);
        zapMode = static_cast<int>(number(f[1]));
        zapSubMode = static_cast<int>(number(f[2]));
    } else if (what == "service") {
        need(f, 3);
        s.serviceInterface.records[reference(f[1])].service_name = value(2);
    } else if (what == "entry") {
        need(f, 3);
        // An empty reference field stores a default eServiceReference, and an optional fourth
        // field sets its descr.
        eServiceReference entry = f[2].empty() ? eServiceReference() : reference(f[2]);
        if (f.size() > 3)
            entry.descr = value(3);
        s.serviceInterface.directories[reference(f[1])].push_back(entry);
    } else if (what == "event") {
        need(f, 2);
        const eServiceReference service = reference(f[1]);
        const Event e = parseEvent(f, 2);
        // Events are keyed by start within each service, so a second event with the same start
        // replaces the first.
        s.epg.services[uniqueEPGKey(service)][static_cast<time_t>(e.start)] =
            std::make_unique<eventData>(encode(e));
    } else if (what == "pfevent") {
        // Any pfevent line makes getEIT return the section.
        s.dvb.hasEIT = true;
        if (f.size() == 2 && f[1] == "empty") {
            // "empty" adds a default-constructed element in place of an event.
            s.dvb.eit.events.emplace_back();
        } else {
            const eServiceReference &running = s.serviceInterface.service;
            // The id comes from the running service as set so far, so a "running" line must come
            // before the pfevent lines it applies to. The transport stream id goes in the upper 16
            // bits.
            const int tsidonid = running.getTransportStreamID() << 16 | running.getOriginalNetworkID();
            s.dvb.eit.events.push_back(
                std::make_unique<EITEvent>(eString(encode(parseEvent(f, 1))), tsidonid));
        }
    } else {
        // Unknown keywords throw, which stops reading the whole data set.
        throw std::invalid_argument("unknown line '" + what + "'");
    }
}

} // namespace

const std::string &root()
{
    return state().root;
}

void configureFromText(const std::string &rootFolder, const std::string &dataSetText)
{
    FirmwareState &s = state();
    // Replacing the state resets every FirmwareState field; the globals below sit outside it and
    // are reset one by one.
    s = FirmwareState();
    s.root = rootFolder;
    eServiceReference::locked.clear();
    Decoder::current = decoderParameters();
    zapMode = 0;
    zapSubMode = 4;

    std::istringstream lines(dataSetText);
    std::string line;
    // lineNumber counts every line, including skipped ones, so errors point at the text's own
    // line.
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        try {
            // A failing line throws out of the loop, and lines before it stay applied to the
            // state.
            applyLine(s, split(line, '\t'));
        } catch (const std::exception &error) {
            throw std::runtime_error("data set line " + std::to_string(lineNumber) + ": " + error.what());
        }
    }
}

void configure(const std::string &rootFolder, const std::string &dataSetFile)
{
    std::string text;
    // An empty file name configures from empty text, which only resets the state.
    if (!dataSetFile.empty()) {
        std::ifstream file(dataSetFile, std::ios::binary);
        if (!file)
            throw std::runtime_error("cannot read the data set " + dataSetFile);
        std::ostringstream content;
        content << file.rdbuf();
        text = content.str();
    }
    configureFromText(rootFolder, text);
}

} // namespace hostfirmware
