// Saves while the main window runs, on a disk whose every flush takes 100 ms (a USB stick, a network
// home): a queue file of the queue's most rows, a new profile with a password (the first one: its
// key file is made too) and a language chosen. window_thread_ms is how long the window's thread is
// held from the user's Save (or OK) until the window answers again; until_written_ms how long until
// the file is on the disk; toolkit_flushes are fdatasync's, the toolkit's own (its file dialog's
// settings file, which the program keeps it from writing). Goal: the window's thread under 100 ms;
// the flushes run behind it.
#include "bench/SlowFlushes.h"
#include "bench/WindowBenchMain.h"
#include "core/dialogs/frmLanguages.h"
#include "core/profiles/cProfileSettings.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/settings/ProgramState.h"
#include "core/settings/ProtectedData.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "platform/ui/Grid.h"
#include "recordings/DownloadQueue.h"
#include "recordings/QueueColumns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace {

using namespace qhs;

enum Save { QueueFile, Profile, Language };

// Answers the modal dialog that is up once the event loop runs.
void Answer(std::function<void(QWidget *)> answer)
{
    QTimer::singleShot(0, [answer = std::move(answer)] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            answer(dialog);
    });
}

// Presses the dialog's button as the user does, through the dialog's own loop; `pressed` starts then.
void Click(QWidget *dialog, const char *name, QElapsedTimer &pressed)
{
    auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
    pressed.start();
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
}

void FillQueue(ui::Grid &grid)
{
    recordings::AddQueueColumns(grid);
    for (int i = 1; i <= recordings::kMaxQueueRows; ++i) {
        const int row = grid.AddRow();
        const QString name = QStringLiteral("Recording %1.ts").arg(i);
        grid.SetCellValue(row, recordings::QueueColumn::Action, QStringLiteral("0"));
        grid.SetCellValue(row, recordings::QueueColumn::Name(), name);
        grid.SetCellValue(row, recordings::QueueColumn::Source(), QStringLiteral("/hdd/movie/") + name);
        grid.SetCellValue(row, recordings::QueueColumn::SourcePath, QStringLiteral("/hdd/movie/") + name);
        grid.SetCellValue(row, recordings::QueueColumn::Destination(),
                          QStringLiteral("/home/user/Videos/") + name);
        grid.SetCellValue(row, recordings::QueueColumn::Bytes, 1073741824.0);
        grid.SetCellValue(row, recordings::QueueColumn::FilesCount(), 1);
    }
}

void BM_SaveWithSlowFlushes(benchmark::State &state)
{
    const auto save = Save(state.range(0));
    QTemporaryDir folder;
    QWidget window;
    ui::Grid grid;
    std::unique_ptr<recordings::DownloadQueue> queue;
    if (save == QueueFile) {
        FillQueue(grid);
        queue = std::make_unique<recordings::DownloadQueue>(grid, &window);
    }
    double windowMs = 0;
    double writtenMs = 0;
    int flushes = 0;
    int toolkitFlushes = 0;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A profile's first password makes the key file: each iteration starts without one.
        QFile::remove(ProtectedData::KeyFilePath());
        ProfileList = std::make_shared<cProfileSettings>();
        FlushDelayMs = int(state.range(1));
        Flushes = 0;
        ToolkitFlushes = 0;
        QElapsedTimer pressed;
        switch (save) {
        case QueueFile:
            Answer([&](QWidget *dialog) {
                auto *files = qobject_cast<QFileDialog *>(dialog);
                files->setDirectory(folder.path());
                files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                    ->setText(QStringLiteral("queue%1.que").arg(iteration));
                pressed.start();
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            });
            queue->SaveQueueFile();
            break;
        case Profile:
            Answer([&](QWidget *dialog) {
                dialog->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("Box"));
                dialog->findChild<QLineEdit *>(QStringLiteral("txtPasswort"))
                    ->setText(QStringLiteral("geheim"));
                Click(dialog, "cmdSave", pressed);
            });
            frmNewProfiles().exec();
            break;
        case Language:
            Answer([&](QWidget *dialog) {
                auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
                list->setCurrentItem(
                    list->findItems(iteration % 2 ? QStringLiteral("English") : QStringLiteral("German"),
                                    Qt::MatchExactly)
                        .first());
                Click(dialog, "Command1", pressed);
            });
            frmLanguages().runModal();
            break;
        }
        const double held = double(pressed.nsecsElapsed()) / 1e6;
        StoredFileWriteQueue::WaitUntilWritten();
        QCoreApplication::processEvents();
        writtenMs += double(pressed.nsecsElapsed()) / 1e6;
        windowMs += held;
        flushes += Flushes;
        toolkitFlushes += ToolkitFlushes;
        FlushDelayMs = 0;
        ++iteration;
        state.SetIterationTime(held / 1000);
        state.ResumeTiming();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["window_thread_ms"] = windowMs / n;
    state.counters["until_written_ms"] = writtenMs / n;
    state.counters["flushes"] = flushes / n;
    state.counters["toolkit_flushes"] = toolkitFlushes / n;
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_SaveWithSlowFlushes)
    ->Args({QueueFile, 100})
    ->Args({Profile, 100})
    ->Args({Language, 100})
    ->ArgNames({"save", "flush_ms"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunWindowBenchmarks(argc, argv, [] { FirstTVListPending = true; });
}
