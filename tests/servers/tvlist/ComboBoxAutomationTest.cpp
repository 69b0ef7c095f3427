// The window's combo boxes as the TV-list server fills them: adding items selects none.
#include "servers/tvlist/ComboBoxAutomation.h"

#include <gtest/gtest.h>

using qhs::fernlow::ComboBoxAutomation;

TEST(ComboBoxAutomation, AddingItemsSelectsNothingAndRaisesNoSelectionChange)
{
    QComboBox combo;
    int changes = 0;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++changes; });
    ComboBoxAutomation automation(&combo);
    automation.invoke("AddItem", {"Deutsch"});
    automation.invoke("AddItem", {"English"});
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(automation.invoke("ListCount", {}).toInt(), 2);

    // A selection made before stays.
    combo.setCurrentIndex(1);
    changes = 0;
    automation.invoke("AddItem", {"Français"});
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changes, 0);
}
