#include "platform/ui/mdIconErkennen.h"
#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

namespace mdIconErkennen {

namespace {

constexpr int SmallIconSize = 16;
constexpr int LargeIconSize = 32;

// The icon theme's picture for the file type, found by name alone: no file is created.
QPixmap recordingIcon(int size)
{
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("recording.ts"));
    // ".ts" also names translation sources; a recording is the video type.
    QMimeType type;
    for (const QMimeType &candidate : types) {
        if (candidate.name().startsWith(QLatin1String("video/"))) {
            type = candidate;
            break;
        }
    }
    if (!type.isValid() && !types.isEmpty())
        type = types.first();

    QIcon icon;
    if (type.isValid()) {
        icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
    }
    // Without a theme icon the desktop shows its plain file picture.
    if (icon.isNull())
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    return icon.pixmap(size, size);
}

} // namespace

QPixmap GetSmallRecordingIcon()
{
    return recordingIcon(SmallIconSize);
}

QPixmap GetLargeRecordingIcon()
{
    return recordingIcon(LargeIconSize);
}

} // namespace mdIconErkennen
