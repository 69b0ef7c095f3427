// The update answer: which packet an answer offers, with which description and address, the
// declined-packets file, and the handling of the three fixed answers.
#include "CoreFixture.h"
#include "DialogScript.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/update/RtfReader.h"
#include "core/update/SystemSettings.h"
#include "core/update/cUpdateList.h"
#include "core/update/frmUpdateMain.h"
#include "core/update/mdUpdateCheck.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WaitingFifo.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <stdexcept>

#include <QFile>
#include <QSettings>
#include <optional>

using qhs::cUpdateList;
using qhs::cUpdateOffer;
using qhs::RtfReader;

namespace {

struct Offered
{
    QString guid;
    QString description; // as plain text
    QString url;
};

Offered parse(const QString &answer, cUpdateOffer &holder)
{
    cUpdateList list;
    list.Initialise(&holder);
    list.File(answer);
    return {list.GUID(), RtfReader::ToPlainText(holder.TextRTF), holder.Tag};
}

QString packet(const QString &fields)
{
    return QStringLiteral("<Packet>") + fields + QStringLiteral("</Packet>");
}

QString full(const char *n)
{
    const QString s = QString::fromLatin1(n);
    return QStringLiteral("<PacketID>%1</PacketID><Description>Desc %1</Description><Date>2026-01-0%1</Date>"
                          "<Size>1000</Size><Name>Pack %1</Name><Version>2.%1</Version>"
                          "<URL>http://host/u%1.exe</URL><MustRestart>1</MustRestart><GUID>G%1</GUID>")
        .arg(s);
}

struct Case
{
    const char *name;
    QString answer;
    Offered expected;
};

} // namespace

TEST(cUpdateList, OffersThePacketWhoseGuidComesLast)
{
    const auto doc = [](const QString &body) {
        return QStringLiteral("<Update>") + body + QStringLiteral("</Update>");
    };
    const auto packets = [](const QString &body) {
        return QStringLiteral("<Packets>") + body + QStringLiteral("</Packets>");
    };
    const std::vector<Case> cases = {
        {"one full packet", doc(packets(packet(full("1")))), {"G1", "Desc 1", "http://host/u1.exe"}},
        {"two packets: the second",
         doc(packets(packet(full("1")) + packet(full("2")))),
         {"G2", "Desc 2", "http://host/u2.exe"}},
        {"GUID first: values collected before it (none yet)",
         doc(packets(packet("<GUID>G1</GUID><Description>late</Description><URL>http://late</URL>"))),
         {"G1", "", ""}},
        {"GUID first in the second packet takes the first packet's values",
         doc(packets(packet(full("1")) + packet("<GUID>G2</GUID><Description>late</Description>"))),
         {"G2", "Desc 1", "http://host/u1.exe"}},
        {"missing description is inherited within the element",
         doc(packets(packet(full("1")) + packet("<URL>http://host/b.exe</URL><GUID>G2</GUID>"))),
         {"G2", "Desc 1", "http://host/b.exe"}},
        {"nothing crosses from one Packets element to the next",
         doc(packets(packet(full("1"))) + packets(packet("<GUID>G2</GUID>"))),
         {"G2", "", ""}},
        {"a field after the last GUID has no effect",
         doc(packets(packet(full("1") + "<Description>after</Description>"))),
         {"G1", "Desc 1", "http://host/u1.exe"}},
        {"names are case-sensitive",
         doc(packets(packet("<guid>X</guid>")) + "<packets>" + packet(full("2")) + "</packets>"),
         {"", "", ""}},
        {"other children of the document element are skipped",
         doc("<Info>" + packet(full("9")) + "</Info>" + packets(packet(full("3")))),
         {"G3", "Desc 3", "http://host/u3.exe"}},
        {"unknown fields are skipped",
         doc(packets(packet("<Extra/><Description>D</Description><GUID>G</GUID>"))),
         {"G", "D", ""}},
        {"no Packets element", doc("<Other/>"), {"", "", ""}},
        {"no packet carries a GUID", doc(packets(packet("<Description>D</Description>"))), {"", "", ""}},
        {"not XML", QStringLiteral("<html><body>Service unavailable"), {"", "", ""}},
        {"an empty field can't be read: nothing offered",
         doc(packets(packet(full("1")) + packet("<Description></Description><GUID>G2</GUID>"))),
         {"", "", ""}},
        {"a field whose first child is an element: nothing offered",
         doc(packets(packet("<Description><b>x</b></Description><GUID>G</GUID>"))),
         {"", "", ""}},
        {"a PacketID that is no integer: nothing offered",
         doc(packets(packet("<PacketID>x1</PacketID><GUID>G</GUID>"))),
         {"", "", ""}},
        {"CDATA description",
         doc(packets(packet("<Description><![CDATA[a < b]]></Description><GUID>G</GUID>"))),
         {"G", "a < b", ""}},
    };
    for (const Case &c : cases) {
        cUpdateOffer holder{QStringLiteral("{\\rtf1 stale}"), QStringLiteral("http://stale")};
        const Offered got = parse(c.answer, holder);
        EXPECT_EQ(got.guid, c.expected.guid) << c.name;
        EXPECT_EQ(got.description, c.expected.description) << c.name;
        EXPECT_EQ(got.url, c.expected.url) << c.name;
    }
}

TEST(cUpdateList, LineBreaksOfThePlainDescription)
{
    const auto answer = [](const QString &description) {
        return QStringLiteral("<U><Packets><P><Description>") + description +
               QStringLiteral("</Description><GUID>G</GUID></P></Packets></U>");
    };
    cUpdateOffer holder;
    // pugixml turns CR LF inside text into LF (as XML requires), so a CR LF pair is sent as &#13;.
    EXPECT_EQ(parse(answer(QStringLiteral("a\nb")), holder).description, QStringLiteral("a\nb"));
    EXPECT_EQ(parse(answer(QStringLiteral("a&#13;\nb")), holder).description, QStringLiteral("a\n\nb"));
    EXPECT_EQ(parse(answer(QStringLiteral("a&#13;b")), holder).description, QStringLiteral("a\nb"));
    EXPECT_TRUE(RtfReader::IsRtf(holder.TextRTF));
}

TEST(cUpdateList, RtfDescriptionIsKeptAsTheDocument)
{
    cUpdateOffer holder;
    const QString rtf = QStringLiteral("{\\rtf1\\ansi {\\b New} version}");
    const Offered got = parse(QStringLiteral("<U><Packets><P><Description>") + rtf.toHtmlEscaped() +
                                  QStringLiteral("</Description><GUID>G</GUID></P></Packets></U>"),
                              holder);
    EXPECT_EQ(holder.TextRTF, rtf);
    EXPECT_EQ(got.description, QStringLiteral("New version"));
}

TEST(RtfReader, TextFormattingAndSkippedDestinations)
{
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\*\\generator Some;}{\\info{\\title T}}\\pard Plain {\\b bold} \\i italic\\i0 "
        "\\ul under\\ulnone\\par "
        "Gr\\'fc\\'dfe \\u8364? \\{x\\}\\\\ "
        "{\\field{\\*\\fldinst HYPERLINK \"http://evil\"}{\\fldrslt link}}"
        "{\\pict\\pngblip 89504e47}{\\object\\objdata 0102}\\tab end\\line }");
    const std::vector<qhs::RtfRun> runs = RtfReader::Read(rtf);
    QString text;
    for (const auto &run : runs)
        text += run.text;
    EXPECT_EQ(text, QStringLiteral("Plain bold italicunder\nGr\u00fc\u00dfe \u20ac {x}\\ link\tend\n"));
    auto runOf = [&](const QString &needle) {
        for (const auto &run : runs)
            if (run.text.contains(needle))
                return run;
        return qhs::RtfRun{};
    };
    EXPECT_TRUE(runOf(QStringLiteral("bold")).bold);
    EXPECT_FALSE(runOf(QStringLiteral("Plain")).bold);
    EXPECT_TRUE(runOf(QStringLiteral("italic")).italic);
    EXPECT_TRUE(runOf(QStringLiteral("under")).underline);
    EXPECT_FALSE(runOf(QStringLiteral("Gr")).underline);
}

TEST(RtfReader, PlainTextRoundTripsAndDamagedInputDoesNotFail)
{
    const QString plain = QStringLiteral("Line {1} \\ \u00e9\u20ac\u4e2d\r\nLine 2\tx");
    const QString rtf = RtfReader::FromPlainText(plain);
    EXPECT_TRUE(RtfReader::IsRtf(rtf));
    EXPECT_EQ(RtfReader::ToPlainText(rtf), QStringLiteral("Line {1} \\ \u00e9\u20ac\u4e2d\nLine 2\tx"));
    for (const char *damaged :
         {"{\\rtf1 {{{ open", "{\\rtf1 }}}} x", "{\\rtf1 \\'4", "{\\rtf1 \\", "{\\rtf1\\bin999 ab}"})
        RtfReader::ToPlainText(QString::fromLatin1(damaged));
    EXPECT_EQ(RtfReader::ToPlainText(QStringLiteral("{\\rtf1 {{{ open")), QStringLiteral(" open"));
}

class UpdateCheck : public coretest::CoreTest
{
protected:
    QStringList statuses;
    qhs::cUpdateOffer holder;
    dialogtest::DialogScript answerer;
    void handle(const QString &answer)
    {
        qhs::mdUpdateCheck::VersionInfoResult(answer, holder, nullptr,
                                              [this](const QString &text) { statuses << text; });
    }
    static QString text(qint16 id) { return qhs::mdLanguage::LoadLanguageString(id); }
    // The list's writes, behind the window, are done and what they had to say is said.
    static void written()
    {
        qhs::StoredFileWriteQueue::WaitUntilWritten();
        QCoreApplication::processEvents();
    }
    void TearDown() override { written(); }
    // The installation's update settings in system.ini; an empty value removes the key.
    void setSystem(const QString &key, const QString &value)
    {
        makeDataFolder();
        QSettings system(qhs::SystemSettings::FilePath(), QSettings::IniFormat);
        if (value.isEmpty())
            system.remove(key);
        else
            system.setValue(key, value);
    }
    // A key that can check signatures (any 32 bytes are an Ed25519 public key to the check).
    void setPublisherKey()
    {
        setSystem(QStringLiteral("UpdatePublicKey"), QString::fromLatin1(QByteArray(32, 7).toBase64()));
    }
};

TEST_F(UpdateCheck, FixedAnswersGiveTheirStatusAndNoWindow)
{
    makeDataFolder();
    const struct
    {
        QString answer;
        const char *host; // UpdateHost in system.ini
        std::optional<qint16> status;
    } cases[] = {
        {QString(), "updates.example.org", 478},
        {QString(), "", std::nullopt}, // no host set: no check to fail
        {QStringLiteral("no updates available"), "", 477},
        {QStringLiteral("<h1>Error 404</h1> No Updates available"), "h", 477},
        {QStringLiteral("<html>error 404 Not Found</html>"), "h", 476},
        {QStringLiteral("<Update><Packets/></Update>"), "h", 477}, // applies no packet: offers nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString() + " host " + c.host);
        setSystem(QStringLiteral("UpdateHost"), QLatin1String(c.host));
        statuses.clear();
        qhs::InstallUpdateOnExit = true;
        handle(c.answer);
        EXPECT_EQ(statuses, c.status ? QStringList{text(*c.status)} : QStringList());
        EXPECT_FALSE(qhs::InstallUpdateOnExit);
    }
    EXPECT_EQ(answerer.unexpected, 0);
    EXPECT_TRUE(answerer.seen.isEmpty());
}

// A new packet is offered only where its installer could be started: without a usable publisher
// key the status says why, and no window offers the download.
TEST_F(UpdateCheck, NewPacketWithoutAUsableKeyIsNotOffered)
{
    const QString answer = QStringLiteral(
        "<U><Packets><P><Description>d</Description><URL>http://h/x</URL><GUID>G-9</GUID></P></Packets></U>");
    const struct
    {
        const char *key;
        qint16 reason;
    } cases[] = {{"", 1610}, {"no key at all", 1611}, {"AAAA", 1611}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        setSystem(QStringLiteral("UpdatePublicKey"), QLatin1String(c.key));
        statuses.clear();
        handle(answer);
        EXPECT_EQ(statuses, QStringList{text(3601) + QLatin1Char(' ') + text(c.reason)});
        EXPECT_FALSE(qhs::InstallUpdateOnExit);
    }
    EXPECT_TRUE(answerer.seen.isEmpty());
    EXPECT_TRUE(qhs::mdUpdateCheck::IsNewUpdate(QStringLiteral("G-9"))); // nothing declined
}

// The host's page is UTF-8: the description shows its characters, not their bytes one by one.
TEST_F(UpdateCheck, DescriptionIsDecodedAsUtf8)
{
    setPublisherKey();
    QString shown;
    answerer.then([&](QWidget *dialog) {
        shown = dialog->findChild<QTextEdit *>(QStringLiteral("Text1"))->toPlainText();
        dialog->close();
    });
    const QByteArray page = QStringLiteral("<U><Packets><P><Description>Grüße € 中</Description>"
                                           "<GUID>G</GUID></P></Packets></U>")
                                .toUtf8();
    handle(qhs::ByteText::FromBytes(page));
    EXPECT_EQ(shown, QStringLiteral("Grüße € 中"));
    EXPECT_EQ(RtfReader::ToPlainText(holder.TextRTF), QStringLiteral("Grüße € 中"));
}

TEST_F(UpdateCheck, NoPacketAfterAnOfferDoesNotShowTheEarlierText)
{
    makeDataFolder();
    setPublisherKey();
    answerer.then(
        [](QWidget *dialog) { dialogtest::DialogScript::click(dialog, QStringLiteral("Command2")); });
    handle(
        QStringLiteral("<U><Packets><P><Description>first</Description><GUID>G1</GUID></P></Packets></U>"));
    ASSERT_EQ(answerer.seen, QStringList{QStringLiteral("frmUpdateMain")});
    handle(QStringLiteral("<U><Other/></U>"));
    EXPECT_EQ(answerer.seen.size(), 1);
    EXPECT_TRUE(holder.TextRTF.isEmpty());
    EXPECT_EQ(statuses, (QStringList{text(474), text(477)}));
}

TEST_F(UpdateCheck, DeclinedGuidIsRememberedAndNotOfferedAgain)
{
    makeDataFolder();
    setPublisherKey();
    const QString answer = QStringLiteral(
        "<U><Packets><P><Description>d</Description><URL>http://h/x</URL><GUID>G-7</GUID></P></Packets></U>");
    // Closed with the close box: nothing remembered.
    answerer.then([](QWidget *dialog) { dialog->close(); });
    handle(answer);
    written();
    QFile file(qhs::mdUpdateCheck::FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray());
    file.close();
    // Closed with Check1 checked: appended as a new last line.
    answerer.then([](QWidget *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
        dialogtest::DialogScript::click(dialog, QStringLiteral("Command2"));
    });
    handle(answer);
    written();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("G-7\r\n"));
    file.close();
    handle(answer);
    EXPECT_EQ(statuses, (QStringList{text(474), text(474), text(475)}));
    EXPECT_EQ(answerer.seen.size(), 2);
}

TEST_F(UpdateCheck, IsNewUpdateComparesWholeLines)
{
    makeDataFolder();
    EXPECT_TRUE(qhs::mdUpdateCheck::IsNewUpdate(QStringLiteral("A")));
    written();
    EXPECT_TRUE(QFile::exists(qhs::mdUpdateCheck::FilePath())); // created empty
    QFile file(qhs::mdUpdateCheck::FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("AB\r\nc\r\nA\r\n");
    file.close();
    EXPECT_FALSE(qhs::mdUpdateCheck::IsNewUpdate(QStringLiteral("A")));
    EXPECT_FALSE(qhs::mdUpdateCheck::IsNewUpdate(QStringLiteral("AB")));
    EXPECT_TRUE(qhs::mdUpdateCheck::IsNewUpdate(QStringLiteral("C")));
    EXPECT_TRUE(qhs::mdUpdateCheck::IsNewUpdate(QStringLiteral("B")));
    EXPECT_FALSE(
        qhs::mdUpdateCheck::AppendDeclinedUpdate(qhs::mdUpdateCheck::FilePath(), QStringLiteral("C")));
    EXPECT_FALSE(qhs::mdUpdateCheck::IsNewUpdate(QStringLiteral("C")));

    // A FIFO in the list's place is reported, not waited on.
    QFile::remove(qhs::mdUpdateCheck::FilePath());
    testsupport::WaitingFifo waiting(qhs::mdUpdateCheck::FilePath());
    ASSERT_TRUE(waiting.made());
    EXPECT_THROW(qhs::mdUpdateCheck::IsNewUpdate(QStringLiteral("A")), std::runtime_error);
    EXPECT_TRUE(
        qhs::mdUpdateCheck::AppendDeclinedUpdate(qhs::mdUpdateCheck::FilePath(), QStringLiteral("A")));
}

// A disk too full for the longer list keeps the GUIDs declined before and says so.
TEST_F(UpdateCheck, AFullDiskKeepsTheDeclinedList)
{
    makeDataFolder();
    QFile file(qhs::mdUpdateCheck::FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("G-1\r\n").repeated(19));
    file.close();
    {
        testsupport::FileSizeLimit full(97);
        EXPECT_TRUE(
            qhs::mdUpdateCheck::AppendDeclinedUpdate(qhs::mdUpdateCheck::FilePath(), QStringLiteral("G-2")));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("G-1\r\n").repeated(19));
}

// The declined list can't be written (a folder stands in its place, so this holds for root too):
// a plain message names it, and the offer still closes.
TEST_F(UpdateCheck, DeclinedListThatCantBeWrittenIsAPlainMessage)
{
    setPublisherKey();
    QDir().mkpath(qhs::mdUpdateCheck::FilePath());
    qhs::frmUpdateMain offer;
    offer.Initialisieren(QStringLiteral("d"), QStringLiteral("http://h/x"), QStringLiteral("G-5"));
    offer.show();
    answerer.ignore(QStringLiteral("frmUpdateMain")); // the window under test
    QString message;
    answerer.then([&](QWidget *box) {
        EXPECT_EQ(box->objectName(), QStringLiteral("msgDeclineNotRemembered"));
        message = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->accept();
    });
    offer.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
    offer.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    written();
    EXPECT_TRUE(message.startsWith(text(3602).arg(qhs::mdUpdateCheck::FilePath()))) << qPrintable(message);
    EXPECT_FALSE(offer.isVisible());
    EXPECT_EQ(answerer.unexpected, 0);
}

namespace {

// One file over HTTP on 127.0.0.1; every other path is answered 404.
class OneFileServer : public QObject
{
public:
    explicit OneFileServer(QByteArray body) : m_body(std::move(body))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (request.startsWith("GET /Update.exe "))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " +
                                      QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    else
                        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                    socket->disconnectFromHost();
                });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/Update.exe").arg(m_server.serverPort());
    }

private:
    QByteArray m_body;
    QTcpServer m_server;
};

} // namespace

TEST_F(UpdateCheck, DownloadFromTheOfferSetsInstallOnExit)
{
    makeDataFolder();
    setPublisherKey();
    QDir().mkpath(qhs::mdFolder::GetInternetCacheFolder());
    OneFileServer server("installer bytes");
    answerer.ignore(QStringLiteral("frmDownload"));
    answerer.then([](QWidget *offer) { dialogtest::DialogScript::click(offer, QStringLiteral("Command1")); });
    answerer.then([](QWidget *message) {
        EXPECT_EQ(message->objectName(), QStringLiteral("msgUpdateDownloaded"));
        static_cast<QMessageBox *>(message)->accept();
    });
    handle(QStringLiteral("<U><Packets><P><Description>d</Description><URL>") + server.url() +
           QStringLiteral("</URL><GUID>G</GUID></P></Packets></U>"));
    EXPECT_TRUE(qhs::InstallUpdateOnExit);
    QFile installer(qhs::mdFolder::GetInternetCacheFolder() + QStringLiteral("/Update.exe"));
    ASSERT_TRUE(installer.open(QIODevice::ReadOnly));
    EXPECT_EQ(installer.readAll(), QByteArray("installer bytes"));
    EXPECT_EQ(answerer.unexpected, 0);
    // A later answer clears it again.
    handle(QString());
    EXPECT_FALSE(qhs::InstallUpdateOnExit);
}

TEST_F(UpdateCheck, SavingTheDescriptionWritesTheRtfDocument)
{
    const QString target = home() + QStringLiteral("/Changelog.rtf");
    qhs::frmUpdateMain offer;
    offer.Initialisieren(QStringLiteral("line 1\r\nline {2}"), QStringLiteral("http://x"),
                         QStringLiteral("G"));
    answerer.then([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    answerer.then([&](QWidget *dialog) {
        auto *chooser = static_cast<QFileDialog *>(dialog);
        EXPECT_TRUE(chooser->selectedFiles().value(0).endsWith(QStringLiteral("Changelog.rtf")));
        chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(target);
        QMetaObject::invokeMethod(chooser, "accept");
    });
    auto *save = offer.findChild<QPushButton *>(QStringLiteral("Command3"));
    save->click(); // cancelled
    EXPECT_FALSE(QFile::exists(target));
    save->click();
    written();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromLatin1(file.readAll());
    EXPECT_EQ(written, offer.TextRTF());
    EXPECT_TRUE(RtfReader::IsRtf(written));
    EXPECT_EQ(RtfReader::ToPlainText(written), QStringLiteral("line 1\nline {2}"));
    EXPECT_EQ(offer.findChild<QTextEdit *>(QStringLiteral("Text1"))->toPlainText(),
              QStringLiteral("line 1\nline {2}"));
}
