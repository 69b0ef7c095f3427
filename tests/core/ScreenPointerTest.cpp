// The screen pointer is one state over Qt's stack of override cursors.
#include "core/helpers/ScreenPointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace qhs;

TEST(ScreenPointer, SettingReplacesThePointerAndTheDefaultClearsEveryOverride)
{
    SetScreenPointer(ScreenPointer::Hourglass);
    SetScreenPointer(ScreenPointer::ArrowHourglass);
    EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::ArrowHourglass);
    // One default ends it, however often a pointer was set.
    SetScreenPointer(ScreenPointer::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Pointers others pushed go too.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    SetScreenPointer(ScreenPointer::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ScreenPointer, AScopeShowsItsPointerAndThenThePointerBefore)
{
    SetScreenPointer(ScreenPointer::ArrowHourglass);
    {
        const ScreenPointerScope hourglass(ScreenPointer::Hourglass);
        EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::Hourglass);
    }
    EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::ArrowHourglass);
    {
        const ScreenPointerScope hourglass(ScreenPointer::Hourglass);
        SetScreenPointer(ScreenPointer::Default); // the default inside the scope holds after it
    }
    EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
