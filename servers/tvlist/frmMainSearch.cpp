// Actions 9 and 10 of the TV-list server: the EPG search (web page or receiver plugin) and the
// update check.
#include "core/helpers/clsFTP.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/mdReceiverFtpPort.h"
#include "servers/common/PluginFileLock.h"
#include "servers/tvlist/FernlowTexts.h"
#include "servers/tvlist/ReceiverText.h"
#include "servers/tvlist/UpdateServer.h"
#include "servers/tvlist/frmMain.h"

namespace qhs::fernlow {

namespace {
const QString SearchDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString SearchStylesheet =
    QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>");
const QString PluginResultFile = QStringLiteral("/tmp/quillhaven");
const QString PluginCommandFile = QStringLiteral("/tmp/quillhavenConfig");
} // namespace

void frmMain::SearchEPG(const QString &searchText)
{
    yield();
    raise(QStringLiteral("Message"), {text(TextSearchStart) + searchText + text(TextSearchEnd)});
    QString query = mdUTF8::EncodeUTF8(searchText);
    query.remove(QChar(0));
    // The search text's bytes are percent-encoded, so "&", "#" or "+" in it stay search text.
    const QString encoded = QueryValue(query);
    QString answer = fetch(aIP + QStringLiteral("/getEPGSearch?text=") + encoded);

    QString startAnswer;
    if (answer.isEmpty()) {
        reportFailure(QStringLiteral("ConnectionErrorSearchEPG"), noAnswerText());
        raise(QStringLiteral("SearchEPGResult"), {startAnswer, false});
        return;
    }
    const auto loginRefused = [&] {
        raise(QStringLiteral("Message"), {text(TextLoginRefused)});
        raise(QStringLiteral("ConnectionError"), {text(TextLoginRefused)});
        raise(QStringLiteral("SearchEPGResult"), {startAnswer, false});
    };
    if (answer.contains(QLatin1String("Error 401"))) {
        loginRefused();
        return;
    }
    if (answer.contains(QLatin1String("Error 404"))) {
        QString failure;
        answer = RunPluginCommand(QStringLiteral("getEPGSearch?text=") + encoded, startAnswer, failure);
        if (failure == text(TextLoginRefused)) {
            loginRefused();
            return;
        }
        if (!failure.isEmpty()) {
            reportFailure(QStringLiteral("ConnectionErrorSearchEPG"), failure);
            raise(QStringLiteral("SearchEPGResult"), {failure, false});
            return;
        }
        if (startAnswer != QLatin1String("OK")) {
            reportFailure(QStringLiteral("ConnectionErrorSearchEPG"), startAnswer);
            raise(QStringLiteral("SearchEPGResult"), {startAnswer, false});
            return;
        }
    }
    raise(QStringLiteral("Message"), {text(TextDone)});
    CleanSearchEPGText(RemoveControlCodes(answer));
}

QString frmMain::RunPluginCommand(const QString &commandLine, QString &startAnswer, QString &failure)
{
    // The plugin's command and result files are shared by every plugin road of the suite.
    servers::PluginFileLock lock(aIP, pluginLockTimeoutMs);
    if (!lock.isLocked()) {
        failure = text(TextPluginBusy);
        return {};
    }
    clsFTP ftp;
    if (!ftp.OpenConnection(aIP, aLogin, aPassword, mdReceiverFtpPort::ReceiverFtpPort())) {
        // A receiver without the search page answers 404 before it checks the login: a wrong
        // password shows first here.
        failure = ftp.LoginRefused() ? text(TextLoginRefused) : noAnswerText();
        return {};
    }
    // A result file left from an earlier run must never pass for this run's answer.
    ftp.DeleteMardle(PluginResultFile);
    if (!ftp.FTPUploadText2(commandLine)) {
        failure = text(TextPluginTransferFailed) + PluginCommandFile;
        return {};
    }
    bool answered = false;
    startAnswer =
        fetch(aIP + QStringLiteral("/cgi-bin/startPlugin?name=QuillhavenSuiteEPGSearch.cfg"), {}, &answered);
    if (!answered) {
        failure = noAnswerText();
        return {};
    }
    if (startAnswer != QLatin1String("OK"))
        return {};
    // An empty text is also what a failed download gives: the size tells them apart.
    const qint64 size = ftp.GetMardleSize(PluginResultFile);
    const QString result = size > 0 ? ftp.FTPDownloadTextFile(PluginResultFile) : QString();
    if (size < 0 || (size > 0 && result.isEmpty())) {
        failure = text(TextPluginTransferFailed) + PluginResultFile;
        return {};
    }
    ftp.DeleteMardle(PluginResultFile);
    return result;
}

void frmMain::CleanSearchEPGText(const QString &answer)
{
    QString page = answer;
    page.remove(SearchDeclaration);
    page.remove(SearchStylesheet);
    raise(QStringLiteral("SearchEPGResult"), {SearchDeclaration + page, true});
}

void frmMain::VersionInfo()
{
    raise(QStringLiteral("Message"), {text(TextUpdateCheck)});
    const UpdateServer server = UpdateServer::fromSettings();
    const QString answer = fetchFrom(
        server.host, server.port, QStringLiteral("/QuillhavenSuite/UpdateQHS.php?guid=") + QueryValue(sGuid));
    raise(QStringLiteral("Message"), {text(TextDone)});
    raise(QStringLiteral("VersionInfoResult"), {answer});
}

} // namespace qhs::fernlow
