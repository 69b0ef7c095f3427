#pragma once
// Shared fixture of the timer dialog and view tests: a fresh program state, the simulated receiver
// as the active profile, an answerer for the dialogs and message boxes, and the receiver's timer
// list read back through /xml/timers.
#include "servers/http/clsPlumweb.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"
#include "tv/TimerDialogSupport.h"
#include "tv/TimerListXml.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimeZone>
#include <QUrl>
#include <memory>

namespace timertest {

class TimerTest : public coretest::CoreTest
{
protected:
    void SetUp() override
    {
        coretest::CoreTest::SetUp();
        m_receiver = std::make_unique<testsupport::SimulatedReceiver>();
        qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(m_receiver->ftpPort()));
        qhs::CurrentProfile->IP = m_receiver->host();
        qhs::CurrentProfile->UserName = m_receiver->user();
        qhs::CurrentProfile->Passwort = m_receiver->password();
        qhs::CurrentProfile->HTTPPort = QString::number(m_receiver->httpPort());
        m_answerer = std::make_unique<coretest::ModalAnswerer>();
        m_answerer->continueErrors();
    }
    void TearDown() override
    {
        m_answerer.reset();
        m_receiver.reset();
    }

    testsupport::SimulatedReceiver &receiver() { return *m_receiver; }
    coretest::ModalAnswerer &answerer() { return *m_answerer; }
    QString host() const { return m_receiver->host(); }
    QString user() const { return m_receiver->user(); }
    QString password() const { return m_receiver->password(); }

    // The next modal dialog is a message box: keep its text and press `button`.
    void answerMessage(QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        m_answerer->then([this, button](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box) {
                messages << "not a message box: " + dialog->objectName();
                dialog->close();
                return;
            }
            messages << box->text();
            if (QAbstractButton *pressed = box->button(button))
                pressed->click();
            else
                box->close();
        });
    }

    // The receiver's timers now.
    QList<qhs::tv::TimerRecord> timers()
    {
        qhs::clsPlumweb web;
        web.setIP(host() + "/xml/timers");
        web.setPort(qint16(m_receiver->httpPort()));
        web.setUsername(user());
        web.setPassword(password());
        bool parsed = false;
        const QList<qhs::tv::TimerRecord> list = qhs::tv::ReadTimerList(web.GetUrlText(), parsed);
        EXPECT_TRUE(parsed);
        return list;
    }
    std::optional<qhs::tv::TimerRecord> timer(const QString &description)
    {
        for (const qhs::tv::TimerRecord &record : timers())
            if (record.description == description)
                return record;
        return std::nullopt;
    }

    // The HTTP requests of one path, path and query %-decoded once as the receiver reads them.
    QStringList requestsTo(const QString &path)
    {
        QStringList found;
        for (const QString &target : m_receiver->httpTargets())
            if (target.startsWith(path))
                found << QUrl::fromPercentEncoding(target.toLatin1());
        return found;
    }

    // Merges values into the receiver's data set (e.g. {"tvlist": {"modes": {"epgsearch": "404"}}}).
    void setData(const QByteArray &json)
    {
        qhs::clsPlumweb web;
        web.setIP(host() + "/__data?set=" + QString::fromLatin1(QUrl::toPercentEncoding(json)));
        web.setPort(qint16(m_receiver->httpPort()));
        ASSERT_EQ(web.GetUrlText(), "OK");
    }

    QString text(int id) const { return qhs::tv::Text(id); }

    QStringList messages;

private:
    std::unique_ptr<testsupport::SimulatedReceiver> m_receiver;
    std::unique_ptr<coretest::ModalAnswerer> m_answerer;
};

} // namespace timertest
