#include "mainwindow/ClosingSaves.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ClosingLock.h"
#include "core/settings/SaveOnUnload.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/settings/TerminationHold.h"
#include "core/settings/mdFolder.h"

#include <QMessageBox>
#include <memory>

namespace qhs::ClosingSaves {

namespace {

// The close's files: the layouts first, then the settings files.
struct Pending
{
    std::size_t layouts = 0;
    std::unique_ptr<mdSettings::UnloadFiles> settings;
    std::unique_ptr<StoredFileWorker> worker;
};

// One main window, one close at a time.
std::unique_ptr<Pending> pending;

} // namespace

StoredFileWorker::File LayoutFile(const QString &layoutText, const QString &fileName)
{
    StoredFileWorker::File file;
    file.path = mdFolder::GetProgramDataFolder() + QLatin1Char('/') + fileName;
    file.bytes = ByteText::ToBytes(layoutText);
    file.options.keepReadOnly = true;
    return file;
}

void ShowLayoutError(QWidget *owner, const StoredFileError &error)
{
    QString heading = QStringLiteral("An error occurred trying to save the layout:");
    try {
        if (const QString text = mdLanguage::LoadLanguageString(4211); !text.isEmpty())
            heading = text;
    } catch (const RunTimeError &) {
    }
    QMessageBox::warning(owner, QStringLiteral("QuillhavenSuite"),
                         heading + QStringLiteral("\r\n") + StoredFileMessage(error));
}

void Start(std::vector<StoredFileWorker::File> layouts, qint16 windowState, QWidget *owner)
{
    Finish(owner);
    auto next = std::make_unique<Pending>();
    next->layouts = layouts.size();
    next->settings = std::make_unique<mdSettings::UnloadFiles>(windowState);
    std::vector<StoredFileWorker::File> files = std::move(layouts);
    for (StoredFileWorker::File &file : next->settings->files())
        files.push_back(std::move(file));
    // Taken here, before the window goes: a start of another copy from then on waits for the files.
    auto lock = std::make_shared<ClosingLock>();
    TerminationHold::Begin();
    next->worker = std::make_unique<StoredFileWorker>(
        std::move(files),
        [lock] {
            lock->take();
            // Saves handed over before the close are written first: the close's word is the last.
            StoredFileWriteQueue::WaitUntilWritten();
        },
        [lock] {
            lock->release();
            TerminationHold::End();
        });
    pending = std::move(next);
}

void Wait()
{
    if (pending)
        pending->worker->wait();
}

void Finish(QWidget *owner)
{
    // Taken first: a message's own event loop may come back here.
    const std::unique_ptr<Pending> done = std::move(pending);
    if (!done)
        return;
    const std::vector<StoredFileError> &failures = done->worker->wait();
    for (std::size_t i = 0; i < done->layouts; ++i)
        if (failures[i])
            ShowLayoutError(owner, failures[i]);
    done->settings->report({failures.begin() + static_cast<std::ptrdiff_t>(done->layouts), failures.end()},
                           owner);
}

} // namespace qhs::ClosingSaves
