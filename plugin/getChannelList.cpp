/*
 * Builds the ChannelList XML document for one request. ChannelList reads the options, takes the
 * list path from the request or from the ManagerZap table by zap mode and submode, and passes it
 * to getZapContentQuillhaven. That method gets a list's entries through collectEntries.
 * collectEntries enters the firmware directory and hands each reference to
 * eWebNavigatorListDirectoryQuillhaven::addEntry, which appends a myService holding its name and
 * running event as XML. With no path given, the top-level entries are written as bouquets and only
 * the first one is expanded into its services; with a path, every entry is written as a service
 * followed by the services of its own list.
 */
#include "plugin/getChannelList.h"

#include "plugin/Quillhaven.h"
#include "plugin/firmware/eConfig.h"
#include "plugin/firmware/eEPGCache.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

// The entries of one list, in the firmware's order, sorted by their XML when asked.
std::list<myService> collectEntries(eServiceInterface &iface, const eString &path, bool sort)
{
    // Filled by the collector during enterDirectory; leaveDirectory is called with the same
    // reference so that each enter is paired with a leave.
    std::list<myService> entries;
    const eServiceReference ref = string2ref(path);
    eWebNavigatorListDirectoryQuillhaven collector(entries, path, iface);
    ServiceEntrySignal signal;
    // Each reference the firmware reports for the directory reaches addEntry, which appends to
    // entries in the order it arrives.
    signal.connect(sigc::mem_fun(collector, &eWebNavigatorListDirectoryQuillhaven::addEntry));
    iface.enterDirectory(ref, signal);
    iface.leaveDirectory(ref);
    if (sort)
        entries.sort(); // stable: equal texts keep the firmware's order
    return entries;
}

eString serviceForm(const myService &entry)
{
    return "<service>\n<reference>" + xmlEscape(entry.reference) + "</reference>\n" + entry.xml +
           "</service>\n";
}

} // namespace

void eWebNavigatorListDirectoryQuillhaven::addEntry(const eServiceReference &e)
{
    eConfig *config = eConfig::instance();
    // Locked services are left out only while the parental lock is active and a PIN is set.
    if (eServiceReference::locked.count(e) && config->pLockActive() && config->getParentalPin())
        return;

    eString eventName;
    time_t eventStart = 0;
    int eventDuration = 0;
    {
        // The cache lock is held for the whole walk, because the event map belongs to the EPG
        // cache.
        std::lock_guard<std::mutex> lock(eEPGCache::cache_lock);
        if (const eEPGCache::timeMap *events = eEPGCache::instance()->getTimeMap(uniqueEPGKey(e))) {
            const time_t now = std::time(nullptr) + eDVB::instance()->time_difference;
            // Transport stream ID in the high 16 bits and original network ID in the low 16: tsid
            // 0x0001 and onid 0x0085 give 0x00010085.
            const int tsidonid = e.getTransportStreamID() << 16 | e.getOriginalNetworkID();
            LocalEventData local;
            for (const auto &[start, data] : *events) {
                const EITEvent event(data->get(), tsidonid);
                // Both ends are inclusive, so an event ending exactly now still counts; the first
                // running event with a non-empty local name wins.
                if (event.start_time <= now && now <= event.start_time + event.duration) {
                    eString name;
                    local.getLocalData(&event, &name, nullptr);
                    if (!name.empty()) {
                        eventName = name;
                        eventStart = event.start_time;
                        eventDuration = event.duration;
                        break;
                    }
                }
            }
        }
    }

    // Without a description the service's own name is used; addRef and removeRef are paired so the
    // reference is released again.
    eString name = e.descr;
    if (name.empty()) {
        if (eService *service = iface.addRef(e)) {
            name = service->service_name;
            iface.removeRef(e);
        }
    }

    eString xml;
    if (!name.empty())
        xml += "<name>" + xmlEscape(filter_string(name)) + "</name>\n";
    if (!eventName.empty()) {
        tm local{};
        localtime_r(&eventStart, &local);
        // Start is shown as local HH:MM and the duration in whole minutes by integer division:
        // 5400 s gives 90, 119 s gives 1.
        xml += eString().sprintf("<event>\n<event_start>%02d:%02d</event_start>\n<event_duration>%d"
                                 "</event_duration>\n<short_description>",
                                 local.tm_hour, local.tm_min, eventDuration / 60) +
               xmlEscape(filter_string(eventName)) + "</short_description>\n</event>\n";
    }

    // An entry with neither name nor event is dropped, as is any reference with data[0] == -1 and
    // data[2] != -1.
    if ((e.data[0] == -1 && e.data[2] != -1) || xml.empty())
        return;
    myList.push_back(myService{ref2string(e), xml});
}

eString getChannelList::getData(eString options)
{
    return ChannelList(options);
}

eString getChannelList::ChannelList(eString options)
{
    // Any mode other than zap leaves list empty, so the answer is just an empty ChannelList
    // element.
    std::map<eString, eString> opt = getRequestOptions(options, '&');
    eString mode = opt["mode"];
    if (mode.empty())
        mode = "zap";
    eString path = opt["path"];
    eString list;

    if (mode == "zap") {
        // zapMode and zapSubMode are only overwritten when the option is present.
        if (!opt["zapmode"].empty())
            zapMode = std::atoi(opt["zapmode"].c_str());
        if (!opt["zapsubmode"].empty())
            zapSubMode = std::atoi(opt["zapsubmode"].c_str());
        // The unsigned cast also rejects negative values: -1 becomes a huge number and fails the
        // <= 4 test.
        const bool valid = static_cast<unsigned>(zapMode) <= 4 && static_cast<unsigned>(zapSubMode) <= 4;
        bool pathGiven = false;
        if (valid && !path.empty()) {
            pathGiven = true;
        } else if (valid && (zapMode == 0 || zapMode == 1)) {
            // ManagerZap holds six strings per mode, so mode 1 with submode 2 gives index 8 and
            // mode 0 with submode 3 gives index 3.
            path = ManagerZap[zapMode * 6 + zapSubMode];
        } else {
            // Used for out-of-range values, and also for modes 2 to 4 when no path is given; this
            // resets the stored mode to 0 with submode 4.
            zapMode = 0;
            zapSubMode = 4;
            path = ManagerZap[4];
        }
        // Only submodes 2 and 3 sort the entries by their XML.
        const bool sort = zapSubMode == 2 || zapSubMode == 3;
        list = getZapContentQuillhaven(path, sort, pathGiven);
    }
    return "<ChannelList>\n" + list + "</ChannelList>\n";
}

eString getChannelList::getZapContentQuillhaven(eString path, bool sort, bool pathGiven)
{
    eServiceInterface *iface = eServiceInterface::getInstance();
    const eServiceReference ref = string2ref(path);
    // An empty result also comes from a path that is not a directory reference.
    if (!iface || !(ref.flags & eServiceReference::isDirectory))
        return eString();

    eString result;
    int number = 0;
    for (const myService &entry : collectEntries(*iface, path, sort)) {
        ++number;
        if (!pathGiven)
            result += "<bouquet>\n<reference>" + xmlEscape(entry.reference) + "</reference>\n" + entry.xml +
                      "<services>\n";
        else
            result += serviceForm(entry);
        // An entry with an empty reference is never expanded; without a path only the first entry
        // (number 1) is.
        if (!entry.reference.empty() && (pathGiven || number == 1)) {
            for (const myService &service : collectEntries(*iface, entry.reference, sort))
                result += serviceForm(service);
        }
        if (!pathGiven)
            result += "</services>\n</bouquet>\n";
    }
    return result;
}
