#include "platform/component/ComponentObject.h"

namespace qhs::component {

ComponentObject::~ComponentObject() = default;

} // namespace qhs::component
