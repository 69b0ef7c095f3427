/*
 * Builds the ImageInfo XML from the creator and version attributes of the image's version file,
 * the kernel text in /proc/version and the receiver model.
 */
#include "plugin/getImageInfo.h"

#include "plugin/Quillhaven.h"

eString getImageInfo::getData()
{
    eSystemInfo *info = eSystemInfo::instance();
    // Hardware type 4 keeps its version in /etc/image-version; every other type uses /.version.
    const eString versionFile = info->getHwType() == 4 ? "/etc/image-version" : "/.version";
    const eString creator = xmlEscape(getAttribute(versionFile, "creator"));
    const eString firmware = xmlEscape(firmwareLevel(getAttribute(versionFile, "version")));
    const eString kernel = xmlEscape(readFile("/proc/version"));
    return "<ImageInfo>\n"
           "<firmware>" +
           firmware +
           "</firmware>\n"
           "<creator>" +
           creator +
           "</creator>\n"
           "<model>" +
           eString(info->getModel()) +
           "</model>\n"
           "<kernel>" +
           kernel +
           "</kernel>\n"
           "</ImageInfo>\n";
}
