#include "tv/LiveTVStream.h"

namespace qhs::LiveTVStream {

namespace {

const QString kHttp = QStringLiteral("http://");

// The host of the profile's address: no scheme, path or port.
QString ProfileHost(const QString &profileAddress)
{
    QString host = profileAddress.trimmed();
    if (host.left(kHttp.size()).compare(kHttp, Qt::CaseInsensitive) == 0)
        host.remove(0, kHttp.size());
    host = host.section(u'/', 0, 0);
    if (host.startsWith(u'['))
        return host.section(u']', 0, 0) + u']';
    return host.section(u':', 0, 0);
}

bool HasBlankOrControl(const QString &text)
{
    for (QChar c : text)
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

QStringList TVOptions(int audioTrackCount, int chosenAudioIndex)
{
    QStringList options;
    if (audioTrackCount > 1)
        options << QStringLiteral(":audio-track=") + QString::number(chosenAudioIndex);
    options << QStringLiteral(":input-repeat") << QStringLiteral(":vout-filter=deinterlace")
            << QStringLiteral(":deinterlace-mode=bob");
    return options;
}

QList<std::pair<QString, QString>> RadioVisualVariables(qint16 radioVisual)
{
    const QString visual = QStringLiteral("conf::audio-visual");
    const QString effects = QStringLiteral("conf::effect-list");
    switch (radioVisual) {
    case 1:
        return {{visual, QStringLiteral("visual")}, {effects, QStringLiteral("spectrum")}};
    case 2:
        return {{visual, QStringLiteral("visual")}, {effects, QStringLiteral("spectrometer")}};
    case 3:
        return {{visual, QStringLiteral("visual")}, {effects, QStringLiteral("scope")}};
    case 4:
        return {{visual, QStringLiteral("goom")}};
    default:
        return {};
    }
}

bool NeedsSecondRequest(const QString &answer)
{
    return answer.contains(QLatin1String(",ffff"), Qt::CaseInsensitive);
}

StreamAddress ReadStreamAddress(const QString &answer, const QString &profileAddress)
{
    StreamAddress read;
    if (answer.contains(QLatin1String("Error 401"))) {
        read.result = StreamAddress::LoginRefused;
        return read;
    }
    QStringList lines;
    for (const QString &line : answer.split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    if (lines.size() != 1 || lines[0].left(kHttp.size()).compare(kHttp, Qt::CaseInsensitive) != 0 ||
        HasBlankOrControl(lines[0]))
        return read;

    // http://HOST[:PORT]/PATH: HOST becomes the profile's host.
    const QString rest = lines[0].mid(kHttp.size());
    const qsizetype slash = rest.indexOf(u'/');
    const QString authority = slash < 0 ? rest : rest.left(slash);
    const QString path = slash < 0 ? QString() : rest.mid(slash);
    const qsizetype hostEnd =
        authority.startsWith(u'[') ? authority.indexOf(u']') + 1 : authority.indexOf(u':');
    const QString port = hostEnd <= 0 ? QString() : authority.mid(hostEnd);
    const QString host = ProfileHost(profileAddress);
    if (authority.isEmpty() || host.isEmpty() || (!port.isEmpty() && !port.startsWith(u':')))
        return read;
    read.result = StreamAddress::Play;
    read.address = kHttp + host + port + path;
    return read;
}

} // namespace qhs::LiveTVStream
