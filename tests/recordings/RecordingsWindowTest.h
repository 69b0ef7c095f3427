#pragma once
// The recordings view in the main window against the simulated receiver, with the real list,
// event-information and download servers: a receiver with the test's recordings, the toolbars'
// clicks through the window and the dialogs answered by a script.
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "platform/component/ClassRegistry.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadQueue.h"
#include "recordings/DownloadsView.h"
#include "recordings/MovieColumns.h"
#include "recordings/QueueColumns.h"
#include "recordings/RecordingsList.h"
#include "recordings/RecordingsView.h"
#include "tests/core/DialogScript.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <optional>

namespace recordingswindowtest {

constexpr int kGenerousMs = 60000;

using qhs::recordings::QueueColumn::Action;

// One recording of the receiver's data set: its file under /hdd/movie, the shown name, the slice
// sizes, and whether it has an event file and index marks.
inline QJsonObject recording(const QString &file, const QString &name, const QList<qint64> &slices,
                             bool eit = true, int indexmarks = 0)
{
    QJsonArray sizes;
    for (qint64 size : slices)
        sizes.append(double(size));
    QJsonObject r{{"file", QStringLiteral("/hdd/movie/") + file + QStringLiteral(".ts")},
                  {"description", name},
                  {"slices", sizes}};
    if (eit)
        r.insert("eit", QJsonObject{{"title", name}, {"text", QStringLiteral("Text ") + name}});
    if (indexmarks > 0)
        r.insert("indexmarks", indexmarks);
    return r;
}

class RecordingsWindowTest : public mainwindowtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        mainwindowtest::MainWindowTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qhs::component::setProgramFolder(testsupport::binDir());
        // Destination dialogs open (and make their folder) here, not in the user's folders.
        qhs::UserSettings.MarrowbyInitialDir = m_downloads.path();
    }
    void TearDown() override
    {
        mainwindowtest::MainWindowTest::TearDown();
        receiver.reset();
        qunsetenv("QHS_RECEIVER_FTP_PORT");
        QLocale::setDefault(QLocale::c());
    }

    // A receiver with these recordings and further data keys; the profile points at it.
    void startReceiver(const QJsonArray &recordings, const QJsonObject &more = {})
    {
        QJsonObject data = more;
        data.insert("recordings", recordings);
        QFile file(m_dir.filePath("recordings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(data).toJson());
        file.close();
        testsupport::SimulatedReceiver::Options options;
        options.dataFile = file.fileName();
        receiver.emplace(options);
        qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver->ftpPort()));
        qhs::CurrentProfile->IP = receiver->host();
        qhs::CurrentProfile->UserName = receiver->user();
        qhs::CurrentProfile->Passwort = receiver->password();
        qhs::CurrentProfile->HTTPPort = QString::number(receiver->httpPort());
    }
    // Sets a receiver file's modification time (UTC).
    void touch(const QString &name, const char *utc)
    {
        QFile file(receiver->localPath(QStringLiteral("/hdd/movie/") + name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << name.toStdString();
        QDateTime time = QDateTime::fromString(QLatin1String(utc), Qt::ISODate);
        time.setTimeSpec(Qt::UTC);
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    // The window in the recordings view.
    qhs::frmQuillhavenSuite &openView()
    {
        qhs::frmQuillhavenSuite &form = open();
        showView(2);
        form.Recordings().List()->TimeZone = QTimeZone("Europe/Berlin");
        return form;
    }
    // A click on a button of the window's toolbar, as the toolbar reports it.
    static void click(qhs::ui::Toolbar &bar, const QString &key)
    {
        const int index = bar.ButtonIndex(key);
        ASSERT_GE(index, 0) << key.toStdString();
        emit bar.ButtonClick(index);
    }
    void clickVideo(const QString &key) { click(*window().cToolbarVideoManager, key); }
    void clickQueue(const QString &key) { click(*window().cToolbarDownloadMovie, key); }

    // "GetRecList" and wait for the fill's end.
    void fill()
    {
        QSignalSpy ended(window().Recordings().List(), &qhs::recordings::RecordingsList::FetchEnded);
        clickVideo(QStringLiteral("GetRecList"));
        ASSERT_TRUE(testsupport::waitFor([&] { return ended.count() > 0; }, kGenerousMs));
    }
    qhs::ui::Grid &movies() { return *window().grdMovies; }
    qhs::ui::Grid &queue() { return *window().grdDownloadQueue; }
    // "" for a row the grid doesn't have (a reload empties it first).
    QString movieName(int row)
    {
        return row >= 1 && row <= movies().Rows()
                   ? movies().CellValue(row, qhs::recordings::NameColumn()).toString()
                   : QString();
    }
    int movieRow(const QString &name)
    {
        for (int row = 1; row <= movies().Rows(); ++row)
            if (movieName(row) == name)
                return row;
        return 0;
    }
    // Selects the rows of these recordings in the recordings grid.
    void selectMovies(const QStringList &names)
    {
        movies().SetSelectedRow(movieRow(names.value(0)));
        for (const QString &name : names.mid(1))
            movies().selectionModel()->select(movies().model()->index(movieRow(name) - 1, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Queues the selected recordings through the toolbar into `folder` (the folder chooser).
    void queueInto(const QStringList &names, const QString &folder)
    {
        selectMovies(names);
        dialogtest::DialogScript script;
        script.then([&](QWidget *dialog) {
            qobject_cast<QFileDialog *>(dialog)->setDirectory(folder);
            static_cast<QDialog *>(dialog)->accept();
        });
        clickVideo(QStringLiteral("DownloadMovie"));
    }
    QString action(int row) { return queue().CellValue(row, Action).toString(); }
    QStringList actions()
    {
        QStringList list;
        for (int row = 1; row <= queue().Rows(); ++row)
            list << action(row);
        return list;
    }
    QString queueText(int row, int column) { return queue().CellValue(row, column).toString(); }
    bool waitForActions(const QStringList &expected, int ms = kGenerousMs)
    {
        return testsupport::waitFor([&] { return actions() == expected; }, ms);
    }
    qint64 localSize(const QString &path) const { return QFileInfo(path).size(); }

    static QString text(qint16 id) { return qhs::mdLanguage::LoadLanguageString(id); }

    QTemporaryDir m_dir;
    QTemporaryDir m_downloads;
    std::optional<testsupport::SimulatedReceiver> receiver;
};

} // namespace recordingswindowtest
