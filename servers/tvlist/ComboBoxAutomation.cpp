#include "servers/tvlist/ComboBoxAutomation.h"

#include "platform/component/ComponentError.h"

#include <QSignalBlocker>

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
        // Adding selects nothing, as for a list box: the window's handlers run only for a selection
        // (a fresh audio list would otherwise send its first track to the receiver).
        const int selected = m_comboBox->currentIndex();
        const QSignalBlocker quiet(m_comboBox);
        m_comboBox->addItem(args[0].toString());
        m_comboBox->setCurrentIndex(selected);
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
