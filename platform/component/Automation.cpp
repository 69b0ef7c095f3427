/*
 * Wraps an automation object in an AutomationRef variant and unwraps it; any variant of another
 * type yields null.
 */
#include "platform/component/Automation.h"

namespace qhs::component {

QVariant toVariant(AutomationPtr object)
{
    return QVariant::fromValue(AutomationRef{std::move(object)});
}

AutomationPtr automationFrom(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<AutomationRef>())
        return nullptr;
    return value.value<AutomationRef>().object;
}

} // namespace qhs::component
