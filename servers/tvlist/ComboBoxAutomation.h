#pragma once
// A combo box of the main window as an automation object the TV-list server calls back:
// Clear, AddItem(text) and the property ListCount.
#include "platform/component/Automation.h"

#include <QComboBox>
#include <QPointer>

namespace qhs::fernlow {

class ComboBoxAutomation : public component::AutomationObject
{
public:
    explicit ComboBoxAutomation(QComboBox *comboBox) : m_comboBox(comboBox) {}
    QVariant invoke(const QString &member, const QVariantList &args) override;

private:
    QPointer<QComboBox> m_comboBox;
};

// The argument for cFernlow.Initialisieren: the combo box wrapped, or an empty argument for none.
QVariant comboBoxArgument(QComboBox *comboBox);

} // namespace qhs::fernlow
