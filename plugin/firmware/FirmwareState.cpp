// The firmware's instances and helpers, kept in one state that the host set-up replaces.
#include "plugin/firmware/FirmwareState.h"
#include "plugin/firmware/HostFirmware.h"

#include <cstdio>
#include <filesystem>

namespace hostfirmware {

// There is one state per process, built on the first call. configureFromText assigns a fresh
// FirmwareState into it, so the addresses the instance functions return still name the same object
// after reconfiguration.
FirmwareState &state()
{
    static FirmwareState current;
    return current;
}

} // namespace hostfirmware

// These defaults match what configureFromText restores. Like Decoder::current, these globals sit
// outside FirmwareState, so replacing the state does not reset them.
int zapMode = 0;
int zapSubMode = 4;
decoderParameters Decoder::current;
std::mutex eEPGCache::cache_lock;

eConfig *eConfig::instance()
{
    return &hostfirmware::state().config;
}
eEPGCache *eEPGCache::instance()
{
    return &hostfirmware::state().epg;
}
eDVB *eDVB::instance()
{
    return &hostfirmware::state().dvb;
}
eSystemInfo *eSystemInfo::instance()
{
    return &hostfirmware::state().systemInfo;
}
eZapMain *eZapMain::instance()
{
    return &hostfirmware::state().zapMain;
}
eServiceInterface *eServiceInterface::getInstance()
{
    // Returns null when the data set switched the service interface off with a "serviceinterface"
    // line of 0.
    return hostfirmware::state().hasServiceInterface ? &hostfirmware::state().serviceInterface : nullptr;
}

// Returns -1 and leaves value untouched for a missing key, or 0 after copying the value.
int eConfig::getKey(const char *key, int &value) const
{
    const auto found = intKeys.find(key);
    if (found == intKeys.end())
        return -1;
    value = found->second;
    return 0;
}

int eConfig::getKey(const char *key, eString &value) const
{
    const auto found = stringKeys.find(key);
    if (found == stringKeys.end())
        return -1;
    value = found->second;
    return 0;
}

const eEPGCache::timeMap *eEPGCache::getTimeMap(const uniqueEPGKey &key) const
{
    const auto found = services.find(key);
    return found == services.end() ? nullptr : &found->second;
}

// Calls the callback once per stored entry, in the order the entries were added; an unknown
// directory gives -1 without any calls.
int eServiceInterface::enterDirectory(const eServiceReference &dir, ServiceEntrySignal &callback)
{
    const auto found = directories.find(dir);
    if (found == directories.end())
        return -1;
    // A copy: a slot may look up other lists meanwhile.
    const std::vector<eServiceReference> entries = found->second;
    for (const eServiceReference &entry : entries)
        callback(entry);
    return 0;
}

int eServiceInterface::leaveDirectory(const eServiceReference &)
{
    return 0;
}

eService *eServiceInterface::addRef(const eServiceReference &ref)
{
    const auto found = records.find(ref);
    if (found == records.end())
        return nullptr;
    // openRecords counts successful addRef calls, and removeRef undoes one only for references
    // that have a record, which mirrors the failure case here.
    ++openRecords;
    return &found->second;
}

void eServiceInterface::removeRef(const eServiceReference &ref)
{
    if (records.count(ref))
        --openRecords;
}

// Looks in the same records as addRef, whether or not the service interface is switched on.
eServiceDVB *eTransponderList::searchService(const eServiceReference &ref)
{
    auto &records = hostfirmware::state().serviceInterface.records;
    const auto found = records.find(ref);
    return found == records.end() ? nullptr : &found->second;
}

void eSection::unlock()
{
    locked = false;
}

eDVBServiceController *eDVB::getServiceAPI()
{
    return hasController ? &controller : nullptr;
}

EIT *eDVB::getEIT()
{
    // The section is locked before it is handed out; eSection::unlock clears the flag again.
    if (!hasEIT)
        return nullptr;
    eit.lock();
    return &eit;
}

int freeRecordSpace()
{
    // Returns -1 unless the data set has a "freespace" line.
    return hostfirmware::state().freeSpace;
}

eString getCurService()
{
    // Returns the name of the record whose reference is the running service, or an empty string
    // when that service has no record.
    const eServiceReference &running = hostfirmware::state().serviceInterface.service;
    const auto &records = hostfirmware::state().serviceInterface.records;
    const auto found = records.find(running);
    return found == records.end() ? eString() : found->second.service_name;
}

eString filter_string(const eString &text)
{
    eString filtered = text;
    // These are the UTF-8 forms that convertDVBText produces for the bytes 0x86 and 0x87, removed
    // wherever they occur.
    filtered.strReplace("\xc2\x86", "");
    filtered.strReplace("\xc2\x87", "");
    return filtered;
}

eString firmwareLevel(const eString &version)
{
    // Version texts read TVVVYYYYMMDD[hhmm]: image type, three version digits, build date.
    if (version.size() < 12 || version.find_first_not_of("0123456789") != eString::npos)
        return version;
    static const char *const types[] = {"Release", "Release", "Beta", "Internal"};
    const int type = version[0] - '0';
    eString level;
    // Type digits 0 to 3 pick from the table, and higher digits read "Experimental". The date is
    // written as day.month.year from characters 10-11, 8-9 and 4-7, and any time digits are
    // ignored.
    level.sprintf("%s %c.%c.%c, %s.%s.%s", type < 4 ? types[type] : "Experimental", version[1], version[2],
                  version[3], version.substr(10, 2).c_str(), version.substr(8, 2).c_str(),
                  version.substr(4, 4).c_str());
    return level;
}

eString receiverPath(const eString &path)
{
    const std::string &rootFolder = hostfirmware::root();
    // Without a root folder, or for an empty path, the path is used as it is.
    if (rootFolder.empty() || path.empty())
        return path;
    // Lexically below the root, so ".." cannot leave it.
    const std::filesystem::path inside = (std::filesystem::path("/") / path.c_str()).lexically_normal();
    return (std::filesystem::path(rootFolder) / inside.relative_path()).string();
}

eString readFile(const eString &fileName)
{
    eString content;
    FILE *file = std::fopen(receiverPath(fileName).c_str(), "rb");
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!file)
        return content;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    std::fclose(file);
    return content;
}

eString getAttribute(const eString &fileName, const eString &key)
{
    const eString content = readFile(fileName);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == eString::npos)
            end = content.size();
        eString line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto equals = line.find('=');
        // Comparing only the length before '=' matches when that part equals key exactly, and the
        // first matching line wins.
        if (equals != eString::npos && line.compare(0, equals, key) == 0)
            return line.substr(equals + 1);
        start = end + 1;
    }
    return eString();
}

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%XX" becomes its byte; a "%" without two hexadecimal digits stays as it is, and so does "+".
static eString percentDecode(const eString &text)
{
    eString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The check i + 2 < size ensures both digits exist: "%4" at the end is copied unchanged,
        // while "%41" becomes "A".
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::map<eString, eString> getRequestOptions(const eString &options, char delimiter)
{
    std::map<eString, eString> result;
    std::size_t start = 0;
    // Using <= lets the piece after a trailing delimiter be seen; empty pieces are skipped.
    while (start <= options.size()) {
        std::size_t end = options.find(delimiter, start);
        if (end == eString::npos)
            end = options.size();
        const eString pair = options.substr(start, end - start);
        if (!pair.empty()) {
            const auto equals = pair.find('=');
            const eString name = percentDecode(pair.substr(0, equals));
            // A name without '=' maps to an empty value, and a repeated name keeps its last value:
            // with '&', "a=1&b&a=3" gives a = "3" and b = "".
            result[name] = equals == eString::npos ? eString() : percentDecode(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return result;
}
