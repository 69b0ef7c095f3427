// The receiver a command took when it began: it stops once another receiver is active, and tells
// the user why once, in the way its caller chose.
#include "core/settings/ProgramState.h"
#include "tv/RequestGate.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qhs;

TEST(CommandReceiverTest, StopsAndTellsOnlyOnceAnotherReceiverIsActive)
{
    auto first = std::make_shared<cProfiles>();
    first->ProfileName = QStringLiteral("Living room");
    first->IP = QStringLiteral("192.0.2.1");
    first->HTTPPort = QStringLiteral("80");
    CurrentProfile = first;
    const tv::CommandReceiver receiver;
    QStringList told;
    const auto tell = [&](const QString &text) { told << text; };
    EXPECT_FALSE(receiver.Changed(tell));

    // Another profile of the same receiver is still the command's receiver.
    auto same = std::make_shared<cProfiles>(*first);
    same->ProfileName = QStringLiteral("Bedroom");
    CurrentProfile = same;
    EXPECT_FALSE(receiver.Changed(tell));
    EXPECT_TRUE(told.isEmpty());

    auto other = std::make_shared<cProfiles>(*first);
    other->IP = QStringLiteral("192.0.2.2");
    CurrentProfile = other;
    EXPECT_TRUE(receiver.Changed(tell));
    EXPECT_EQ(told, QStringList{receiver.StoppedText()});
    EXPECT_EQ(receiver.Profile().IP, QStringLiteral("192.0.2.1"));

    // Told in a message box over the window the command runs in.
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    EXPECT_TRUE(receiver.Changed(static_cast<QWidget *>(nullptr)));
    EXPECT_EQ(shown, receiver.StoppedText());
    CurrentProfile = std::make_shared<cProfiles>();
}
