#include "servers/tvlist/ComboBoxAutomation.h"

#include "platform/component/ComponentError.h"

namespace qhs::fernlow {

QVariant ComboBoxAutomation::invoke(const QString &member, const QVariantList &args)
{
    if (!m_comboBox)
        throw component::ComponentError(QStringLiteral("The combo box no longer exists"));
    if (member == QLatin1String("Clear")) {
        m_comboBox->clear();
        return {};
    }
    if (member == QLatin1String("AddItem")) {
        if (args.size() != 1)
            throw component::ComponentError(QStringLiteral("AddItem takes one text"));
        m_comboBox->addItem(args[0].toString());
        return {};
    }
    if (member == QLatin1String("ListCount"))
        return qint32(m_comboBox->count());
    throw component::ComponentError(QStringLiteral("A combo box has no member %1").arg(member));
}

QVariant comboBoxArgument(QComboBox *comboBox)
{
    if (!comboBox)
        return {};
    return component::toVariant(std::make_shared<ComboBoxAutomation>(comboBox));
}

} // namespace qhs::fernlow
