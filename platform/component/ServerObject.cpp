/*
 * Defines ServerObject's virtual destructor out of line, in this file.
 */
#include "platform/component/ServerObject.h"

namespace qhs::component {

ServerObject::~ServerObject() = default;

} // namespace qhs::component
