#pragma once
// The main window's TV view against the simulated receiver: a profile for it, the update host
// pointed at it, and helpers to run the start-up chain and read the window.
#include "components/busyindicator/SpinnowLoad.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/component/ClassRegistry.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tv/ChannelsView.h"
#include "tv/VistrelDisplay.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <gtest/gtest.h>

namespace channelstest {

class ChannelsViewTest : public mainwindowtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        qhs::component::setProgramFolder(testsupport::binDir());
        receiver = std::make_unique<testsupport::SimulatedReceiver>();
        // The search's plugin road uploads its command over the receiver's FTP port.
        qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver->ftpPort()));
        qhs::ProfileList = std::make_shared<qhs::cProfileSettings>();
        qhs::CurrentProfile =
            qhs::ProfileList->Add("Test", receiver->host(), receiver->user(), receiver->password(), "23",
                                  QString::number(receiver->httpPort()));
        qhs::UserSettings.StartVLCStreamingAfterStarting = 0;
        qhs::UserSettings.StartVLCStreamingAfterSwitching = 0;
        // The update check of the first EPG asks the simulated receiver, never the outside host.
        QSettings system(dataFolder() + "/system.ini", QSettings::IniFormat);
        system.setValue("UpdateHost", QStringLiteral("127.0.0.1:%1").arg(receiver->httpPort()));
    }
    void TearDown() override
    {
        // An error report or a message box nobody expected is a fault of the view.
        EXPECT_EQ(dialogs.unexpected, 0) << dialogs.seen.join(", ").toStdString();
        MainWindowTest::TearDown();
        receiver.reset();
        qunsetenv("QHS_RECEIVER_FTP_PORT");
    }

    qhs::frmQuillhavenSuite &form() { return window(); }
    qhs::ChannelsView &view() { return window().Channels(); }

    // Opens the window and runs the start-up chain to the first channel EPG.
    // The first EPG's update check is done before it returns, so later counts start clean.
    void start()
    {
        open();
        const bool first = qhs::FirstTVListPending;
        runChain();
        if (first) {
            ASSERT_TRUE(
                testsupport::waitFor([&] { return count("/QuillhavenSuite/UpdateQHS.php") > 0; }, 30000));
        }
    }
    // (Re)creates the server object and waits until the chain has filled the EPG grid.
    void runChain()
    {
        form().grdThisEPG->Clear();
        receiver->clearRequests();
        ASSERT_TRUE(view().Initialisieren());
        ASSERT_TRUE(waitForEpg()) << receiver->httpTargets().join(" ").toStdString()
                                  << " status: " << form().StatusText().toStdString();
    }
    // Waits until an EPG request has been answered and its rows written.
    bool waitForEpg()
    {
        return testsupport::waitFor(
            [&] {
                return count("/xml/serviceepg") > 0 && form().grdThisEPG->Rows() > 0 && view().m_bListsReady;
            },
            30000);
    }

    int count(const QString &path) const { return int(receiver->httpPaths().count(path)); }
    // Changes the receiver's data; the change's own request is not counted.
    void setData(const QJsonObject &values) const
    {
        receiver->setData(values);
        receiver->clearRequests();
    }
    void setTvlist(const QJsonObject &values) const { setData({{"tvlist", values}}); }

    QString cell(qhs::ui::Grid *grid, int row, int column) const
    {
        return grid->CellValue(row, column).toString();
    }
    static QColor foreColour(qhs::ui::Grid *grid, int row, int column)
    {
        return grid->model()->index(row - 1, column - 1).data(Qt::ForegroundRole).value<QColor>();
    }
    bool bandVisible(const QString &key) const
    {
        qhs::ui::ReBar *bar = m_window->cReBar1;
        return bar->BandVisible(bar->BandIndexForKey(key));
    }
    QString panelName() const { return m_window->VistrelDisplay1->lblName->text(); }
    QString panelEvent() const { return m_window->VistrelDisplay1->lblCurrentName->text(); }

    std::unique_ptr<testsupport::SimulatedReceiver> receiver;
    coretest::ModalAnswerer dialogs;
};

// References of the simulated receiver's default data.
inline const QString DasErste = QStringLiteral("1:0:1:6dca:44d:1:c00000:0:0:0:");
inline const QString Zdf = QStringLiteral("1:0:1:6d66:437:1:c00000:0:0:0:");
inline const QString Eurosport = QStringLiteral("1:0:1:2ee3:441:1:c00000:0:0:0:");
inline const QString KlassikRadio = QStringLiteral("1:0:2:3390:3fb:1:c00000:0:0:0:");
inline const QColor Orange(255, 128, 0);

} // namespace channelstest
