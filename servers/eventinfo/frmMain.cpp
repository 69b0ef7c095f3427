#include "servers/eventinfo/frmMain.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/clsFTP.h"
#include "core/helpers/mdLanguage.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/mdReceiverFtpPort.h"
#include "servers/common/PluginCommand.h"
#include "servers/common/QueryValue.h"
#include "servers/common/ReceiverPage.h"
#include "servers/eventinfo/EitFile.h"
#include "servers/http/clsPlumweb.h"

#include <pugixml.hpp>

namespace qhs::kestrine {

namespace {

constexpr qint16 TextLength = 2200;

QString crlf(QString text)
{
    return text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

// The receiver's UTF-8 control codes U+0086, U+0087 and U+008A as byte text (C2 86, C2 87, C2 8A).
QString removeControlCodes(QString text)
{
    for (const unsigned char second : {0x86, 0x87, 0x8A}) {
        const QString pair = QString(ByteText::CharFromByte(0xC2)) + ByteText::CharFromByte(second);
        text.remove(pair);
    }
    return text;
}

QString localName(const pugi::xml_node &node)
{
    const QString name = QString::fromUtf8(node.name());
    return name.mid(name.indexOf(QLatin1Char(':')) + 1);
}

// The text of an element as byte text, as the answer held it.
QString byteText(const pugi::xml_node &node)
{
    return QString::fromUtf8(node.text().get());
}

} // namespace

// The job runs on the first turn of the event loop after the start: a fixed wait only delayed
// every request.
frmMain::frmMain() : QueryWorker(0) {}

frmMain::~frmMain() = default;

void frmMain::runAction(qint16)
{
    GetVideoInformation();
}

void frmMain::jobFailed(qint16 action, const QString &error)
{
    // Said before the answer without information, so the window can tell why there is none.
    QueryWorker::jobFailed(action, error);
    RaiseFailure();
}

QString frmMain::lengthCaption() const
{
    return mdLanguage::LoadLanguageString(TextLength);
}

QString frmMain::fetch(const QString &urlPath)
{
    return servers::FetchReceiverPage(aIP, aPort, aLogin, aPassword, urlPath);
}

void frmMain::GetVideoInformation()
{
    QString reference = sRef, eitPath = sEIT;
    reference.remove(QChar(0));
    eitPath.remove(QChar(0));
    QString answer = fetch(QStringLiteral("/getVideoInfo?ref=") + servers::QueryValue(reference) +
                           QStringLiteral("&eit=") + servers::QueryValue(eitPath));
    // No answer at all: the receiver is unreachable, which is no event information.
    if (answer.isEmpty()) {
        RaiseFailure();
        return;
    }
    answer = crlf(answer);
    const bool notFound = answer.contains(QLatin1String("Error 404"), Qt::CaseInsensitive);
    const bool loginRefused = answer.contains(QLatin1String("Error 401"), Qt::CaseInsensitive);
    if (!notFound && !loginRefused) {
        ParseVideoInfoXml(answer);
    } else if (!notFound) {
        ReadEitFile();
    } else {
        const QString commandLine = QStringLiteral("getVideoInfo?ref=") + servers::QueryValue(sRef) +
                                    QStringLiteral("&eit=") + servers::QueryValue(sEIT);
        QString result;
        if (RunPluginCommand(commandLine, result))
            ParseVideoInfoXml(removeControlCodes(crlf(result)));
        else
            ReadEitFile();
    }
}

bool frmMain::RunPluginCommand(const QString &commandLine, QString &result)
{
    const servers::PluginRun run = servers::RunPluginCommand({aIP, aLogin, aPassword, aPort}, commandLine);
    result = run.result;
    return run.outcome == servers::PluginRun::Ok && !result.isEmpty();
}

void frmMain::ParseVideoInfoXml(const QString &answer)
{
    QString shortText, longText, length;
    bool dolby = false, format = false;

    pugi::xml_document document;
    // The answer is byte text; each of its characters is parsed as one character.
    const QByteArray utf8 = answer.toUtf8();
    if (document.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default,
                             pugi::encoding_utf8)) {
        const pugi::xml_node videoInfo = document.find_node(
            [](const pugi::xml_node &node) { return localName(node) == QLatin1String("VideoInfo"); });
        for (const pugi::xml_node &event : videoInfo.children()) {
            if (localName(event) != QLatin1String("event"))
                continue;
            for (const pugi::xml_node &item : event.children()) {
                const QString name = localName(item);
                if (name == QLatin1String("short_description"))
                    shortText = mdUTF8::DecodeUTF8(byteText(item));
                else if (name == QLatin1String("long_description"))
                    longText = mdUTF8::DecodeUTF8(byteText(item));
                else if (name == QLatin1String("movie_length"))
                    length = byteText(item);
                else if (name == QLatin1String("ac3") && byteText(item) == QLatin1String("1"))
                    dolby = true;
                else if (name == QLatin1String("format") && byteText(item) == QLatin1String("1"))
                    format = true;
            }
        }
    }
    RaiseFertig(longText, lengthCaption() + length, shortText, dolby, format);
}

void frmMain::ReadEitFile()
{
    clsFTP ftp;
    ftp.SetTransferBinary();
    if (!ftp.OpenConnection(aIP, aLogin, aPassword, mdReceiverFtpPort::ReceiverFtpPort())) {
        RaiseFailure();
        return;
    }
    const QString text = ftp.FTPDownloadTextFile(sEIT);
    // An event file too large to be one is no information, and the user is told why.
    if (ftp.TextTooLarge())
        raise(QStringLiteral("Message"), {ftp.GetLastErrorMessage()});
    const EitInfo info = ParseEitFile(ByteText::ToBytes(text), lengthCaption());
    RaiseFertig(info.sMovieText, info.sMovieDescription, info.sMovieName, info.bDolby, info.bFormat);
}

void frmMain::RaiseFertig(const QString &sMovieText, const QString &sMovieDescription,
                          const QString &sMovieName, bool bDolby, bool bFormat)
{
    raise(QStringLiteral("Fertig"), {sMovieText, sMovieDescription, sMovieName, bDolby, bFormat});
}

void frmMain::RaiseFailure()
{
    RaiseFertig(QString(), QString(), QString(), false, false);
}

} // namespace qhs::kestrine
