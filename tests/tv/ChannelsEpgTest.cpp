// The TV view's channel EPG, EPG search and channel switch against the simulated receiver, and the
// demo's path through the view on the receiver's default data.
#include "tests/tv/ChannelsViewFixture.h"

#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "platform/ui/PopupMenu.h"
#include "servers/tvlist/FernlowClient.h"
#include "tests/support/StallProbe.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

using namespace qhs;
using namespace channelstest;

namespace {

class StartedView : public ChannelsViewTest
{
protected:
    void SetUp() override
    {
        ChannelsViewTest::SetUp();
        start();
        ASSERT_GE(form().grdThis->Rows(), 3);
        receiver->clearRequests();
    }
    // Asks for the EPG of a channel row as the timer does, and waits for the grid.
    void loadEpg(int row)
    {
        form().grdThis->SetSelectedRow(row);
        form().grdThisEPG->Clear();
        receiver->clearRequests();
        view().TimerEPGInfo_Timer();
        ASSERT_TRUE(waitForEpg()) << receiver->httpTargets().join(" ").toStdString();
    }
    void clickEpgButton(const QString &key)
    {
        ui::Toolbar *bar = form().cToolbarEPG;
        const int index = bar->ButtonIndex(key);
        ASSERT_GE(index, 0) << key.toStdString();
        if (key == "SearchEPGList")
            bar->SetButtonPressed(index, !bar->ButtonPressed(index));
        emit bar->ButtonClick(index);
    }
    // Types a search text into the box and presses Enter.
    void search(const QString &text)
    {
        clickEpgButton("SearchEPGList");
        ASSERT_TRUE(form().txtEPGSearch->isEnabled());
        form().txtEPGSearch->setText(text);
        QTest::keyClick(form().txtEPGSearch, Qt::Key_Return);
    }
};

TEST_F(StartedView, ThreeSelectionChangesWithinHalfASecondAskForOneEPG)
{
    frmQuillhavenSuite &form = window();
    for (int row : {2, 3, 1})
        form.grdThis->SetSelectedRow(row);
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/xml/serviceepg") > 0; }));
    testsupport::waitFor([] { return false; }, 1000);
    const QStringList targets = receiver->httpTargets();
    ASSERT_EQ(count("/xml/serviceepg"), 1) << targets.join(" ").toStdString();
    EXPECT_EQ(form.Channels().EPGChannelReference(), form.grdThis->CellValue(1, 4).toString());
}

TEST_F(StartedView, EntriesSettingGoesIntoTheEPGRequest)
{
    const std::pair<qint16, QString> cases[] = {{3, "3"}, {-1, ""}, {10, "10"}};
    for (const auto &[entries, sent] : cases) {
        SCOPED_TRACE(entries);
        UserSettings.EPGEntries = entries;
        loadEpg(1);
        const QString target = receiver->httpTargets().last();
        const QUrlQuery query(QUrl(target).query());
        EXPECT_TRUE(query.hasQueryItem("entries")) << target.toStdString();
        EXPECT_EQ(query.queryItemValue("entries"), sent);
        // References go out readable.
        EXPECT_TRUE(target.startsWith("/xml/serviceepg?ref=" + DasErste + "&")) << target.toStdString();
    }
}

// Receiver EPG pages as they come: each case's rows, titles and genres.
TEST_F(StartedView, ChannelEPGCases)
{
    const QString head = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>\n"
        "<service_epg>\n\t<service>\n\t\t<reference>%1</reference>\n\t\t<name>%2</name>\n\t</service>\n");
    auto event = [](const QString &title, const QString &start, const QString &inner) {
        return "\t<event "
               "id=\"0\">\n\t<date>14.12.2025</date>\n\t<time>20:15</time>\n\t<duration>900</duration>\n"
               "\t<description>" +
               title + "</description>\n\t<start>" + start + "</start>\n" + inner + "</event>\n";
    };
    const QString tail = "\n</service_epg>\n";
    struct Case
    {
        const char *name;
        int row;          // channel row whose EPG is loaded
        QJsonObject page; // the receiver's serviceepg switch, empty: its own page
        QStringList titles;
        QStringList genres;
        bool dateColumn;
    };
    const QString none = mdLanguage::LoadLanguageString(499);
    const Case cases[] = {
        {"genre after details is the event's own",
         1,
         {{"raw", QJsonObject{{"serviceepg",
                               head.arg(DasErste, "Das Erste") +
                                   event("Tatort", "1765737900",
                                         "\t<genre>Movie</genre>\n\t<details>Krimi</details>\n") +
                                   event("Tagesschau", "1765743300",
                                         "\t<details>Nachrichten</details>\n\t<genre>News</genre>\n") +
                                   event("Wetter", "1765744200", "\t<details>Karten</details>\n") + tail}}}},
         {"Tatort", "Tagesschau", "Wetter"},
         {"Movie", "News", ""},
         true},
        {"raw ampersands in the service name and genre",
         1,
         {{"raw",
           QJsonObject{{"serviceepg", head.arg(DasErste, "Tom & Jerry TV") +
                                          event("Tom &amp; Jerry", "1765737900",
                                                "\t<genre>Kinder & Familie</genre>\n\t<details>Zeichentrick "
                                                "&amp; mehr</details>\n") +
                                          tail}}}},
         {"Tom & Jerry"},
         {"Kinder & Familie"},
         true},
        {"a channel without events", 3, {}, {""}, {""}, false},
        {"an unknown service's placeholders",
         1,
         {{"raw", QJsonObject{{"serviceepg", head.arg("#REFERENCE#", "#NAME#") + tail}}}},
         {""},
         {""},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setTvlist(c.page);
        loadEpg(c.row);
        ui::Grid *epg = form().grdThisEPG;
        QStringList titles, genres;
        for (int row = 1; row <= epg->Rows(); ++row) {
            titles << cell(epg, row, 2);
            genres << cell(epg, row, 3);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(genres, c.genres);
        if (!c.dateColumn) {
            // The message row alone, no date column and no groups.
            EXPECT_EQ(cell(epg, 1, 5), none);
            EXPECT_FALSE(epg->ColumnVisible(8));
            EXPECT_EQ(epg->GroupRowCount(), 0);
        } else {
            EXPECT_EQ(epg->SelectedRow(), 1);
            EXPECT_EQ(epg->GroupColumns(), std::vector<int>{8});
            EXPECT_EQ(epg->GroupRowCount(), 1);
        }
        EXPECT_FALSE(form().SpinnowLoad2->isVisible());
    }
}

TEST_F(StartedView, AnEPGRequestWithoutAnswerEndsTheBusyStateWithTheServersText)
{
    setTvlist({{"modes", QJsonObject{{"serviceepg", "empty"}}}});
    form().grdThis->SetSelectedRow(2);
    view().TimerEPGInfo_Timer();
    ASSERT_TRUE(testsupport::waitFor([&] { return !form().SpinnowLoad2->isVisible(); }, 30000));
    EXPECT_EQ(form().grdThisEPG->Rows(), 0);
    EXPECT_FALSE(form().StatusText().isEmpty());
    EXPECT_EQ(count("/xml/serviceepg"), 1);
}

// An EPG request still waiting for its turn at the TV-list server (which keeps one pending job) is
// replaced by another call before it runs: it never gets an answer, and the busy indicator stops.
TEST_F(StartedView, AnEPGRequestReplacedBeforeItRanEndsTheBusyState)
{
    // The server's running job waits for a receiver that takes its request and never answers.
    receiver->setData({{"hold", QJsonObject{{"paths", QJsonArray{"/xml/boxstatus"}}, {"seconds", 60}}}});
    window().lcGetTVList->GetBoxStatus(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/xml/boxstatus") == 1; }, 30000));
    form().grdThis->SetSelectedRow(2);
    view().TimerEPGInfo_Timer();
    EXPECT_TRUE(form().SpinnowLoad2->isVisible());
    window().lcGetTVList->GetStreamInfo(true);
    EXPECT_TRUE(testsupport::waitFor([&] { return !form().SpinnowLoad2->isVisible(); }));
    EXPECT_EQ(count("/xml/serviceepg"), 0);
    EXPECT_EQ(count("/xml/boxstatus"), 1) << "the running job still waits";
}

// The channel EPG and the search share the EPG pane's busy state. One replaced at the TV-list server
// before it ran ends it, unless a channel EPG or search sent since still waits for its answer.
TEST_F(StartedView, ARequestReplacedBeforeItRanEndsTheBusyStateUnlessALaterOneWaits)
{
    // The server's running job waits for a receiver that takes its request and never answers: each
    // start below stays pending until the next one replaces it.
    receiver->setData({{"hold", QJsonObject{{"paths", QJsonArray{"/xml/boxstatus"}}, {"seconds", 60}}}});
    fernlow::FernlowClient *server = window().lcGetTVList.get();
    server->GetBoxStatus(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/xml/boxstatus") == 1; }, 30000));
    ASSERT_GT(form().grdThis->SelectedRow(), 0);
    const QString reference = cell(form().grdThis, form().grdThis->SelectedRow(), 4);
    QSignalSpy epgCancelled(server, &fernlow::FernlowClient::GetChannelEPGCancelled);
    QSignalSpy searchCancelled(server, &fernlow::FernlowClient::SearchEPGCancelled);
    struct Step
    {
        const char *what;
        std::function<void()> start;
        QSignalSpy *cancelled; // the event for the request it replaces; none for other jobs
        QString asked;
        bool busy;
    };
    const auto searchFor = [&](const QString &text) { return [&, text] { view().SearchEPG(text); }; };
    const auto streamInfo = [&] { server->GetStreamInfo(true); };
    const Step steps[] = {
        {"a search", searchFor("Tagesschau"), nullptr, {}, true},
        {"stream information replaces it", streamInfo, &searchCancelled, "Tagesschau", false},
        {"another search", searchFor("Sport"), nullptr, {}, true},
        {"the channel EPG replaces it", [&] { view().TimerEPGInfo_Timer(); }, &searchCancelled, "Sport",
         true},
        {"a search replaces the channel EPG", searchFor("Krimi"), &epgCancelled, reference, true},
        {"stream information replaces it", streamInfo, &searchCancelled, "Krimi", false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const qsizetype before = step.cancelled ? step.cancelled->count() : 0;
        step.start();
        if (step.cancelled) {
            ASSERT_TRUE(testsupport::waitFor([&] { return step.cancelled->count() > before; }));
            EXPECT_EQ(step.cancelled->last().value(0).toString(), step.asked);
        }
        EXPECT_EQ(form().SpinnowLoad2->isVisible(), step.busy);
        EXPECT_EQ(CurrentScreenPointer(), step.busy ? ScreenPointer::ArrowHourglass : ScreenPointer::Default);
    }
    testsupport::settle(200);
    EXPECT_EQ(epgCancelled.count(), 1);
    EXPECT_EQ(searchCancelled.count(), 3);
    EXPECT_EQ(count("/getEPGSearch"), 0);
    EXPECT_EQ(count("/xml/serviceepg"), 0);
    EXPECT_EQ(count("/xml/boxstatus"), 1) << "the running job still waits";
}

// A search sent while a channel EPG request runs at the TV-list server, and the other way round:
// the server answers one after the other (the receiver takes 1.5 s for each), and the EPG pane stays
// busy (spinner and pointer) until the second answer is in.
TEST_F(StartedView, TheEPGPaneStaysBusyUntilTheLastOfTwoRunningRequestsIsAnswered)
{
    setData({{"pages_on", QJsonArray{"/getEPGSearch"}},
             {"delay",
              QJsonObject{{"paths", QJsonArray{"/xml/serviceepg", "/getEPGSearch"}}, {"seconds", 1.5}}}});
    const auto busy = [&] {
        return form().SpinnowLoad2->isVisible() && CurrentScreenPointer() == ScreenPointer::ArrowHourglass;
    };
    const auto arrived = [&](const QString &path) {
        return testsupport::waitFor(
            [&] {
                for (const QJsonObject &request : receiver->httpRequests())
                    if (request.value("path").toString() == path &&
                        request.value("event").toString() == "delayed")
                        return true;
                return false;
            },
            30000);
    };
    const auto channelEpg = [&] {
        form().grdThis->SetSelectedRow(2);
        form().TimerEPGInfo.stop();
        view().TimerEPGInfo_Timer();
    };
    const auto searchEpg = [&] { view().SearchEPG("Tagesschau"); };
    ui::Grid *epg = form().grdThisEPG;
    ui::Grid *hits = form().grdThisEPGSearch;
    const struct
    {
        const char *what;
        std::function<void()> first;
        QString firstPath;
        ui::Grid *firstGrid;
        std::function<void()> second;
        ui::Grid *secondGrid;
    } orders[] = {
        {"a search while the channel EPG runs", channelEpg, "/xml/serviceepg", epg, searchEpg, hits},
        {"a channel EPG while the search runs", searchEpg, "/getEPGSearch", hits, channelEpg, epg},
    };
    for (const auto &order : orders) {
        SCOPED_TRACE(order.what);
        receiver->clearRequests();
        order.first();
        ASSERT_TRUE(arrived(order.firstPath));
        order.second();
        ASSERT_TRUE(busy());
        ASSERT_TRUE(testsupport::waitFor([&] { return order.firstGrid->Rows() > 0; }, 30000));
        EXPECT_EQ(order.secondGrid->Rows(), 0);
        EXPECT_TRUE(busy()) << "ended with the first answer";
        ASSERT_TRUE(testsupport::waitFor([&] { return order.secondGrid->Rows() > 0; }, 30000));
        EXPECT_TRUE(testsupport::waitFor([&] { return !busy(); }));
        EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::Default);
    }
}

TEST_F(StartedView, DoubleClickSwitchesAndTheChainRunsAgain)
{
    frmQuillhavenSuite &form = window();
    form.grdThis->SetSelectedRow(2);
    const QString reference = form.grdThis->CellValue(2, 4).toString();
    form.Channels().grdThis_DblClick();
    EXPECT_EQ(form.StatusText(), mdLanguage::LoadLanguageString(498));
    EXPECT_EQ(panelName(), "n/a");
    EXPECT_FALSE(form.TimerEPGInfo.isActive());
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/body") > 0; }, 30000));
    const QStringList paths = receiver->httpPaths();
    ASSERT_GE(paths.size(), 4);
    EXPECT_EQ(paths.mid(0, 4), QStringList({"/cgi-bin/zapTo", "/xml/boxstatus", "/xml/streaminfo",
                                            "/xml/currentservicedata"}));
    EXPECT_EQ(QUrl::fromPercentEncoding(receiver->httpTargets().first().toLatin1()),
              "/cgi-bin/zapTo?path=" + QUrl::fromPercentEncoding(reference.toLatin1()));
    // The lists are built again with the new running channel.
    ASSERT_TRUE(waitForEpg());
    EXPECT_EQ(panelName(), "ZDF");
    EXPECT_EQ(form.grdThis->SelectedRow(), 2);
    EXPECT_EQ(foreColour(form.grdThis, 2, 1), Orange);
    EXPECT_EQ(foreColour(form.grdThis, 1, 1), QColor(Qt::black));
}

// A 50,000-event EPG page (13 MB) is read off the window's thread and the grid fill lets events run:
// the window never stops answering for long.
TEST_F(StartedView, AFiftyThousandEventEPGKeepsTheWindowAnswering)
{
    UserSettings.EPGEntries = -1;
    setTvlist({{"generated_events", 50000}});
    form().grdThis->SetSelectedRow(1);
    form().grdThisEPG->Clear();
    testsupport::StallProbe probe;
    view().TimerEPGInfo_Timer();
    ASSERT_TRUE(testsupport::waitFor([&] { return form().grdThisEPG->Rows() >= 50000; }, 120000))
        << form().grdThisEPG->Rows() << " rows; " << form().StatusText().toStdString();
    testsupport::settle(100);
    EXPECT_LT(probe.longestStallMs(), testsupport::StallProbe::BoundMs());
}

// A channel's EPG answer that arrives after another channel was chosen is not shown (nor labelled)
// as the new channel's: its programmes could be booked on the wrong channel. The second request
// comes from a zero-delay timer while the first runs, as a user's selection would.
TEST_F(StartedView, ALateEPGAnswerIsNotShownForTheChannelChosenSince)
{
    UserSettings.EPGEntries = -1;
    setTvlist({{"generated_events", 20000}});
    ui::Grid *channels = form().grdThis;
    ui::Grid *epg = form().grdThisEPG;
    ASSERT_EQ(cell(channels, 1, 4), DasErste);
    ASSERT_EQ(cell(channels, 2, 4), Zdf);
    channels->SetSelectedRow(1);
    form().TimerEPGInfo.stop();
    epg->Clear();
    view().TimerEPGInfo_Timer();
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/xml/serviceepg") == 1; }, 30000));
    QTimer::singleShot(0, &form(), [&] {
        channels->SetSelectedRow(2);
        view().TimerEPGInfo_Timer();
    });
    bool mislabelled = false;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const bool labelledZdf = view().EPGChannelReference() == Zdf && epg->Rows() > 0;
            mislabelled = mislabelled || (labelledZdf && cell(epg, 1, 2) == "Tatort");
            return labelledZdf && cell(epg, 1, 2) == "heute-journal" && !form().SpinnowLoad2->isVisible();
        },
        120000))
        << view().EPGChannelReference().toStdString() << " " << cell(epg, 1, 2).toStdString();
    EXPECT_FALSE(mislabelled);
    EXPECT_EQ(count("/xml/serviceepg"), 2);
}

// The EPG grids open their pop-up menus on a right click, with the group's entries.
TEST_F(StartedView, ARightClickOpensTheEPGGridsPopUpMenus)
{
    const auto rightClick = [&](ui::Grid *grid) {
        grid->SetSelectedRow(1);
        const QModelIndex title = grid->currentIndex().siblingAtColumn(1);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(title).center());
        QMenu *menu = form().m_cMenuPopUp->ShownMenu();
        QStringList entries;
        if (menu) {
            for (QAction *action : menu->actions())
                entries << (action->isSeparator() ? "-" : action->objectName());
            menu->close();
        }
        return entries;
    };
    ASSERT_GT(form().grdThisEPG->Rows(), 0);
    EXPECT_EQ(rightClick(form().grdThisEPG), QStringList({"epgPopUp(0)", "-", "epgPopUp(2)"}));

    search("Tagesschau");
    ASSERT_TRUE(testsupport::waitFor([&] { return form().grdThisEPGSearch->Rows() > 0; }, 30000));
    EXPECT_EQ(rightClick(form().grdThisEPGSearch),
              QStringList({"epgSearchPopUp(0)", "-", "epgSearchPopUp(2)"}));
}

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

// A search page that carries the channel EPG's stylesheet line still loads; two channels of one
// day give one date group holding two channel groups.
TEST_F(StartedView, SearchPageWithStylesheetLineIsGroupedByDateThenChannel)
{
    const QString page =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>\n<EPGSearch>\n"
                       "<service>\n<reference>%1</reference>\n<name>Das Erste</name>\n"
                       "<event>\n<text>Tagesschau</text>\n<longtext>Nachrichten</longtext>\n"
                       "<event_start>1765743300</event_start>\n<event_duration>900</event_duration>\n</"
                       "event>\n</service>\n"
                       "<service>\n<reference>%2</reference>\n<name>ZDF</name>\n"
                       "<event>\n<text>Tagesschau extra</text>\n<longtext></longtext>\n"
                       "<event_start>1765744200</event_start>\n<event_duration>600</event_duration>\n</"
                       "event>\n</service>\n"
                       "</EPGSearch>\n")
            .arg(DasErste, Zdf);
    setData({{"pages_on", QJsonArray{"/getEPGSearch"}}});
    setTvlist({{"raw", QJsonObject{{"epgsearch", page}}}});
    search("Tagesschau");
    ui::Grid *grid = form().grdThisEPGSearch;
    ASSERT_TRUE(testsupport::waitFor([&] { return grid->Rows() > 0; }, 30000))
        << form().StatusText().toStdString();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_FALSE(form().grdThisEPG->isVisible());
    ASSERT_EQ(grid->Rows(), 2);
    QStringList groups;
    for (int g = 1; g <= grid->GroupRowCount(); ++g) {
        groups << QString("%1:%2").arg(grid->GroupRowLevel(g)).arg(grid->GroupRowText(g));
        EXPECT_TRUE(grid->GroupExpanded(g));
    }
    EXPECT_EQ(groups, QStringList({"1:" + QLocale().toString(QDate(2025, 12, 14), QLocale::ShortFormat),
                                   "2:Das Erste", "2:ZDF"}));
    EXPECT_EQ(cell(grid, 1, 1), "14.12.2025 - 21:15"); // Berlin time
    EXPECT_EQ(cell(grid, 1, 4), DasErste);
    EXPECT_EQ(grid->SelectedRow(), 1);
    EXPECT_EQ(receiver->httpTargets().first(), "/getEPGSearch?text=Tagesschau");
}

TEST_F(StartedView, AFailedSearchShowsText2013AndReturnsToTheChannelEPG)
{
    setData({{"pages_on", QJsonArray{"/getEPGSearch"}}});
    setTvlist({{"modes", QJsonObject{{"epgsearch", "empty"}}}});
    QString shown;
    dialogs.then([&](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            shown = box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
        }
        dialog->close();
    });
    search("Tagesschau");
    ASSERT_TRUE(testsupport::waitFor([&] { return !shown.isEmpty(); }, 30000))
        << form().StatusText().toStdString();
    EXPECT_EQ(shown, mdLanguage::LoadLanguageString(2013));
    testsupport::settle(200);
    EXPECT_FALSE(form().cToolbarEPG->ButtonPressed("SearchEPGList"));
    EXPECT_TRUE(form().txtEPGSearch->text().isEmpty());
    EXPECT_FALSE(form().txtEPGSearch->isEnabled());
    EXPECT_TRUE(form().grdThisEPG->isVisible());
    EXPECT_FALSE(form().grdThisEPGSearch->isVisible());
    EXPECT_FALSE(form().SpinnowLoad2->isVisible());
}

// The demo's steps: the TV view on "Favourites (TV)" with the running channel orange, the EPG of a
// selected channel after half a second, a double click that switches and the panel that follows,
// and a search that finds "Tagesschau".
TEST_F(ChannelsViewTest, DemoPathOnTheDefaultReceiver)
{
    start();
    ui::Grid *channels = form().grdThis;
    EXPECT_EQ(form().cboMode->currentText(), "TV");
    EXPECT_EQ(form().cboChannels->currentText(), "Favourites (TV)");
    ASSERT_EQ(channels->Rows(), 3);
    EXPECT_EQ(cell(channels, 1, 1), "(19.2E) Das Erste ");
    EXPECT_EQ(cell(channels, 1, 3), " Tatort");
    EXPECT_EQ(cell(channels, 2, 1), "(19.2E) ZDF ");
    EXPECT_EQ(cell(channels, 3, 1), "(19.2E) 3sat");
    EXPECT_EQ(foreColour(channels, 1, 1), Orange);
    EXPECT_EQ(foreColour(channels, 2, 1), QColor(Qt::black));
    EXPECT_EQ(channels->SelectedRow(), 1);
    EXPECT_EQ(cell(form().grdThisEPG, 1, 2), "Tatort");
    EXPECT_EQ(panelName(), "Das Erste");

    // Selecting ZDF: its EPG half a second later.
    receiver->clearRequests();
    channels->SetSelectedRow(2);
    EXPECT_TRUE(form().TimerEPGInfo.isActive());
    EXPECT_EQ(count("/xml/serviceepg"), 0);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return form().grdThisEPG->Rows() > 0 && cell(form().grdThisEPG, 1, 2) == "heute-journal"; },
        30000));
    EXPECT_EQ(view().EPGChannelName(), "(19.2E) ZDF");

    // A double click switches; the panel and the running row follow.
    emit channels->DblClick();
    EXPECT_EQ(form().StatusText(), mdLanguage::LoadLanguageString(498));
    ASSERT_TRUE(testsupport::waitFor([&] { return panelName() == "ZDF" && view().m_bListsReady; }, 30000));
    ASSERT_TRUE(testsupport::waitFor([&] { return foreColour(channels, 2, 1) == Orange; }, 30000));
    EXPECT_EQ(channels->SelectedRow(), 2);

    // The search finds "Tagesschau".
    const int button = form().cToolbarEPG->ButtonIndex("SearchEPGList");
    form().cToolbarEPG->SetButtonPressed(button, true);
    emit form().cToolbarEPG->ButtonClick(button);
    form().txtEPGSearch->setText("Tagesschau");
    QTest::keyClick(form().txtEPGSearch, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitFor([&] { return form().grdThisEPGSearch->Rows() > 0; }, 30000))
        << form().StatusText().toStdString();
    EXPECT_EQ(cell(form().grdThisEPGSearch, 1, 2), "Tagesschau");
    EXPECT_EQ(cell(form().grdThisEPGSearch, 1, 3), "Das Erste");
    EXPECT_TRUE(form().grdThisEPGSearch->isVisible());
}

} // namespace
