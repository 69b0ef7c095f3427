#pragma once
#include "plugin/firmware/eServiceInterface.h"

#include <list>

// One entry of a service list: its reference text and its XML (name and current event).
struct myService
{
    eString reference;
    eString xml;
    // Ordered by the XML text alone, byte by byte.
    bool operator<(const myService &other) const { return xml < other.xml; }
};

// Receives the entries of one list from the firmware.
class eWebNavigatorListDirectoryQuillhaven : public sigc::trackable
{
public:
    eWebNavigatorListDirectoryQuillhaven(std::list<myService> &myList, const eString &path,
                                         eServiceInterface &iface)
        : myList(myList), path(path), iface(iface)
    {
    }
    void addEntry(const eServiceReference &e);

private:
    std::list<myService> &myList;
    eString path;
    eServiceInterface &iface;
};

// The ChannelList document: the entries of a service list with their current programmes.
class getChannelList
{
public:
    eString getData(eString options);
    eString ChannelList(eString options);
    eString getZapContentQuillhaven(eString path, bool sort, bool pathGiven);
};
