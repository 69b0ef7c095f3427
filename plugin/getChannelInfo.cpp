/*
 * Builds the ChannelInfo XML text: now and next events, the service name, receiver flags, uptime,
 * free disk space, sub-channels and decoder pids. With a ref option the events come from that
 * service's EPG cache, and the sub-channels from the first event's linkage descriptors. Without
 * it, the events come from the running service's present/following table, and the flags from
 * eZapMain. Sub-channel references reuse the namespace field of the reference they were found for.
 * Each table obtained from getEIT is handed back with unlock after its walk.
 */
#include "plugin/getChannelInfo.h"

#include "plugin/Quillhaven.h"
#include "plugin/firmware/EITEvent.h"
#include "plugin/firmware/eConfig.h"
#include "plugin/firmware/eEPGCache.h"
#include "plugin/firmware/eServiceInterface.h"

#include <cstdlib>
#include <mutex>

namespace {

// Only linkage descriptors of this type become sub-channel entries.
const int subChannelLinkage = 0xB0;
// Walked when the cache has no events for the service, so the loop does not run.
const eEPGCache::timeMap noEvents;

// The seventh colon-separated field (at most seven are scanned; with fewer, the last one found).
eString namespaceField(const eString &ref)
{
    eString field;
    std::size_t start = 0;
    for (int i = 0; i < 7; ++i) {
        const std::size_t colon = ref.find(':', start);
        field = ref.substr(start, colon == eString::npos ? eString::npos : colon - start);
        if (colon == eString::npos)
            break;
        start = colon + 1;
    }
    return field;
}

eString subChannelReference(const LinkageDescriptor &link, const eString &ns)
{
    eString ref;
    // With sid 2b, tsid 1 and onid 85 this gives "1:0:7:2b:1:85:" followed by the namespace and
    // ":0:0:0:".
    ref.sprintf("1:0:7:%x:%x:%x:", link.service_id, link.transport_stream_id, link.original_network_id);
    return ref + ns + ":0:0:0:";
}

eString subChannelEntry(const eString &ref, const eString &name, const eString &compareWith)
{
    // The current flag is 1 only when the texts are exactly equal.
    return "<channels>\n<reference>" + xmlEscape(ref) + "</reference>\n<name>" + xmlEscape(name) +
           "</name>\n" + (ref == compareWith ? "<current>1</current>\n" : "<current>0</current>\n") +
           "</channels>\n";
}

// "hh:mm" from the local time text of a start time.
eString timeText(time_t start)
{
    char buffer[64];
    // ctime_r writes "Www Mmm dd hh:mm:ss yyyy\n", so characters 11 to 15 are hh:mm; a failed call
    // gives an empty text.
    const eString text = ctime_r(&start, buffer) ? buffer : "";
    return text.size() > 11 ? eString(text.substr(11, 5)) : eString();
}

eString durationText(int seconds)
{
    // Whole minutes, rounded down: 5399 seconds give "89".
    return eString().sprintf("%d", seconds / 60);
}

eString flagElement(const char *name, bool set)
{
    return eString().sprintf("<%s>%d</%s>\n", name, set ? 1 : 0, name);
}

// Appends the event's short event names and extended texts and reads its component flags.
void collectTexts(const EITEvent &event, eString &text, eString &longText, int *dolby, int *wide)
{
    for (const auto &d : event.descriptor) {
        if (d->Tag() == DESCR_SHORT_EVENT) {
            text += static_cast<const ShortEventDescriptor *>(d.get())->event_name;
        } else if (d->Tag() == DESCR_EXTENDED_EVENT) {
            longText += static_cast<const ExtendedEventDescriptor *>(d.get())->text;
        } else if (d->Tag() == DESCR_COMPONENT && dolby && wide) {
            const auto *c = static_cast<const ComponentDescriptor *>(d.get());
            if (c->stream_content == 2 && c->component_type == 5)
                *dolby = 1;
            if (c->stream_content == 1 && (c->component_type == 2 || c->component_type == 3))
                *wide = 1;
        }
    }
}

void diskElements(eString &result)
{
    const int m = freeRecordSpace();
    // -1 leaves both disk elements empty.
    if (m == -1) {
        result += "<diskgb></diskgb>\n<diskh></diskh>\n";
        return;
    }
    eString size, left;
    if (m <= 1023)
        size.sprintf("%d MB", m);
    else
        size.sprintf("%d.%02d GB", m / 1024, static_cast<int>((m % 1024) / 10.34));
    // Assumes 33 MB per minute of recording: 5000 MB gives 151 minutes, "~2 h, 31 min".
    const int n = m / 33;
    if (n <= 59)
        left.sprintf("~%d min", n);
    else
        left.sprintf("~%d h, %02d min", n / 60, n % 60);
    result += "<diskgb>" + size + "</diskgb>\n<diskh>" + left + "</diskh>\n";
}

} // namespace

eString getChannelInfo::getData(eString options)
{
    std::map<eString, eString> opt = getRequestOptions(options, '&');
    // A missing ref gives an empty text, which selects the running-service branch.
    const eString ref = opt["ref"];
    eString now_time, now_duration, now_text, now_longtext;
    eString next_time, next_duration, next_text, next_longtext;
    eString serviceName, serviceReference, subChannels;
    int dolby = 0, crypt = 0, wide = 0;
    eDVB *dvb = eDVB::instance();

    if (!ref.empty()) {
        const eString ns = namespaceField(ref);
        const eServiceReference service = string2ref(ref);
        eServiceDVB *record = dvb->getTransponders()->searchService(service);
        // Without a controller or a transponder-list record, every event field stays empty.
        if (dvb->getServiceAPI() && record) {
            // Held for the whole walk, as getTimeMap requires.
            std::lock_guard<std::mutex> lock(eEPGCache::cache_lock);
            const eEPGCache::timeMap *events = eEPGCache::instance()->getTimeMap(uniqueEPGKey(service));
            // tsid in the upper 16 bits, onid in the lower: tsid 1 and onid 85 give 0x10085.
            const int tsidonid = service.getTransportStreamID() << 16 | service.getOriginalNetworkID();
            int count = 0;
            for (const auto &[start, data] : events ? *events : noEvents) {
                const EITEvent event(data->get(), tsidonid);
                // The first event by start time counts as now, the second as next; later ones are
                // skipped.
                if (count == 0) {
                    collectTexts(event, now_text, now_longtext, &dolby, &wide);
                    for (const auto &d : event.descriptor) {
                        if (d->Tag() != DESCR_LINKAGE)
                            continue;
                        const auto *link = static_cast<const LinkageDescriptor *>(d.get());
                        if (link->linkage_type == subChannelLinkage)
                            subChannels +=
                                subChannelEntry(subChannelReference(*link, ns), link->private_data, ref);
                    }
                    if (event.start_time != 0) {
                        now_time = timeText(event.start_time);
                        // crypt is taken only from the first event, and only when it has a start
                        // time.
                        if (event.free_CA_mode == 1)
                            crypt = 1;
                    }
                    now_duration = durationText(event.duration);
                } else if (count == 1) {
                    collectTexts(event, next_text, next_longtext, nullptr, nullptr);
                    if (event.start_time != 0)
                        next_time = timeText(event.start_time);
                    next_duration = durationText(event.duration);
                }
                // Set inside the loop, so a service with no cached events leaves name and
                // reference empty.
                serviceReference = ref2string(service);
                serviceName = filter_string(record->service_name);
                ++count;
            }
        }
    } else {
        if (EIT *eit = dvb->getEIT()) {
            LocalEventData local;
            int count = 0;
            for (const auto &event : eit->events) {
                // Empty slots are not counted, so the first filled slot is now.
                if (!event)
                    continue;
                if (count == 0) {
                    if (event->start_time != 0)
                        now_time = timeText(event->start_time);
                    now_duration = durationText(event->duration);
                    local.getLocalData(event.get(), &now_text, &now_longtext);
                } else if (count == 1) {
                    // The next event's duration is written only when it has a start time.
                    if (event->start_time != 0) {
                        next_time = timeText(event->start_time);
                        next_duration = durationText(event->duration);
                    }
                    local.getLocalData(event.get(), &next_text, &next_longtext);
                }
                ++count;
            }
            // Hands the table back so it is not left locked.
            eit->unlock();
        }
        serviceName = getCurService();
        if (eDVBServiceController *api = dvb->getServiceAPI())
            serviceReference = ref2string(api->service);
        eZapMain *zap = eZapMain::instance();
        dolby = zap->isDolby() != 0;
        crypt = zap->isCrypted() != 0;
        wide = zap->isWidescreen() != 0;
    }

    // Line feeds become spaces, so each long text stays on one line.
    now_longtext.strReplace("\n", " ");
    next_longtext.strReplace("\n", " ");
    const eString subChannelName = getCurrentSubChannels(serviceReference);
    // A sub-channel name is appended after ": ", so "News" and "Cam 2" give "News: Cam 2".
    if (!subChannelName.empty())
        serviceName = serviceName.empty() ? subChannelName : eString(serviceName + ": " + subChannelName);

    eZapMain *zap = eZapMain::instance();
    // atoi reads the whole seconds before the decimal point: 7384 seconds print as "2:03 h".
    const int uptime = std::atoi(readFile("/proc/uptime").c_str());
    int webIfLock = 1;
    // When the key is missing, the default 1 stays, so webiflock reports 1.
    eConfig::instance()->getKey("/ezap/webif/lockWebIf", webIfLock);

    eString result = "<ChannelInfo>\n";
    result += "<now_time>" + now_time + "</now_time>\n";
    result += "<now_duration>" + now_duration + "</now_duration>\n";
    result += "<now_text>" + xmlEscape(now_text) + "</now_text>\n";
    result += "<now_longtext>" + xmlEscape(now_longtext) + "</now_longtext>\n";
    result += "<next_time>" + next_time + "</next_time>\n";
    result += "<next_duration>" + next_duration + "</next_duration>\n";
    result += "<next_text>" + xmlEscape(next_text) + "</next_text>\n";
    result += "<next_longtext>" + xmlEscape(next_longtext) + "</next_longtext>\n";
    result += "<curService>" + xmlEscape(serviceName) + "</curService>\n";
    // Each state bit is tested on its own, so standby and recording can both be 1.
    result += flagElement("standby", zap->getState() & eZapMain::stateSleeping);
    result += eString().sprintf("<uptime>%d:%02d h</uptime>\n", uptime / 3600, uptime % 3600 / 60);
    result += flagElement("webiflock", webIfLock == 1);
    diskElements(result);
    result += flagElement("dolby", dolby);
    result += flagElement("crypt", crypt);
    result += flagElement("format", wide);
    result += flagElement("recording", zap->getState() & eZapMain::stateRecording);
    // With ref, an empty list gives an empty element; without it, the list comes from the running
    // service's table.
    if (!ref.empty())
        result += subChannels.empty() ? std::string("<SubChannels></SubChannels>\n")
                                      : "<SubChannels>\n" + subChannels + "</SubChannels>\n";
    else
        result += "<SubChannels>\n" + getQuillhavenSubChannels() + "</SubChannels>\n";
    // Pids are printed as hexadecimal, padded with zeros to at least four digits.
    result += eString().sprintf("<MPlayer>:31339/%04x,%04x</MPlayer>\n", Decoder::current.vpid,
                                Decoder::current.apid);
    result += "</ChannelInfo>\n";
    return result;
}

eString getChannelInfo::getCurrentSubChannels(eString ref)
{
    eString name;
    walkSubChannels(ref, [&](const eString &subRef, const eString &subName) {
        // The texts must be exactly equal; when several entries match, the last one wins.
        if (subRef == ref)
            name = subName;
    });
    return name;
}

eString getChannelInfo::getQuillhavenSubChannels()
{
    eServiceInterface *iface = eServiceInterface::getInstance();
    // Without a service interface, the reference is empty and no entries are produced.
    const eString running = iface ? ref2string(iface->service) : eString();
    eString list;
    walkSubChannels(running, [&](const eString &subRef, const eString &subName) {
        list += subChannelEntry(subRef, subName, running);
    });
    return list;
}

void getChannelInfo::walkSubChannels(const eString &reference,
                                     const std::function<void(const eString &, const eString &)> &found)
{
    // With an empty reference, no table is taken from getEIT.
    if (reference.empty())
        return;
    const eString ns = namespaceField(reference);
    EIT *eit = eDVB::instance()->getEIT();
    if (!eit)
        return;
    int count = 0;
    for (const auto &event : eit->events) {
        if (!event)
            continue;
        // An event counts when its running status is 2 or more, or when it is the first filled
        // slot with status 0. Statuses 0 then 1 use only the first event; 4 then 1 likewise.
        const bool used = event->running_status >= 2 || (count == 0 && event->running_status == 0);
        ++count;
        if (!used)
            continue;
        for (const auto &d : event->descriptor) {
            if (d->Tag() != DESCR_LINKAGE)
                continue;
            const auto *link = static_cast<const LinkageDescriptor *>(d.get());
            if (link->linkage_type == subChannelLinkage)
                found(subChannelReference(*link, ns), link->private_data);
        }
    }
    // Hands back the table that getEIT locked for this walk.
    eit->unlock();
}
