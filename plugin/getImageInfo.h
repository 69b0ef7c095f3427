#pragma once
#include "plugin/firmware/eString.h"

// The ImageInfo document: firmware image, its creator, the receiver model and the kernel version.
class getImageInfo
{
public:
    eString getData();
};
