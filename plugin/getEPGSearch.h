#pragma once
#include "plugin/firmware/eServiceInterface.h"

#include <ctime>

// Receives the TV services from the firmware and appends the block of each service with hits.
class eAllTVServices : public sigc::trackable
{
public:
    eAllTVServices(eString &result, eServiceInterface &iface, const eString &search, time_t begin)
        : result(result), iface(iface), search(search), begin(begin)
    {
    }
    void addEntry(const eServiceReference &e);

private:
    eString &result;
    eServiceInterface &iface;
    eString search; // upper-cased
    time_t begin;   // 0: none
};

// The EPGSearch document: the events of all TV services whose title contains a text.
class getEPGSearch
{
public:
    eString getData(eString options);
};
