#pragma once
// The main window against a simulated receiver that takes the requests of a path and never answers
// them, so that a test can close the window while a command waits for its request.
#include "tests/mainwindow/MainWindowFixture.h"

#include "platform/ui/Toolbar.h"
#include "tests/support/SimulatedReceiver.h"
#include "tv/frmRC.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace mainwindowtest {

class HeldRequestTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        answerer.continueErrors();
        receiver.emplace();
        qhs::CurrentProfile->IP = receiver->host();
        qhs::CurrentProfile->UserName = receiver->user();
        qhs::CurrentProfile->Passwort = receiver->password();
        qhs::CurrentProfile->HTTPPort = QString::number(receiver->httpPort());
    }

    void hold(const char *path) const
    {
        receiver->setData({{"hold", QJsonObject{{"paths", QJsonArray{path}}, {"seconds", 20}}}});
    }

    bool held() const
    {
        for (const QJsonObject &entry : receiver->httpRequests())
            if (entry.value("event").toString() == QLatin1String("held"))
                return true;
        return false;
    }

    // Runs `start` in the program's own event loop and closes the window, as the window manager
    // does, once the receiver holds the request; `closing` runs just before. The loop ends with the
    // program, or after a minute when the close ends nothing. True when `start` returned.
    bool closeWhileHeld(qhs::frmQuillhavenSuite &form,
                        const std::function<void(qhs::frmQuillhavenSuite &)> &start,
                        const std::function<void()> &closing)
    {
        bool closed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!closed && held()) {
                closed = true;
                closing();
                form.close();
            }
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::quit(); });
        guard.start(60000);
        bool returned = false;
        QTimer::singleShot(0, [&] {
            watch.start(20);
            start(form);
            returned = true;
        });
        QApplication::exec();
        return returned;
    }

    coretest::ModalAnswerer answerer;
    std::optional<testsupport::SimulatedReceiver> receiver;
};

// Opens the remote control from the Vistrel view and presses its first key.
inline void pressRemoteKey(qhs::frmQuillhavenSuite &form)
{
    form.cToolbarHaupt->ClickButton(form.cToolbarHaupt->ButtonIndex(QStringLiteral("Vistrel")));
    form.cToolbarCorvath->ClickButton(form.cToolbarCorvath->ButtonIndex(QStringLiteral("ShowRC")));
    auto *remote = qobject_cast<qhs::frmRC *>(form.RCWindow.data());
    ASSERT_NE(remote, nullptr);
    remote->imgAction_Click(1);
}

} // namespace mainwindowtest
