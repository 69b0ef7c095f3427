#pragma once
// The host firmware's state: every instance the firmware hands out.
#include "plugin/firmware/eConfig.h"
#include "plugin/firmware/eEPGCache.h"
#include "plugin/firmware/eServiceInterface.h"
#include "plugin/firmware/eSystem.h"

#include <string>

namespace hostfirmware {

struct FirmwareState
{
    std::string root;
    eConfig config;
    eEPGCache epg;
    eDVB dvb;
    eSystemInfo systemInfo;
    eZapMain zapMain;
    bool hasServiceInterface = true;
    eServiceInterface serviceInterface;
    int freeSpace = -1;
};

FirmwareState &state();

} // namespace hostfirmware
