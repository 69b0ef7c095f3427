/*
 * Answers an EPG title search. getData upper-cases the text and walks the all-TV list
 * (ManagerZap[5]) through a firmware signal. eAllTVServices::addEntry scans each service's cached
 * events and collects every event whose upper-cased name contains the text. It writes a service
 * block only for services that have such events. With no search text or no interface, the result
 * is an empty EPGSearch document.
 */
#include "plugin/getEPGSearch.h"

#include "plugin/Quillhaven.h"
#include "plugin/firmware/eEPGCache.h"

#include <cstdlib>
#include <mutex>

namespace {

const char *const documentStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EPGSearch>\n";
const char *const documentEnd = "</EPGSearch>";

} // namespace

void eAllTVServices::addEntry(const eServiceReference &e)
{
    // An empty search would match every title, so nothing is collected.
    if (search.empty())
        return;
    eString events;
    {
        std::lock_guard<std::mutex> lock(eEPGCache::cache_lock);
        const eEPGCache::timeMap *map = eEPGCache::instance()->getTimeMap(uniqueEPGKey(e));
        if (!map || map->empty())
            return;
        auto from = map->begin();
        if (begin != 0) {
            // Start at the programme running at begin: the one before the first that starts after it.
            const auto firstAfter = map->lower_bound(begin);
            // With events at 100, 200 and 300 and begin 250, lower_bound gives 300 and the scan
            // starts at 200; if begin lies before the first event, the scan starts at the first
            // event.
            if (firstAfter != map->end() && firstAfter != map->begin())
                from = std::prev(firstAfter);
        }
        const int tsidonid = e.getTransportStreamID() << 16 | e.getOriginalNetworkID();
        LocalEventData local;
        for (auto it = from; it != map->end(); ++it) {
            const EITEvent event(it->second->get(), tsidonid);
            eString name, longText;
            local.getLocalData(&event, &name, &longText);
            eString upperName = name;
            upperName.upper();
            // Matching ignores case because both sides are upper-cased, the search text in
            // getData.
            if (upperName.find(search) == eString::npos)
                continue;
            // Start and duration are raw seconds here, not the clock time and minutes of
            // ChannelList.
            events +=
                "<event>\n<text>" + xmlEscape(name) + "</text>\n<longtext>" + xmlEscape(longText) +
                "</longtext>\n" +
                eString().sprintf("<event_start>%d</event_start>\n<event_duration>%d</event_duration>\n",
                                  static_cast<int>(event.start_time), event.duration) +
                "</event>\n";
        }
    }
    if (events.empty())
        return;
    // A service whose reference cannot be resolved is left out even when it had hits.
    if (eService *service = iface.addRef(e)) {
        result += "<service>\n<reference>" + xmlEscape(ref2string(e)) + "</reference>\n<name>" +
                  xmlEscape(service->service_name) + "</name>\n" + events + "</service>\n";
        iface.removeRef(e);
    }
}

eString getEPGSearch::getData(eString options)
{
    std::map<eString, eString> opt = getRequestOptions(options, '&');
    eString result = eString(documentStart) + documentEnd;
    // A missing begin gives 0, so each service's events are scanned from its first.
    const time_t begin = opt.count("begin") ? std::atoi(opt["begin"].c_str()) : 0;
    eString search = opt["text"];
    search.upper();
    eServiceInterface *iface = eServiceInterface::getInstance();
    if (iface && !search.empty()) {
        eString output;
        eAllTVServices collector(output, *iface, search, begin);
        ServiceEntrySignal signal;
        signal.connect(sigc::mem_fun(collector, &eAllTVServices::addEntry));
        const eServiceReference allTV = string2ref(ManagerZap[5]);
        iface->enterDirectory(allTV, signal);
        iface->leaveDirectory(allTV);
        result = documentStart + output + documentEnd;
    }
    return result;
}
