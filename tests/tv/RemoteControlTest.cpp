// The remote-control window and the main window's glue: hot spots, options, the key request and the
// screenshot after it, opening, closing and the stored place.
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"
#include "tv/RemoteControlGlue.h"
#include "tv/RemoteControlKeys.h"
#include "tv/frmRC.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using qhs::frmRC;
using qhs::RemoteControlGlue;

namespace {

QWidget *hotSpot(QWidget *window, int code)
{
    return window->findChild<QWidget *>(QStringLiteral("imgAction_%1").arg(code));
}

QRadioButton *option(QWidget *window, int index)
{
    return window->findChild<QRadioButton *>(QStringLiteral("Option1_%1").arg(index));
}

// On the button's mark: a short caption leaves the middle of the button empty.
void clickOption(QWidget *window, int index)
{
    QRadioButton *button = option(window, index);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

TEST(RemoteControlKeysTest, TwipsBecomeWholePixels)
{
    using qhs::RemoteControlKeys::TwipsToPixels;
    const int cases[][2] = {{0, 0}, {7, 0}, {8, 1}, {1900, 127}, {1800, 120}, {3285, 219}, {10275, 685}};
    for (const auto &c : cases)
        EXPECT_EQ(TwipsToPixels(c[0]), c[1]) << c[0];
}

class RemoteControlTest : public coretest::CoreTest
{
protected:
    struct RecordingHost : frmRC::Host
    {
        QList<qint16> screenshots;
        int unloads = 0;
        void GetScreenShotRC(qint16 &mode) override { screenshots << mode; }
        void UnloadRCForm() override { ++unloads; }
    };

    void SetUp() override
    {
        coretest::CoreTest::SetUp();
        qhs::CurrentProfile->IP = receiver.host();
        qhs::CurrentProfile->UserName = receiver.user();
        qhs::CurrentProfile->Passwort = receiver.password();
        qhs::CurrentProfile->HTTPPort = QString::number(receiver.httpPort());
    }

    // A window as the glue opens it, with a recording main window.
    frmRC *openWindow()
    {
        auto *window = new frmRC(host);
        window->Ini(qhs::CurrentProfile->IP, qhs::CurrentProfile->UserName, qhs::CurrentProfile->Passwort,
                    qhs::CurrentProfile->HTTPPort);
        window->show();
        return window;
    }

    QStringList rcTargets() const
    {
        QStringList targets;
        for (const QString &target : receiver.httpTargets())
            if (target.startsWith(QLatin1String("/cgi-bin/rc")))
                targets << target;
        return targets;
    }

    testsupport::SimulatedReceiver receiver;
    RecordingHost host;
};

TEST_F(RemoteControlTest, ThirtySixHotSpotsLieOnThePictureAsTheTableSays)
{
    QPointer<frmRC> window = openWindow();
    EXPECT_EQ(window->size(), QSize(219, 685));
    auto *picture = window->findChild<QLabel *>(QStringLiteral("Picture1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 219, 603));
    EXPECT_EQ(picture->pixmap().size(), QSize(220, 607));

    QSet<int> codes;
    for (const auto &key : qhs::RemoteControlKeys::kKeys) {
        QWidget *spot = hotSpot(window, key.code);
        ASSERT_NE(spot, nullptr) << key.code;
        EXPECT_EQ(spot->parentWidget(), picture);
        EXPECT_EQ(spot->cursor().shape(), Qt::PointingHandCursor);
        codes << key.code;
    }
    EXPECT_EQ(codes.size(), 36);
    const struct
    {
        int code;
        QRect rect;
    } spots[] = {
        {116, QRect(110, 44, 37, 21)}, {352, QRect(88, 324, 41, 33)},  {403, QRect(136, 260, 27, 27)},
        {105, QRect(50, 322, 41, 39)}, {138, QRect(140, 446, 27, 27)}, {103, QRect(70, 294, 75, 27)},
    };
    for (const auto &spot : spots)
        EXPECT_EQ(hotSpot(window, spot.code)->geometry(), spot.rect) << spot.code;
    window->close();
}

TEST_F(RemoteControlTest, LoadSetsCaptionsTagsAndTheMiddleOption)
{
    QPointer<frmRC> window = openWindow();
    EXPECT_EQ(window->windowTitle(), "Fernbedienung");
    const struct
    {
        const char *tag;
        const char *caption;
        QRect rect;
        bool checked;
    } options[] = {
        {"1", "Screenshot", QRect(56, 608, 89, 17), false},
        {"0", "Screenshot mit OSD", QRect(56, 632, 127, 17), true},
        {"2", "OSD", QRect(56, 656, 120, 17), false},
    };
    for (int i = 0; i < 3; ++i) {
        QRadioButton *button = option(window, i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->property("Tag").toString(), options[i].tag);
        EXPECT_EQ(button->text(), options[i].caption);
        // Placed as laid out; as wide as laid out or as its caption needs (a cut caption was a fault).
        EXPECT_EQ(button->geometry().topLeft(), options[i].rect.topLeft());
        EXPECT_EQ(button->height(), options[i].rect.height());
        EXPECT_GE(button->width(), std::max(options[i].rect.width(), button->sizeHint().width()));
        EXPECT_EQ(button->isChecked(), options[i].checked);
    }
    EXPECT_EQ(window->ScreenshotMode(), 0);
    window->close();
}

TEST_F(RemoteControlTest, AKeySendsItsCodeWithTheStoredLoginThenAsksForAScreenshot)
{
    QPointer<frmRC> window = openWindow();
    QTest::mouseClick(hotSpot(window, 352), Qt::LeftButton);

    EXPECT_EQ(rcTargets(), QStringList{"/cgi-bin/rc?352"});
    const QJsonObject request = receiver.httpRequests().last();
    EXPECT_EQ(request.value("user").toString(), receiver.user());
    EXPECT_TRUE(request.value("login_ok").toBool());
    // Mode 0 although the middle button shows as chosen: nothing was clicked yet.
    EXPECT_EQ(host.screenshots, QList<qint16>{0});
    window->close();
}

TEST_F(RemoteControlTest, TheOptionButtonsChooseTheModeAndSendNothing)
{
    QPointer<frmRC> window = openWindow();
    receiver.clearRequests();
    clickOption(window, 0);
    EXPECT_EQ(window->ScreenshotMode(), 1);
    window->imgAction_Click(116);
    clickOption(window, 2);
    EXPECT_EQ(window->ScreenshotMode(), 2);
    window->imgAction_Click(2);
    clickOption(window, 1);
    window->imgAction_Click(11);

    EXPECT_EQ(rcTargets(), (QStringList{"/cgi-bin/rc?116", "/cgi-bin/rc?2", "/cgi-bin/rc?11"}));
    EXPECT_EQ(host.screenshots, (QList<qint16>{1, 2, 0}));
    EXPECT_EQ(receiver.httpTargets().size(), 3); // the option clicks sent nothing
    window->close();
}

TEST_F(RemoteControlTest, APortThatIsNoNumberGivesAMessageAndNoRequest)
{
    QPointer<frmRC> window = new frmRC(host);
    window->Ini(receiver.host(), receiver.user(), receiver.password(), QStringLiteral("80a"));
    window->show();
    receiver.clearRequests();
    coretest::ModalAnswerer answerer;
    QString message;
    answerer.then([&](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            message = box->text();
            box->accept();
        }
    });
    window->imgAction_Click(352);

    EXPECT_TRUE(message.contains("80a"));
    EXPECT_TRUE(receiver.httpTargets().isEmpty());
    EXPECT_TRUE(host.screenshots.isEmpty());
    window->close();
}

TEST_F(RemoteControlTest, ClosingStoresTheOuterFrameAndTellsTheMainWindow)
{
    QPointer<frmRC> window = openWindow();
    window->move(140, 90);
    const QRect frame = window->frameGeometry();
    window->close();
    EXPECT_EQ(qhs::UserSettings.RCRect.left, frame.left());
    EXPECT_EQ(qhs::UserSettings.RCRect.top, frame.top());
    EXPECT_EQ(qhs::UserSettings.RCRect.right, frame.left() + frame.width());
    EXPECT_EQ(qhs::UserSettings.RCRect.bottom, frame.top() + frame.height());
    EXPECT_EQ(host.unloads, 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return window.isNull(); }));
}

class RemoteControlGlueTest : public RemoteControlTest
{
protected:
    void TearDown() override
    {
        glue.UnloadRCForm();
        testsupport::waitFor([&] { return remote.isNull(); });
        RemoteControlTest::TearDown();
    }
    frmRC *open()
    {
        glue.ShowRC();
        remote = qobject_cast<frmRC *>(RCWindow.data());
        return remote;
    }

    QPointer<QWidget> RCWindow;
    QList<qint16> screenshotTypes;
    // The HTTP port of the profile active when each screenshot was asked: the receiver it asks.
    QStringList screenshotPorts;
    RemoteControlGlue glue{RCWindow, [this](qint16 &type) {
                               screenshotTypes << type;
                               screenshotPorts << qhs::CurrentProfile->HTTPPort;
                           }};
    QPointer<frmRC> remote;
};

TEST_F(RemoteControlGlueTest, FirstOpeningShowsTheWindowTopmostWithTheActiveProfile)
{
    ASSERT_EQ(qhs::UserSettings.RCRect.left, -9);
    frmRC *window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The key goes to the profile's receiver; the OSD-only mode reaches the screenshot view.
    clickOption(window, 2);
    window->imgAction_Click(352);
    EXPECT_EQ(rcTargets(), QStringList{"/cgi-bin/rc?352"});
    EXPECT_EQ(screenshotTypes, QList<qint16>{2});
}

// After a change to another profile, an open window's keys go to that profile's receiver, the one
// whose screenshot the key then asks for.
TEST_F(RemoteControlGlueTest, AfterAProfileChangeTheKeysGoToTheNewReceiver)
{
    frmRC *window = open();
    ASSERT_NE(window, nullptr);
    testsupport::SimulatedReceiver other;
    auto profile = std::make_shared<qhs::cProfiles>(*qhs::CurrentProfile);
    profile->IP = other.host();
    profile->UserName = other.user();
    profile->Passwort = other.password();
    profile->HTTPPort = QString::number(other.httpPort());
    qhs::CurrentProfile = profile;
    glue.ProfileChanged();
    receiver.clearRequests();
    window->imgAction_Click(352);
    EXPECT_EQ(rcTargets(), QStringList());
    EXPECT_EQ(other.httpTargets(), QStringList{"/cgi-bin/rc?352"});
}

// The profile changes (from a zero-delay timer, as a user's choice) while the receiver holds a key's
// request: the key goes to the receiver it began with, and the screenshot after it is asked only
// while that receiver is still the active one (another profile of it is), never of another one.
TEST_F(RemoteControlGlueTest, AProfileChangeWhileAKeyWaitsTakesNoScreenshotOfAnotherReceiver)
{
    testsupport::SimulatedReceiver other;
    const QString port = qhs::CurrentProfile->HTTPPort;
    struct Case
    {
        const char *what;
        QString changedPort;
        QStringList screenshots;
    };
    const Case cases[] = {
        {"another receiver", QString::number(other.httpPort()), {}},
        {"another profile of the same receiver", port, {port}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<qhs::cProfiles> first = qhs::CurrentProfile;
        frmRC *window = open();
        ASSERT_NE(window, nullptr);
        receiver.setData({{"hold", QJsonObject{{"paths", QJsonArray{"/cgi-bin/rc"}}, {"seconds", 1}}}});
        receiver.clearRequests();
        screenshotPorts.clear();
        bool changed = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (const QJsonObject &entry : receiver.httpRequests())
                if (!changed && entry.value("event").toString() == QLatin1String("held")) {
                    changed = true;
                    auto profile = std::make_shared<qhs::cProfiles>(*first);
                    profile->ProfileName = QStringLiteral("Changed");
                    profile->HTTPPort = c.changedPort;
                    qhs::CurrentProfile = profile;
                    glue.ProfileChanged();
                }
        });
        watch.start();
        window->imgAction_Click(352);
        watch.stop();
        EXPECT_TRUE(changed);
        EXPECT_EQ(rcTargets(), QStringList{"/cgi-bin/rc?352"});
        EXPECT_EQ(other.httpTargets(), QStringList());
        EXPECT_EQ(screenshotPorts.join(u' ').toStdString(), c.screenshots.join(u' ').toStdString());
        qhs::CurrentProfile = first;
        glue.UnloadRCForm();
        ASSERT_TRUE(testsupport::waitFor([&] { return remote.isNull(); }));
    }
}

// The first opening leaves the place to the window manager (nothing moved it), and each mode's
// caption fits its button inside the window.
TEST_F(RemoteControlGlueTest, FirstOpeningIsPlacedByTheWindowManagerAndTheModesFit)
{
    // The desktop's font as it is, and a larger one as some desktops have.
    const QFont desktop = QApplication::font();
    for (const double scale : {1.0, 1.4}) {
        SCOPED_TRACE(scale);
        QFont font = desktop;
        font.setPointSizeF(desktop.pointSizeF() * scale);
        QApplication::setFont(font);
        frmRC *window = open();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->testAttribute(Qt::WA_Moved));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        for (QRadioButton *option : window->findChildren<QRadioButton *>()) {
            SCOPED_TRACE(option->text().toStdString());
            EXPECT_GE(option->width(), option->sizeHint().width());
            EXPECT_GE(option->x(), 0);
            EXPECT_LE(option->geometry().right(), window->width());
        }
        window->close();
        testsupport::waitFor([&] { return remote.isNull(); });
        // Not placed from the rectangle that closing stored: the next one is a first opening again.
        auto &rect = qhs::UserSettings.RCRect;
        rect.left = rect.top = rect.right = rect.bottom = -9;
    }
    QApplication::setFont(desktop);
}

TEST_F(RemoteControlGlueTest, ShowRCTogglesAndAnUnloadTwiceIsHarmless)
{
    QPointer<frmRC> first = open();
    ASSERT_FALSE(first.isNull());
    glue.ShowRC();
    EXPECT_TRUE(RCWindow.isNull());
    ASSERT_TRUE(testsupport::waitFor([&] { return first.isNull(); }));
    EXPECT_NE(qhs::UserSettings.RCRect.left, -9);

    glue.UnloadRCForm();
    glue.UnloadRCForm();
    QPointer<frmRC> second = open();
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(RemoteControlGlueTest, ClosingTheWindowItselfClearsTheMainWindowsReference)
{
    QPointer<frmRC> window = open();
    window->close();
    EXPECT_TRUE(RCWindow.isNull());
    ASSERT_TRUE(testsupport::waitFor([&] { return window.isNull(); }));
    // Opening again works at once.
    EXPECT_NE(open(), nullptr);
}

// A key clicked with the mouse, and the window closed from a zero-delay timer while the key waits
// for the receiver: the window goes once the click's events have been delivered, never inside them,
// and no screenshot is asked for it.
TEST_F(RemoteControlGlueTest, ClosingTheWindowWhileAKeyIsSentEndsTheKeyWithoutTheWindow)
{
    receiver.setData({{"hold", QJsonObject{{"paths", QJsonArray{"/cgi-bin/rc"}}, {"seconds", 1}}}});
    QPointer<frmRC> window = open();
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const QJsonObject &entry : receiver.httpRequests())
            if (window && window->isVisible() && entry.value("event").toString() == QLatin1String("held"))
                window->close();
    });
    bool delivering = false;
    bool goneWhileDelivered = false;
    QObject::connect(window, &QObject::destroyed, [&] { goneWhileDelivered = delivering; });
    QWidget *key = hotSpot(window, 352);
    const QPoint middle = key->rect().center();
    QTest::mousePress(key, Qt::LeftButton, {}, middle);
    watch.start();
    delivering = true;
    QTest::mouseRelease(key, Qt::LeftButton, {}, middle);
    delivering = false;
    watch.stop();
    EXPECT_FALSE(goneWhileDelivered);
    EXPECT_TRUE(RCWindow.isNull());
    // The events came from the test, outside the event loop that runs the deferred delete in the
    // program: qWaitFor runs it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    EXPECT_EQ(rcTargets(), QStringList{"/cgi-bin/rc?352"});
    EXPECT_EQ(screenshotTypes, QList<qint16>());
}

TEST_F(RemoteControlGlueTest, ReopeningPutsTheFrameExactlyOnTheStoredRectangle)
{
    frmRC *window = open();
    window->move(100, 100);
    const QRect before = window->frameGeometry();
    glue.ShowRC(); // closes, stores
    ASSERT_EQ(qhs::UserSettings.RCRect.left, 100);
    ASSERT_EQ(qhs::UserSettings.RCRect.top, 100);
    testsupport::waitFor([&] { return remote.isNull(); });

    for (int opening = 0; opening < 3; ++opening) {
        window = open();
        EXPECT_EQ(window->frameGeometry(), before) << "opening " << opening;
        glue.ShowRC();
        testsupport::waitFor([&] { return remote.isNull(); });
        EXPECT_EQ(qhs::UserSettings.RCRect.left, 100);
        EXPECT_EQ(qhs::UserSettings.RCRect.right, before.left() + before.width());
        EXPECT_EQ(qhs::UserSettings.RCRect.bottom, before.top() + before.height());
    }
}

// The first opening (no stored place) goes beside the main window where the screen has room, else
// inside the window's right edge below its bars: never over its menus, always on the screen.
TEST(RemoteControlPlace, BesideTheWindowOrBelowItsBars)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize frame(220, 600);
    const struct
    {
        const char *what;
        QRect main;
        int barsBottom;
        QPoint expected;
    } cases[] = {
        {"room at the right", QRect(100, 50, 960, 640), 120, QPoint(1060, 50)},
        {"maximised", QRect(0, 0, 1600, 1000), 80, QPoint(1380, 81)},
        {"too little room at the right", QRect(500, 300, 1000, 700), 370, QPoint(1280, 371)},
        {"partly off the screen", QRect(-200, -20, 1900, 900), 40, QPoint(1380, 41)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoteControlGlue::FirstPlace(c.main, c.barsBottom, frame, screen), c.expected) << c.what;
}

TEST_F(RemoteControlGlueTest, FirstOpeningCoversNoneOfTheMainWindowsBars)
{
    QWidget main;
    const QRect screen = main.screen()->availableGeometry();
    main.setGeometry(screen.left(), screen.top(), screen.width() / 2, screen.height());
    auto *bars = new QWidget(&main);
    bars->setGeometry(0, 0, main.width(), 60);
    main.show();
    glue.SetMainWindow(&main, bars);
    frmRC *window = open();
    ASSERT_NE(window, nullptr);
    const QRect barsOnScreen(bars->mapToGlobal(QPoint(0, 0)), bars->size());
    EXPECT_FALSE(window->frameGeometry().intersects(barsOnScreen))
        << window->frameGeometry().y() << " " << barsOnScreen.bottom();
    EXPECT_GE(window->frameGeometry().left(), main.frameGeometry().right());
    EXPECT_LE(window->frameGeometry().right(), screen.right());
    glue.SetMainWindow(nullptr, nullptr);
}

} // namespace
