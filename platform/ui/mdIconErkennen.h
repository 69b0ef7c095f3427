#pragma once
// The icon the desktop shows for recording files (".ts"), whatever program handles them: the
// small one goes into the recordings grid's image list, the large one is the drag picture.
#include <QPixmap>

namespace mdIconErkennen {

QPixmap GetSmallRecordingIcon();
QPixmap GetLargeRecordingIcon();

} // namespace mdIconErkennen
