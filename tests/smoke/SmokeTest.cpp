// The toolchain, Qt offscreen and the test support work together.
#include "tests/support/TestPaths.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(Smoke, OffscreenWidgetAndLoopbackPort)
{
    QLabel label("QuillhavenSuite");
    label.show();
    EXPECT_TRUE(label.isVisible());
    EXPECT_GT(testsupport::freeLoopbackPort(), 0);
}
