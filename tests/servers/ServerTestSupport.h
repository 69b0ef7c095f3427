#pragma once
// Shared by the tests of the query servers: an event log over a server object, a modal-box
// answerer, and the environment (texts from the source tree, data and cache folders of the test).
#include "platform/component/ComponentObject.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// Every event of one server object, in arrival order.
class EventLog : public QObject
{
public:
    struct Event
    {
        QString name;
        QVariantList args;
    };

    explicit EventLog(qhs::component::ComponentObject *object)
    {
        connect(object, &qhs::component::ComponentObject::event, this,
                [this](const QString &name, const QVariantList &args) {
                    events.push_back({name, args});
                });
        connect(object, &qhs::component::ComponentObject::failed, this, [this](const QString &message) {
            events.push_back({QStringLiteral("<failed>"), {message}});
        });
        connect(object, &qhs::component::ComponentObject::callFailed, this,
                [this](const QString &method, const QString &message) {
                    events.push_back({QStringLiteral("<callFailed>"), {method, message}});
                });
    }

    // Waits until an event of one of the names has arrived.
    bool waitFor(const QStringList &names, int timeoutMs = testsupport::WaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            for (const Event &event : events)
                if (names.contains(event.name))
                    return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return false;
    }

    QStringList names() const
    {
        QStringList list;
        for (const Event &event : events)
            list << event.name;
        return list;
    }
    // The "Message" texts, in order.
    QStringList messages() const
    {
        QStringList list;
        for (const Event &event : events)
            if (event.name == QLatin1String("Message"))
                list << event.args.value(0).toString();
        return list;
    }
    const Event *last(const QString &name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    int count(const QString &name) const { return int(names().count(name)); }

    std::vector<Event> events;
};

// Answers every modal message box that opens while it lives, recording its text.
class ModalAnswerer : public QObject
{
public:
    ModalAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                titles << box->windowTitle();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(20);
    }
    QStringList texts;
    QStringList titles;

private:
    QTimer m_timer;
};

// The folders and texts the servers use, set up for one test program.
class ServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("QHS_LANGUAGES_DIR", QFile::encodeName(sourceDir() + QStringLiteral("/languages")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    }

private:
    QTemporaryDir m_data;
    QTemporaryDir m_cache;
};

// Points the servers' FTP connections (also those of server programs started later) at a port.
inline void useReceiverFtp(quint16 port)
{
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(port));
}

// A loopback port that nothing listens on and that fits the programs' 16-bit port fields.
inline quint16 deadLowPort()
{
    for (quint16 port = 29000; port < 32767; port += 7) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 1;
}

// Merges top-level keys into the running simulated receiver's data set (its /__data page).
inline void setReceiverData(quint16 httpPort, const QByteArray &json)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, httpPort);
    ASSERT_TRUE(socket.waitForConnected(WaitMs));
    socket.write("GET /__data?set=" + QUrl::toPercentEncoding(QString::fromUtf8(json)) + " HTTP/1.0\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(WaitMs))
        answer += socket.readAll();
    answer += socket.readAll();
    ASSERT_TRUE(answer.endsWith("OK")) << answer.toStdString();
}

} // namespace testsupport
