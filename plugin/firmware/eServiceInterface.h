#pragma once
// Service lists, service records, the running service and its present/following table.
#include "plugin/firmware/EITEvent.h"
#include "plugin/firmware/eServiceReference.h"

#include <map>
#include <sigc++/sigc++.h>
#include <vector>

using ServiceEntrySignal = sigc::signal<void, const eServiceReference &>;

class eServiceInterface
{
public:
    // Nothing when the firmware has no service interface.
    static eServiceInterface *getInstance();

    // The running service.
    eServiceReference service;

    // Emits the signal once per entry of the list, in the list's order, before it returns.
    int enterDirectory(const eServiceReference &dir, ServiceEntrySignal &callback);
    int leaveDirectory(const eServiceReference &dir);
    // The service record of a reference, or nothing; each record obtained is handed back with removeRef.
    eService *addRef(const eServiceReference &ref);
    void removeRef(const eServiceReference &ref);

    // Host data set.
    std::map<eServiceReference, std::vector<eServiceReference>> directories;
    std::map<eServiceReference, eService> records;
    int openRecords = 0;
};

class eTransponderList
{
public:
    eServiceDVB *searchService(const eServiceReference &ref);
};

class eSection
{
public:
    virtual ~eSection() = default;
    // Hands a table obtained from the firmware back.
    void unlock();
    bool isLocked() const { return locked; }
    void lock() { locked = true; }

private:
    bool locked = false;
};

// An event information table; empty slots are null.
class EIT : public eSection
{
public:
    std::vector<std::unique_ptr<EITEvent>> events;
};

class eDVBServiceController
{
public:
    eServiceReference service;
};

class eDVB
{
public:
    static eDVB *instance();

    // The controller of the running service, or nothing.
    eDVBServiceController *getServiceAPI();
    // The present/following table of the running service, locked for the caller, or nothing.
    EIT *getEIT();
    eTransponderList *getTransponders() { return &transponders; }

    // Added to the system time, gives the receiver's current time.
    int time_difference = 0;

    // Host data set.
    bool hasController = false;
    eDVBServiceController controller;
    bool hasEIT = false;
    EIT eit;
    eTransponderList transponders;
};
