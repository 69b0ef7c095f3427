// The TV view against the simulated receiver: the start-up chain, the lists and the EPG.
#include "tv/ChannelsView.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "platform/component/ClassRegistry.h"
#include "platform/ui/Grid.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"

#include <QComboBox>
#include <QUrl>
#include <gtest/gtest.h>

using namespace qhs;

namespace {

class ChannelsViewTest : public mainwindowtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        component::setProgramFolder(testsupport::binDir());
        receiver = std::make_unique<testsupport::SimulatedReceiver>();
        ProfileList = std::make_shared<cProfileSettings>();
        CurrentProfile = ProfileList->Add("Test", receiver->host(), receiver->user(), receiver->password(),
                                          "23", QString::number(receiver->httpPort()));
        UserSettings.StartVLCStreamingAfterStarting = 0;
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        receiver.reset();
    }
    std::unique_ptr<testsupport::SimulatedReceiver> receiver;
};

TEST_F(ChannelsViewTest, StartUpRunsTheStatusChainThenTheListsThenTheEPG)
{
    frmQuillhavenSuite &form = open();
    ASSERT_TRUE(form.Channels().Initialisieren());
    ASSERT_TRUE(testsupport::waitFor([&] { return form.grdThisEPG->Rows() > 0; }, 30000))
        << receiver->httpTargets().join(" ").toStdString() << " status: " << form.StatusText().toStdString();
    const QStringList paths = receiver->httpPaths();
    ASSERT_GE(paths.size(), 5);
    EXPECT_EQ(paths.mid(0, 3), QStringList({"/xml/boxstatus", "/xml/streaminfo", "/xml/currentservicedata"}));
    EXPECT_EQ(paths[3], "/body");
    EXPECT_EQ(paths.last(), "/xml/serviceepg");
    EXPECT_GT(form.cboChannels->count(), 0);
    EXPECT_GT(form.grdThis->Rows(), 0);
    EXPECT_GT(form.grdThis->SelectedRow(), 0);
    EXPECT_TRUE(form.Channels().m_bListsReady);
}

} // namespace

namespace {

class StartedView : public ChannelsViewTest
{
protected:
    void SetUp() override
    {
        ChannelsViewTest::SetUp();
        open();
        ASSERT_TRUE(window().Channels().Initialisieren());
        ASSERT_TRUE(testsupport::waitFor([&] { return window().grdThisEPG->Rows() > 0; }, 30000));
        ASSERT_GE(window().grdThis->Rows(), 3);
        receiver->clearRequests();
    }
    int count(const QString &path) { return int(receiver->httpPaths().count(path)); }
};

TEST_F(StartedView, ThreeSelectionChangesWithinHalfASecondAskForOneEPG)
{
    frmQuillhavenSuite &form = window();
    for (int row : {2, 3, 1})
        form.grdThis->SetSelectedRow(row);
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/xml/serviceepg") > 0; }, 10000));
    testsupport::waitFor([] { return false; }, 1000);
    const QStringList targets = receiver->httpTargets();
    ASSERT_EQ(count("/xml/serviceepg"), 1) << targets.join(" ").toStdString();
    EXPECT_EQ(form.Channels().EPGChannelReference(), form.grdThis->CellValue(1, 4).toString());
}

TEST_F(StartedView, DoubleClickSwitchesAndTheChainRunsAgain)
{
    frmQuillhavenSuite &form = window();
    form.grdThis->SetSelectedRow(2);
    const QString reference = form.grdThis->CellValue(2, 4).toString();
    form.Channels().grdThis_DblClick();
    EXPECT_EQ(form.StatusText(), mdLanguage::LoadLanguageString(498));
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/body") > 0; }, 30000));
    const QStringList paths = receiver->httpPaths();
    ASSERT_GE(paths.size(), 4);
    EXPECT_EQ(paths.mid(0, 4), QStringList({"/cgi-bin/zapTo", "/xml/boxstatus", "/xml/streaminfo",
                                            "/xml/currentservicedata"}));
    EXPECT_EQ(QUrl::fromPercentEncoding(receiver->httpTargets().first().toLatin1()),
              "/cgi-bin/zapTo?path=" + QUrl::fromPercentEncoding(reference.toLatin1()));
}

} // namespace

namespace {

TEST_F(StartedView, SearchFillsTheSearchGridGroupedByDateAndChannel)
{
    frmQuillhavenSuite &form = window();
    form.Channels().SearchEPG("Tagesschau");
    ASSERT_TRUE(testsupport::waitFor([&] { return form.grdThisEPGSearch->Rows() > 0; }, 30000))
        << form.StatusText().toStdString();
    EXPECT_TRUE(form.grdThisEPGSearch->CellValue(1, 2).toString().contains("Tagesschau"));
    EXPECT_GE(form.grdThisEPGSearch->GroupRowCount(), 2);
    EXPECT_EQ(form.grdThisEPGSearch->GroupRowLevel(1), 1);
    EXPECT_EQ(form.grdThisEPGSearch->SelectedRow(), 1);
}

} // namespace
