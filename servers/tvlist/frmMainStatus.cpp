// Actions 1 to 3 of the TV-list server: stream information, box status, audio channels and
// sub-channels with the current event.
#include "core/helpers/mdUTF8.h"
#include "platform/component/ComponentError.h"
#include "servers/tvlist/FernlowTexts.h"
#include "servers/tvlist/ReceiverXml.h"
#include "servers/tvlist/frmMain.h"

namespace qhs::fernlow {

namespace {
// This form has a space before "?>", and remove matches only this exact text; the page is then
// rebuilt with this declaration at its front.
const QString StreamInfoDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
const QString StreamInfoStylesheet =
    QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"/xml/streaminfo.xsl\"?>");
} // namespace

// Returns an empty string after reporting a ConnectionError, either for no answer or for any
// "Error 401" in the page. Callers therefore stop on isEmpty. yieldTwice adds a yield between the
// start message and the request.
QString frmMain::fetchStatusPage(const QString &ip, const QString &urlPath, qint16 startText, bool yieldTwice)
{
    yield();
    raise(QStringLiteral("Message"), {text(startText)});
    if (yieldTwice)
        yield();
    const QString answer = fetch(ip, urlPath);
    if (answer.isEmpty()) {
        reportFailure(QStringLiteral("ConnectionError"), noAnswerText());
        return {};
    }
    if (answer.contains(QLatin1String("Error 401"))) {
        reportFailure(QStringLiteral("ConnectionError"), text(TextLoginRefused));
        return {};
    }
    return answer;
}

void frmMain::GetStreamInfo()
{
    // The path travels inside the IP string with no urlPath, as for the box status; the audio
    // channels pass the path separately.
    const QString answer = fetchStatusPage(aIP + QStringLiteral("/xml/streaminfo"), {}, TextStreamInfo, true);
    if (answer.isEmpty())
        return;
    ReadStreamInfo(answer);
    yield();
    raise(QStringLiteral("Message"), {text(TextDone)});
}

void frmMain::ReadStreamInfo(const QString &answer)
{
    QString page = answer;
    page.remove(StreamInfoDeclaration);
    page.remove(StreamInfoStylesheet);
    // An answer that is no stream information (the plain text "not available" of a receiver without
    // a DVB service controller) reads as a page without elements: the result reports the last service.
    pugi::xml_document document;
    TryLoadReceiverXml(document, StreamInfoDeclaration + page);

    // Both flags are reset on each read, while reference and name keep their last values. For
    // example, a page without video_format reports no widescreen, yet still carries the previous
    // service.
    m_widescreen = false;
    m_scrambled = false;
    for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling()) {
        // Only top-level elements with base name streaminfo that have child elements are read;
        // when there are several, later values overwrite earlier ones.
        if (BaseName(top) != QLatin1String("streaminfo") || !HasChildElements(top))
            continue;
        for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) {
            yield();
            const QString name = BaseName(child);
            if (name == QLatin1String("service") && HasChildElements(child)) {
                for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
                    if (BaseName(item) == QLatin1String("reference"))
                        m_currentReference = NodeText(item);
                    else if (BaseName(item) == QLatin1String("name"))
                        m_currentName = mdUTF8::DecodeUTF8(NodeText(item));
                }
            } else if (name == QLatin1String("video_format")) {
                // A substring test: "16:9" anywhere in the text counts as widescreen.
                m_widescreen = NodeText(child).contains(QLatin1String("16:9"));
            } else if (name == QLatin1String("used_crypt_systems")) {
                // Any text without "None", an empty element included, counts as scrambled.
                m_scrambled = !NodeText(child).contains(QLatin1String("None"));
            }
        }
    }
    // bRefresh goes back with the result, so the receiver can tell a refresh from a full request.
    raise(QStringLiteral("GetStreamInfoFertig"),
          {m_currentReference, m_currentName, m_widescreen, m_scrambled, bRefresh});
}

void frmMain::GetBoxStatus()
{
    const QString answer = fetchStatusPage(aIP + QStringLiteral("/xml/boxstatus"), {}, TextBoxStatus, true);
    if (answer.isEmpty())
        return;
    ReadBoxStatus(answer);
    raise(QStringLiteral("Message"), {text(TextDone)});
}

void frmMain::ReadBoxStatus(const QString &answer)
{
    pugi::xml_document document;
    const QString unreadable = text(TextAnswerUnreadable);
    LoadReceiverXml(document, answer, unreadable);
    RequireTopLevel(document, QStringLiteral("boxstatus"), unreadable);
    // Both flags change only when the whole page could be read.
    bool recording = m_recording;
    bool standby = m_standby;
    // When an element repeats, its last value wins.
    for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling()) {
        if (BaseName(top) != QLatin1String("boxstatus") || !HasChildElements(top))
            continue;
        for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) {
            yield();
            if (BaseName(child) == QLatin1String("recording"))
                recording = TextToBool(NodeText(child), unreadable);
            else if (BaseName(child) == QLatin1String("standby"))
                standby = TextToBool(NodeText(child), unreadable);
        }
    }
    m_recording = recording;
    m_standby = standby;
    raise(QStringLiteral("GetBoxStatusFertig"), {m_recording, m_standby, bRefresh});
}

void frmMain::GetAudioChannels()
{
    // This yield comes before fetchStatusPage's own yield, so the job yields once more before the
    // start message.
    yield();
    // Unlike the stream information and box status, the path is passed as urlPath here.
    const QString answer =
        fetchStatusPage(aIP, QStringLiteral("/xml/currentservicedata"), TextAudioChannels, false);
    if (answer.isEmpty())
        return;
    ReadCurrentServiceData(answer);
}

void frmMain::ReadCurrentServiceData(const QString &answer)
{
    pugi::xml_document document;
    LoadReceiverXml(document, answer, text(TextAnswerUnreadable));
    RequireTopLevel(document, QStringLiteral("currentservicedata"), text(TextAnswerUnreadable));

    // A refresh reads only the AC3 flag and the event labels; the combo boxes, indexes and
    // reference lists are touched only in the full form.
    const bool fullForm = !bRefresh;
    // step tells where an exception came from: 1 the audio box, 2 the sub-channel box, 3 reading
    // the page (the only stage a refresh has).
    int step = 3;
    try {
        if (fullForm) {
            step = 1;
            // The throw is caught below and shown with its step, so a missing box ends the job
            // without any result event.
            if (!cboAudio)
                throw component::ComponentError(QStringLiteral("No audio combo box was handed over"));
            cboAudio->invoke(QStringLiteral("Clear"));
            step = 2;
            if (!cboSubChannels)
                throw component::ComponentError(QStringLiteral("No sub-channel combo box was handed over"));
            cboSubChannels->invoke(QStringLiteral("Clear"));
            step = 3;
        }
        int audioCount = 0;
        int subChannelCount = 0;
        qint16 audioIndex = 0;
        qint16 subChannelsIndex = 0;
        QStringList audioReferences;
        QStringList subChannelReferences;
        // The AC3 flag and the event fields are reset on each read. m_lblCurrentName and
        // m_lblNowDescription are not reset, so a page without description or details keeps the
        // old labels.
        m_ac3 = false;
        m_eventTitle.clear();
        m_eventTime.clear();

        for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling()) {
            if (BaseName(top) != QLatin1String("currentservicedata") || !HasChildElements(top))
                continue;
            for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) {
                yield();
                const QString name = BaseName(child);
                if (name == QLatin1String("audio_channels") && HasChildElements(child)) {
                    for (pugi::xml_node channel = child.first_child(); channel;
                         channel = channel.next_sibling()) {
                        if (BaseName(channel) != QLatin1String("channel"))
                            continue;
                        for (pugi::xml_node item = channel.first_child(); item; item = item.next_sibling()) {
                            const QString itemName = BaseName(item);
                            if (itemName == QLatin1String("name")) {
                                const QString value = NodeText(item);
                                if (fullForm)
                                    cboAudio->invoke(QStringLiteral("AddItem"), {mdUTF8::DecodeUTF8(value)});
                                // The AC3 test runs in both forms, on the raw name before
                                // decoding.
                                if (value.contains(QLatin1String("AC3")))
                                    m_ac3 = true;
                            } else if (fullForm && itemName == QLatin1String("selected") &&
                                       NodeText(item) == QLatin1String("1")) {
                                audioIndex = qint16(cboAudio->invoke(QStringLiteral("ListCount")).toInt());
                            } else if (fullForm && itemName == QLatin1String("pid")) {
                                // The references come from the pid elements, one per pid; only
                                // these count toward replacing m_strAudioReference.
                                audioReferences.append(NodeText(item));
                                ++audioCount;
                            }
                        }
                    }
                } else if (fullForm && name == QLatin1String("video_channels") && HasChildElements(child)) {
                    for (pugi::xml_node service = child.first_child(); service;
                         service = service.next_sibling()) {
                        if (BaseName(service) != QLatin1String("service"))
                            continue;
                        for (pugi::xml_node item = service.first_child(); item; item = item.next_sibling()) {
                            const QString itemName = BaseName(item);
                            if (itemName == QLatin1String("name")) {
                                cboSubChannels->invoke(QStringLiteral("AddItem"),
                                                       {mdUTF8::DecodeUTF8(NodeText(item))});
                            } else if (itemName == QLatin1String("selected") &&
                                       NodeText(item) == QLatin1String("1")) {
                                // Minus one gives the index of the service just added when its
                                // name comes before selected. For example, a second service
                                // selected gives ListCount 2 and index 1.
                                subChannelsIndex =
                                    qint16(cboSubChannels->invoke(QStringLiteral("ListCount")).toInt() - 1);
                            } else if (itemName == QLatin1String("reference")) {
                                subChannelReferences.append(NodeText(item));
                                ++subChannelCount;
                            }
                        }
                    }
                } else if (name == QLatin1String("current_event") && HasChildElements(child)) {
                    for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
                        const QString itemName = BaseName(item);
                        if (itemName == QLatin1String("time")) {
                            m_eventTime = NodeText(item);
                        } else if (itemName == QLatin1String("description")) {
                            // The ampersand is doubled after decoding here, but before decoding in
                            // the details below.
                            m_eventTitle = mdUTF8::DecodeUTF8(NodeText(item))
                                               .replace(QLatin1String("&"), QLatin1String("&&"));
                            // The time must precede the description in the page, since the label
                            // is built here. For example, time "20:15" and title "News" give
                            // "20:15: News"; either part empty gives an empty label.
                            m_lblCurrentName = (m_eventTime.isEmpty() || m_eventTitle.isEmpty())
                                                   ? QString()
                                                   : m_eventTime + QStringLiteral(": ") + m_eventTitle;
                        } else if (itemName == QLatin1String("details")) {
                            m_lblNowDescription = mdUTF8::DecodeUTF8(
                                NodeText(item).replace(QLatin1String("&"), QLatin1String("&&")));
                        }
                    }
                }
            }
        }
        // A page without any pid (or reference) leaves the previous list.
        if (audioCount > 0)
            m_strAudioReference = audioReferences;
        if (subChannelCount > 0)
            m_strSubChannelsReference = subChannelReferences;

        if (fullForm) {
            // bSwitching is passed as the job field stands when the page has been read.
            raise(QStringLiteral("GetAudioChannelsFertig"),
                  {m_ac3, m_lblNowDescription, m_lblCurrentName, m_strAudioReference,
                   m_strSubChannelsReference, bSwitching, QVariant::fromValue(subChannelsIndex),
                   QVariant::fromValue(audioIndex)});
        } else {
            raise(QStringLiteral("GetChannelsDescriptionFertig"),
                  {m_ac3, m_lblNowDescription, m_lblCurrentName});
        }
    } catch (const std::exception &error) {
        // For example, a missing audio box shows "No audio combo box was handed over", a carriage
        // return and "1". Only std::exception is caught, and the early return skips the final Done
        // message.
        showError(QString::fromStdString(error.what()) + QStringLiteral("\r") + QString::number(step));
        return;
    }
    yield();
    raise(QStringLiteral("Message"), {text(TextDone)});
}

} // namespace qhs::fernlow
