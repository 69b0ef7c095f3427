#pragma once
// Stores the program's files the way the program does: the close's files (what the run changed,
// written onto what the disk holds then), the profiles and the language as their dialogs save them.
#include "core/helpers/mdLanguage.h"
#include "core/profiles/cProfileSettings.h"
#include "core/settings/ProgramState.h"
#include "core/settings/SaveOnUnload.h"
#include "core/settings/StoredFileWorker.h"
#include "core/settings/StoredFileWriteQueue.h"

#include <QStringList>

namespace testsupport {

// The close's settings files, written and reported at once: the report's lines, none where every
// file was saved (a failure shows the close's message).
inline QStringList storeAsTheClose(qint16 windowState = 0)
{
    const qhs::mdSettings::UnloadFiles files(windowState);
    qhs::StoredFileWorker worker(files.files());
    return files.report(worker.wait(), nullptr);
}

// The profiles as the profile dialogs save them, on the disk when this returns.
inline void storeProfiles()
{
    qhs::ProfileList->QueueSaveProfiles();
    qhs::StoredFileWriteQueue::WaitUntilWritten();
}

// The language as the chooser saves it, on the disk when this returns.
inline void storeLanguage()
{
    qhs::mdLanguage::QueueSaveLanguage();
    qhs::StoredFileWriteQueue::WaitUntilWritten();
}

} // namespace testsupport
