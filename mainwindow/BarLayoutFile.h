#pragma once
// A toolbar layout file of the program data folder (Channelbar.xml, VLCBar.xml) as one run keeps it:
// what the load found of it, and whether the user moved a band of its bar since. The close writes it
// only where the run changed it, so a copy that changed nothing never writes back the layout it read
// over another copy's.
#include "core/settings/StoredFileWorker.h"
#include "platform/ui/ReBar.h"

#include <QString>
#include <optional>

namespace qhs {

class BarLayoutFile
{
public:
    explicit BarLayoutFile(const QString &fileName) : m_fileName(fileName) {}

    // The file's layout, read at the load (forgetting what an earlier load found); nothing when there
    // is none. A file that can't be read is the user's, never written over; one that reads but holds
    // no layout text is set aside, saying so, and the close makes a new one. What is not a file (a
    // FIFO) is not waited on.
    std::optional<ui::ReBar::Layout> Read();
    // The end of a band drag on `bar` is this run's change of the layout.
    void Watch(ui::ReBar *bar);
    // The file the close writes for `bar`: none where the bar is as loaded, or where the file could
    // not be read. Where there was none and the bar is as built, it is made only where no other copy
    // made one meanwhile.
    std::optional<StoredFileWorker::File> Closing(const ui::ReBar &bar) const;
    const QString &FileName() const { return m_fileName; }

private:
    QString m_fileName;
    bool m_unreadable = false; // the user's file that could not be read: never written over
    bool m_read = false;       // its layout was taken
    bool m_notAFile = false;   // a folder or a FIFO in its place: the close says why it can't write
    bool m_changed = false;    // the user dragged a band of the bar
};

} // namespace qhs
