// Actions 9 and 10 of the TV-list server: the EPG search (web page or receiver plugin) and the
// update check.
#include "core/helpers/mdUTF8.h"
#include "servers/common/PluginCommand.h"
#include "servers/tvlist/FernlowTexts.h"
#include "servers/tvlist/ReceiverText.h"
#include "servers/tvlist/UpdateServer.h"
#include "servers/tvlist/frmMain.h"

namespace qhs::fernlow {

namespace {
// Every copy is removed from the answer, and one is put back at the front of the result, so the
// result starts with exactly one declaration.
const QString SearchDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString SearchStylesheet =
    QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>");
} // namespace

void frmMain::SearchEPG(const QString &searchText)
{
    yield();
    raise(QStringLiteral("Message"), {text(TextSearchStart) + searchText + text(TextSearchEnd)});
    // The search text is turned into its UTF-8 form, and null characters are dropped before the
    // query is built.
    QString query = mdUTF8::EncodeUTF8(searchText);
    query.remove(QChar(0));
    // The search text's bytes are percent-encoded, so "&", "#" or "+" in it stay search text.
    const QString encoded = QueryValue(query);
    // The path is part of the IP string; urlPath stays empty, so fetch sets none.
    QString answer = fetch(aIP + QStringLiteral("/getEPGSearch?text=") + encoded);

    // This stays empty unless the plugin ran; the failure events before that report an empty text.
    QString startAnswer;
    if (answer.isEmpty()) {
        reportFailure(QStringLiteral("ConnectionErrorSearchEPG"), noAnswerText());
        raise(QStringLiteral("SearchEPGResult"), {startAnswer, false});
        return;
    }
    // The lambda captures by reference, so SearchEPGResult carries startAnswer as it stands at the
    // call: empty for the web page's refusal, the plugin's status for the plugin's refusal.
    const auto loginRefused = [&] {
        raise(QStringLiteral("Message"), {text(TextLoginRefused)});
        raise(QStringLiteral("ConnectionError"), {text(TextLoginRefused)});
        raise(QStringLiteral("SearchEPGResult"), {startAnswer, false});
    };
    if (answer.contains(QLatin1String("Error 401"))) {
        loginRefused();
        return;
    }
    // A 404 means the receiver has no search page; the same query goes to the receiver plugin, and
    // its result replaces the answer.
    if (answer.contains(QLatin1String("Error 404"))) {
        QString failure;
        answer = RunPluginCommand(QStringLiteral("getEPGSearch?text=") + encoded, startAnswer, failure);
        // The plugin's refused login is recognised by its text, so it is reported exactly like the
        // web page's.
        if (failure == text(TextLoginRefused)) {
            loginRefused();
            return;
        }
        if (!failure.isEmpty()) {
            reportFailure(QStringLiteral("ConnectionErrorSearchEPG"), failure);
            raise(QStringLiteral("SearchEPGResult"), {failure, false});
            return;
        }
        // Reached on StartRefused, whose failure stays empty, or on Ok with a status other than
        // "OK"; the status itself becomes the error text.
        if (startAnswer != QLatin1String("OK")) {
            reportFailure(QStringLiteral("ConnectionErrorSearchEPG"), startAnswer);
            raise(QStringLiteral("SearchEPGResult"), {startAnswer, false});
            return;
        }
    }
    raise(QStringLiteral("Message"), {text(TextDone)});
    CleanSearchEPGText(RemoveControlCodes(answer));
}

// Always hands back the run's status in startAnswer. It returns the plugin's result only on Ok;
// every other outcome returns an empty string, with a user text in failure except StartRefused.
QString frmMain::RunPluginCommand(const QString &commandLine, QString &startAnswer, QString &failure)
{
    const servers::PluginRun run =
        servers::RunPluginCommand({aIP, aLogin, aPassword, aPort}, commandLine, pluginLockTimeoutMs);
    startAnswer = run.status;
    switch (run.outcome) {
    case servers::PluginRun::Ok:
        return run.result;
    case servers::PluginRun::Busy:
        failure = text(TextPluginBusy);
        break;
    case servers::PluginRun::LoginRefused:
        failure = text(TextLoginRefused);
        break;
    case servers::PluginRun::LoginFailed:
    case servers::PluginRun::NoStartAnswer:
        failure = noAnswerText();
        break;
    case servers::PluginRun::UploadFailed:
        failure = text(TextPluginTransferFailed) + servers::PluginCommandFile;
        break;
    // The failure stays empty; the caller reads the refusal from startAnswer.
    case servers::PluginRun::StartRefused:
        break;
    case servers::PluginRun::ResultMissing:
    case servers::PluginRun::ResultUnreadable:
        failure = text(TextPluginTransferFailed) + servers::PluginResultFile;
        break;
    }
    return {};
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
    const UpdateServer server = UpdateServer::fromSettings();
    // No host configured: nothing to ask, and an empty answer says so.
    if (server.host.isEmpty()) {
        // VersionInfoResult is raised in every case, so the caller is never left waiting.
        raise(QStringLiteral("VersionInfoResult"), {QString()});
        return;
    }
    raise(QStringLiteral("Message"), {text(TextUpdateCheck)});
    const QString answer = fetchFrom(
        server.host, server.port, QStringLiteral("/QuillhavenSuite/UpdateQHS.php?guid=") + QueryValue(sGuid));
    raise(QStringLiteral("Message"), {text(TextDone)});
    // The server's answer is passed on unread; an unreachable server gives an empty answer.
    raise(QStringLiteral("VersionInfoResult"), {answer});
}

} // namespace qhs::fernlow
