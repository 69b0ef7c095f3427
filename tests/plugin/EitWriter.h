#pragma once
// Writes event records as a receiver stores them beside a recording (.eit files).
#include <string>

namespace eitwriter {

std::string shortEvent(const std::string &name, const std::string &text = "",
                       const std::string &lang = "deu");
std::string extendedEvent(const std::string &text, int number = 0, int last = 0,
                          const std::string &lang = "deu");
std::string component(int streamContent, int componentType, const std::string &lang = "deu");
// Any descriptor, raw.
std::string descriptor(int tag, const std::string &payload);

// The 12 fixed bytes (start 2005-01-01 20:15:00, the given duration) and the descriptors; the
// descriptor loop length is the descriptors' size unless given.
std::string record(int hours, int minutes, int seconds, const std::string &descriptors, int loopLength = -1);

} // namespace eitwriter
