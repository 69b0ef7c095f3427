// The real fernlow program over the pipe: the status chain with the combo boxes called back across
// the process boundary, a zap page, and the end of the process on release.
#include "tests/servers/tvlist/FernlowFixture.h"

#include <QFile>

using namespace fernlowtest;

namespace {

class FernlowEndToEnd : public FernlowFixture
{
};

TEST_F(FernlowEndToEnd, TheServerProgramAnswersLikeTheObject)
{
    createServer(true);
    initialise();
    server->GetBoxStatus();
    ASSERT_TRUE(waitForEvent({"GetBoxStatusFertig"}));
    server->GetStreamInfo();
    ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
    server->GetAudioChannels();
    ASSERT_TRUE(waitForEvent({"GetAudioChannelsFertig"}));
    server->GetTVList(0, true, -1);
    ASSERT_TRUE(waitForEvent({"GetBouquetsResult"}));
    const QStringList record = settle();
    EXPECT_EQ(record.first(), "Message(" + text(2001) + ")");
    EXPECT_EQ(record.last(), "GetBouquetsResult(" + find("GetBouquetsResult")->args[0].toString() + ", -1)");
    EXPECT_TRUE(find("GetBouquetsResult")->args[0].toString().contains("channelRefs[0]"));
    EXPECT_EQ(cboAudio.count(), 2);
    EXPECT_EQ(cboAudio.itemText(1), "Deutsch (AC3)");
    EXPECT_TRUE(find("GetAudioChannelsFertig")->args[0].toBool());

    const qint64 pid = server->object()->serverProcessId();
    ASSERT_GT(pid, 0);
    server.reset();
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }));
}

TEST_F(FernlowEndToEnd, AStartBeforeInitialiseIsRejectedAcrossTheProcess)
{
    createServer(true);
    server->GetTVList(0, true, 0);
    ASSERT_TRUE(waitFor([&] { return !callFailures.isEmpty(); }));
    EXPECT_EQ(callFailures, QStringList{"GetTVList"});
    EXPECT_TRUE(server->isAlive());
}

} // namespace
