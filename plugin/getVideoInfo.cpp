/*
 * Reads a recording's event file named by the eit option and parses it as an EIT event, using the
 * tsid and onid packed from the ref option. It then writes its title, long description, length in
 * minutes and two component flags as VideoInfo. Any failure along the way returns an empty
 * VideoInfo document.
 */
#include "plugin/getVideoInfo.h"

#include "plugin/Quillhaven.h"
#include "plugin/firmware/EITEvent.h"
#include "plugin/firmware/eServiceReference.h"

#include <fcntl.h>
#include <unistd.h>

eString getVideoInfo::getData(eString options)
{
    eString result = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VideoInfo></VideoInfo>";
    std::map<eString, eString> opt = getRequestOptions(options, '&');
    const eServiceReference ref = string2ref(opt["ref"]);
    const eString eit = opt["eit"];

    // An empty eit option skips the open and counts as a failure.
    const int fd = eit.empty() ? -1 : ::open(receiverPath(eit).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result;
    unsigned char buffer[4096];
    // A single read of at most 4096 bytes; a file of 12 bytes or fewer is rejected.
    const ssize_t length = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (length <= 12)
        return result;

    const int tsidonid = ref.getTransportStreamID() << 16 | ref.getOriginalNetworkID();
    const EITEvent event(buffer, static_cast<std::size_t>(length), tsidonid);
    if (!event.isValid())
        return result;

    eString title = "n/a", longDescription = "n/a";
    LocalEventData().getLocalData(&event, &title, &longDescription);
    int ac3 = 0, format = 0;
    // Only component descriptors are looked at; each flag becomes 1 once any component matches and
    // is never reset.
    for (const auto &d : event.descriptor) {
        if (d->Tag() != DESCR_COMPONENT)
            continue;
        const auto *c = static_cast<const ComponentDescriptor *>(d.get());
        if (c->stream_content == 2 && c->component_type == 5)
            ac3 = 1;
        if (c->stream_content == 1 && (c->component_type == 2 || c->component_type == 3))
            format = 1;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VideoInfo>\n"
           "<event>\n<short_description>" +
           xmlEscape(title) + "</short_description>\n<long_description>" + xmlEscape(longDescription) +
           "</long_description>\n<movie_length>" + eString().sprintf("%d min", event.duration / 60) +
           "</movie_length>\n<ac3>" + eString().sprintf("%d", ac3) + "</ac3>\n<format>" +
           eString().sprintf("%d", format) + "</format>\n</event>\n</VideoInfo>";
}
