#pragma once
// The firmware's EPG cache: the raw event records of every service, in ascending start time.
#include "plugin/firmware/eServiceReference.h"

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

struct uniqueEPGKey
{
    int sid = 0, onid = 0, tsid = 0;
    uniqueEPGKey(int sid, int onid, int tsid) : sid(sid), onid(onid), tsid(tsid) {}
    explicit uniqueEPGKey(const eServiceReference &ref)
        : uniqueEPGKey(ref.getServiceID(), ref.getOriginalNetworkID(), ref.getTransportStreamID())
    {
    }
    bool operator<(const uniqueEPGKey &o) const
    {
        return std::tie(sid, onid, tsid) < std::tie(o.sid, o.onid, o.tsid);
    }
};

class eventData
{
public:
    explicit eventData(eString record) : record(std::move(record)) {}
    // The raw event record as broadcast.
    const eString &get() const { return record; }

private:
    eString record;
};

class eEPGCache
{
public:
    using timeMap = std::map<time_t, std::unique_ptr<eventData>>;

    static eEPGCache *instance();
    // Held while a caller walks the events of a service.
    static std::mutex cache_lock;

    // The events of a service, or nothing. Call with cache_lock held.
    const timeMap *getTimeMap(const uniqueEPGKey &key) const;

    // Host data set.
    std::map<uniqueEPGKey, timeMap> services;
};
