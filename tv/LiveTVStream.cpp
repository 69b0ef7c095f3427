#include "tv/LiveTVStream.h"

#include "core/helpers/PortNumber.h"

#include <optional>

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

// The ":PORT" of an authority HOST[:PORT] ("" without one). None for user info, an empty host or a
// port that is not a number from 1 to 65535: what follows the host must not choose another host.
std::optional<QString> StreamPort(const QString &authority)
{
    if (authority.contains(u'@'))
        return std::nullopt;
    qsizetype hostEnd = authority.indexOf(u':');
    if (authority.startsWith(u'[')) {
        hostEnd = authority.indexOf(u']');
        if (hostEnd < 0)
            return std::nullopt;
        ++hostEnd;
    }
    if (hostEnd < 0)
        hostEnd = authority.size();
    if (hostEnd == 0)
        return std::nullopt;
    const QString portPart = authority.mid(hostEnd);
    if (portPart.isEmpty())
        return QString();
    const std::optional<quint16> port =
        portPart.startsWith(u':') ? PortNumber(portPart.mid(1)) : std::optional<quint16>();
    if (!port)
        return std::nullopt;
    return u':' + QString::number(*port);
}

bool HasBlankOrControl(const QString &text)
{
    for (QChar c : text)
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

QStringList RadioOptions()
{
    return {QStringLiteral(":demux=ts")};
}

QStringList TVOptions(int audioTrackCount, int chosenAudioIndex)
{
    QStringList options = RadioOptions();
    if (audioTrackCount > 1)
        options << QStringLiteral(":audio-track=") + QString::number(chosenAudioIndex);
    // No ":input-repeat": a repeat seeks back to the start, and a live stream has none (the engine
    // tries it once per repeat, 65,535 times, when the stream ends).
    options << QStringLiteral(":vout-filter=deinterlace") << QStringLiteral(":deinterlace-mode=bob");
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
    const std::optional<QString> port = StreamPort(slash < 0 ? rest : rest.left(slash));
    const QString path = slash < 0 ? QString() : rest.mid(slash);
    const QString host = ProfileHost(profileAddress);
    if (!port || host.isEmpty())
        return read;
    read.result = StreamAddress::Play;
    read.address = kHttp + host + *port + path;
    return read;
}

} // namespace qhs::LiveTVStream
