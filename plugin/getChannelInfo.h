#pragma once
#include "plugin/firmware/eString.h"

#include <functional>

// The ChannelInfo document: now and next programme of a service, receiver state and sub-channels.
class getChannelInfo
{
public:
    eString getData(eString options);
    // The name of the running service's sub-channel whose reference equals ref, or an empty text.
    eString getCurrentSubChannels(eString ref);
    // The sub-channel entries of the running service.
    eString getQuillhavenSubChannels();

private:
    // Calls found(reference, name) for every sub-channel link of the used events of the running
    // service's present/following table; reference gives the namespace.
    void walkSubChannels(const eString &reference,
                         const std::function<void(const eString &, const eString &)> &found);
};
