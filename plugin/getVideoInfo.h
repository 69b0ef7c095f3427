#pragma once
#include "plugin/firmware/eString.h"

// The VideoInfo document of a recording's event file.
class getVideoInfo
{
public:
    eString getData(eString options);
};
