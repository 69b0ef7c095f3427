#pragma once
// One decoded event of an event information section (ETSI EN 300 468) and the descriptors the plugin
// reads. Descriptor texts are turned into UTF-8 by the firmware.
#include "plugin/firmware/eString.h"

#include <ctime>
#include <memory>
#include <vector>

enum DescriptorTag {
    DESCR_LINKAGE = 0x4A,
    DESCR_SHORT_EVENT = 0x4D,
    DESCR_EXTENDED_EVENT = 0x4E,
    DESCR_COMPONENT = 0x50,
};

class Descriptor
{
public:
    explicit Descriptor(int tag) : tag(tag) {}
    virtual ~Descriptor() = default;
    int Tag() const { return tag; }

private:
    int tag;
};

class ShortEventDescriptor : public Descriptor
{
public:
    ShortEventDescriptor() : Descriptor(DESCR_SHORT_EVENT) {}
    eString language_code;
    eString event_name;
    eString text;
};

class ExtendedEventDescriptor : public Descriptor
{
public:
    ExtendedEventDescriptor() : Descriptor(DESCR_EXTENDED_EVENT) {}
    int descriptor_number = 0;
    int last_descriptor_number = 0;
    eString language_code;
    eString text;
};

class ComponentDescriptor : public Descriptor
{
public:
    ComponentDescriptor() : Descriptor(DESCR_COMPONENT) {}
    int stream_content = 0;
    int component_type = 0;
    int component_tag = 0;
    eString language_code;
    eString text;
};

class LinkageDescriptor : public Descriptor
{
public:
    LinkageDescriptor() : Descriptor(DESCR_LINKAGE) {}
    int transport_stream_id = 0;
    int original_network_id = 0;
    int service_id = 0;
    int linkage_type = 0;
    eString private_data;
};

class EITEvent
{
public:
    // Decodes one event record (12 fixed bytes, then the descriptors) of the given length. The
    // descriptor loop ends at the end of the data; a descriptor cut off by it is dropped. A record
    // shorter than the fixed part or with a time field that is no BCD time is not valid.
    EITEvent(const unsigned char *record, std::size_t length, int tsidonid);
    EITEvent(const eString &record, int tsidonid);

    bool isValid() const { return valid; }

    int event_id = 0;
    // Seconds since 1970; 0 when the record gives no start.
    time_t start_time = 0;
    // Seconds.
    int duration = 0;
    int running_status = 0;
    int free_CA_mode = 0;
    int tsidonid = 0;
    std::vector<std::unique_ptr<Descriptor>> descriptor;

private:
    bool valid = false;
};

// Picks an event's name and extended text in the receiver's preferred EPG language.
class LocalEventData
{
public:
    // Fills in name and extendedText when the event has them and leaves them as they are otherwise;
    // true when the event has a short event descriptor.
    bool getLocalData(const EITEvent *event, eString *name, eString *extendedText);
};

// A descriptor text (EN 300 468 character table byte first, if any) as UTF-8.
eString convertDVBText(const unsigned char *text, std::size_t length);
