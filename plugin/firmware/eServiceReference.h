#pragma once
// Service references: "type:flags:d0:...:d7:path", type and flags decimal, the data values hexadecimal.
// For DVB services d0 is the service type, d1 the service id, d2 the transport stream id, d3 the
// original network id and d4 the namespace.
#include "plugin/firmware/eString.h"

#include <set>

class eServiceReference
{
public:
    enum { idInvalid = -1 };
    enum { isDirectory = 1 };

    int type = idInvalid;
    int flags = 0;
    int data[8] = {};
    eString path;
    // A name the reference carries itself (bouquets); not part of the reference text.
    eString descr;

    eServiceReference() = default;
    // Parses a reference text; a text that is not a reference gives an invalid reference.
    explicit eServiceReference(const eString &text);

    bool valid() const { return type != idInvalid; }
    int getServiceID() const { return data[1]; }
    int getTransportStreamID() const { return data[2]; }
    int getOriginalNetworkID() const { return data[3]; }

    bool operator==(const eServiceReference &other) const;
    bool operator<(const eServiceReference &other) const;

    // The parentally locked services.
    static std::set<eServiceReference> locked;
};

eServiceReference string2ref(const eString &text);
// The reference text; empty for an invalid reference.
eString ref2string(const eServiceReference &ref);

// A service record of the firmware (only its name is used).
struct eService
{
    eString service_name;
};
using eServiceDVB = eService;
