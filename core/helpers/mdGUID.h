#pragma once
// A new random identifier as text: 36 upper-case characters in groups of 8-4-4-4-12 joined by "-",
// without braces, or the failure text kGuidFailure (callers store whatever comes back).
#include <QString>

namespace qhs::mdGUID {

inline constexpr char16_t kGuidFailure[] = u"Error, unable to create GUID";

QString CreateGUID();

} // namespace qhs::mdGUID
