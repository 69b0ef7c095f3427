/*
 * Sets up a TV-list client for each test against a simulated receiver and records every event the
 * server object emits, in order of arrival, together with the names of failed calls. The client
 * runs in-process by default; createServer(true) runs it as the separate program instead. SetUp
 * points XDG_DATA_HOME at a temporary folder and resets the receiver's data to the default zap
 * lists. It does the reset through setData, which posts JSON to the receiver's /__data address
 * over HTTP. Tests call initialise before starting any job, then read the record through
 * waitForEvent, settle and find.
 */
#pragma once
// A TV-list server (in-process unless asked otherwise) against the simulated receiver, with
// everything the server reports recorded in order.
#include "core/helpers/mdLanguage.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/InProcessObject.h"
#include "servers/http/clsPlumweb.h"
#include "servers/tvlist/FernlowClient.h"
#include "servers/tvlist/cFernlow.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Declared inside the Qt namespace so that googletest finds it by argument-dependent lookup and
// prints a QString in failure messages as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace fernlowtest {

using testsupport::waitFor;

inline QString text(qint16 id)
{
    return qhs::mdLanguage::LoadLanguageString(id);
}

// Holds one emitted event. describe() turns it into the form the tests compare, e.g. name "X" with
// args {"a", 3} becomes "X(a, 3)".
struct Event
{
    QString name;
    QVariantList args;
    QString describe() const
    {
        QStringList parts;
        for (const QVariant &arg : args)
            parts << (arg.metaType() == QMetaType::fromType<QStringList>() ? arg.toStringList().join('|')
                                                                           : arg.toString());
        return name + "(" + parts.join(", ") + ")";
    }
};

class FernlowFixture : public ::testing::Test
{
protected:
    static testsupport::SimulatedReceiver &receiver()
    {
        // A function-local static, made on first use and shared by all tests. A receiver that has
        // stopped is replaced, so each test gets one that is running.
        static std::unique_ptr<testsupport::SimulatedReceiver> shared;
        if (!shared || !shared->isRunning())
            shared = std::make_unique<testsupport::SimulatedReceiver>();
        return *shared;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dataHome.isValid());
        // Set before the server is created, so the server's settings go to the temporary folder
        // and not the user's.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        QDir().mkpath(m_dataHome.path() + "/QuillhavenSuite");
        QFile defaults(testsupport::sourceDir() + "/tests/receiver/data/default.json");
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        const QJsonObject zap = QJsonDocument::fromJson(defaults.readAll()).object();
        // Resets the data at the start of every test, so settings that an earlier test changed
        // with setTvList do not carry over.
        setData({{"tvlist", QJsonObject()}, {"zap", zap.value("zap")}, {"pages_on", QJsonArray()}});
        receiver().clearRequests();
        createServer(false);
    }

    void TearDown() override
    {
        // The server is released first, then one turn of the event loop lets deferred deletions
        // and queued events finish before the next test starts.
        server.reset();
        QCoreApplication::processEvents();
    }

    void createServer(bool outOfProcess)
    {
        // The old server is released before the record is cleared, so none of its events land in
        // the new record.
        server.reset();
        events.clear();
        callFailures.clear();
        if (outOfProcess) {
            // The program folder must be set before create(), which starts the server program from
            // that folder.
            qhs::component::setProgramFolder(testsupport::binDir());
            server = qhs::fernlow::FernlowClient::create();
        } else {
            server = qhs::fernlow::FernlowClient::createInProcess();
        }
        QObject::connect(server->object(), &qhs::component::ComponentObject::event,
                         [this](const QString &name, const QVariantList &args) {
                             events.push_back({name, args});
                         });
        QObject::connect(server.get(), &qhs::servers::QueryServerClient::callFailed,
                         [this](const QString &method, const QString &) { callFailures << method; });
    }

    void initialise(const QString &port = QString())
    {
        // A null port selects the receiver's HTTP port. An empty but non-null string is passed on
        // unchanged.
        server->Initialisieren(receiver().host(), receiver().user(), receiver().password(),
                               port.isNull() ? QString::number(receiver().httpPort()) : port, &cboAudio,
                               &cboSubChannels, &cboChannels);
        // Out of process there is no worker, so the short switch wait applies only in-process. It
        // keeps SwitchChannel tests from waiting long.
        if (worker())
            worker()->switchWaitMs = 50;
    }

    // The server object's worker (in-process only).
    qhs::fernlow::frmMain *worker()
    {
        // For the separate program the object is not an InProcessObject, so the cast yields null
        // and the method returns null.
        auto *hosted = qobject_cast<qhs::component::InProcessObject *>(server->object());
        if (!hosted)
            return nullptr;
        return static_cast<qhs::fernlow::cFernlow *>(hosted->server())->gFrmMain();
    }

    // Merges top-level keys into the receiver's data set ("tvlist" settings, "zap" lists, ...).
    void setData(const QJsonObject &values)
    {
        // Compact JSON is percent-encoded into the query of one GET request. The receiver must
        // answer "OK", otherwise the fatal assertion ends setData.
        const QByteArray json = QJsonDocument(values).toJson(QJsonDocument::Compact);
        qhs::clsPlumweb web;
        web.setIP(receiver().host() + "/__data?set=" + QString::fromLatin1(QUrl::toPercentEncoding(json)));
        web.setPort(qint16(receiver().httpPort()));
        ASSERT_EQ(web.GetUrlText(), "OK");
        // Clears the data request itself, so the test's lists of targets hold only the server's
        // own requests.
        receiver().clearRequests();
    }

    void setTvList(const QJsonObject &settings) { setData({{"tvlist", settings}}); }

    // Waits until an event of one of the names has arrived; true when one did.
    bool waitForEvent(const QStringList &names, int timeoutMs = testsupport::WaitMs)
    {
        // Polls the whole record each time, so an event that arrived before the call also counts.
        return waitFor(
            [&] {
                for (const Event &event : events)
                    if (names.contains(event.name))
                        return true;
                return false;
            },
            timeoutMs);
    }

    // Lets late events arrive, then returns the record as texts.
    QStringList settle(int ms = 100)
    {
        // The predicate is never true, so this just runs the event loop for the full ms before
        // reading the record.
        waitFor([] { return false; }, ms);
        QStringList out;
        for (const Event &event : events)
            out << event.describe();
        return out;
    }

    const Event *find(const QString &name) const
    {
        // Returns the first event with the name. The pointer points into events and is no longer
        // valid once events grows or is cleared.
        for (const Event &event : events)
            if (event.name == name)
                return &event;
        return nullptr;
    }

    // The decoded value of a query field of a recorded request.
    static QString queryValue(const QJsonObject &request, const QString &name)
    {
        const QUrlQuery query(request.value("query").toString());
        // FullyDecoded undoes percent escapes, e.g. "%26" gives back "&", so the value can be
        // compared with what was sent.
        return query.queryItemValue(name, QUrl::FullyDecoded);
    }

    // The expected text for a receiver that gives no answer: text 2005, then the host, then "...".
    QString noAnswer() const { return text(2005) + receiver().host() + "..."; }

    // Created with the fixture and removed with it, so every test starts with an empty data
    // folder.
    QTemporaryDir m_dataHome;
    // Passed to Initialisieren, and the server fills them. They outlive the server because it is
    // released in TearDown first.
    QComboBox cboAudio;
    QComboBox cboSubChannels;
    QComboBox cboChannels;
    std::unique_ptr<qhs::fernlow::FernlowClient> server;
    std::vector<Event> events;
    QStringList callFailures;
};

} // namespace fernlowtest
