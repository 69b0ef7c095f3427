// The program's file dialogs list a folder without reading any file in it: a file that never
// answers a read (a pipe, /proc/kmsg) cannot hang the window.
#include "platform/ui/FileDialogs.h"

#include "tests/support/PrintQString.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files of a folder that were opened since the watch began (the folder itself is left out).
class OpenedFiles
{
public:
    explicit OpenedFiles(const QString &folder) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        m_watching = m_fd >= 0 &&
                     inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    ~OpenedFiles() { close(m_fd); }
    bool watching() const { return m_watching; }
    QStringList names() const
    {
        QStringList opened;
        alignas(inotify_event) char buffer[4096];
        ssize_t size;
        while ((size = read(m_fd, buffer, sizeof buffer)) > 0)
            for (char *at = buffer; at < buffer + size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    opened << QFile::decodeName(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        opened.removeDuplicates();
        return opened;
    }

private:
    int m_fd;
    bool m_watching = false;
};

} // namespace

TEST(FileDialogs, AListedFolderHasNoFileReadAndTheDialogClosesAtOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A name without a type, one that names two types, and a pipe that nobody writes to.
    for (const char *name : {"recording", "film.ts"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x47\x40\x11\x10 some bytes");
    }
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);

    OpenedFiles opened(folder.path());
    ASSERT_TRUE(opened.watching());
    QElapsedTimer clock;
    clock.start();
    {
        auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), folder.path());
        qhs::ui::PrepareFileDialog(*dialog);
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        auto *model = dialog->findChild<QFileSystemModel *>();
        ASSERT_NE(model, nullptr);
        // Both files are listed (the pipe is a system file, which the dialog leaves out).
        EXPECT_TRUE(
            testsupport::waitFor([&] { return model->rowCount(model->index(folder.path())) >= 2; }, 20000));
        // The list has asked for every icon and type by now.
        testsupport::settle(1000);
        dialog->reject();
    }
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(opened.names(), QStringList());
}

// The list writes a file's size and date as the language chosen does, whatever the desktop's is.
TEST(FileDialogs, AListWritesSizesAndDatesInTheLanguageChosen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("Tatort.ts")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, 'x'));
    file.close();
    const QDateTime changed = QFileInfo(file).lastModified();
    for (const QLocale::Language language : {QLocale::German, QLocale::English}) {
        const QLocale chosen(language);
        SCOPED_TRACE(chosen.name().toStdString());
        QLocale::setDefault(chosen);
        auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), folder.path());
        qhs::ui::PrepareFileDialog(*dialog);
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        const QAbstractItemModel *model = list->model();
        ASSERT_TRUE(testsupport::waitFor([&] { return model->rowCount(list->rootIndex()) == 1; }));
        EXPECT_EQ(model->index(0, 1, list->rootIndex()).data().toString(), chosen.formattedDataSize(2000));
        EXPECT_EQ(model->index(0, 3, list->rootIndex()).data().toString(),
                  chosen.toString(changed, QLocale::ShortFormat));
    }
    QLocale::setDefault(QLocale::system());
}

// The toolkit's shared settings file is neither read nor written as a dialog comes and goes (its
// write flushes twice on the window's thread); within a run the next dialog without a start
// folder still opens where the last one was accepted.
TEST(FileDialogs, ADialogLeavesNoToolkitSettingsAndTheNextStartsWhereItEnded)
{
    QTemporaryDir config;
    QTemporaryDir folder;
    ASSERT_TRUE(config.isValid() && folder.isValid());
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString settings = config.filePath(QStringLiteral("QtProject.conf"));
    {
        // What another program left there is not read: it would send the dialog to its folder.
        QFile other(settings);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[FileDialog]\nlastVisited=file:///nowhere-else\n");
    }
    const auto contents = [&] {
        QFile file(settings);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString before = contents();
    {
        QFileDialog dialog(nullptr, QString(), folder.path());
        qhs::ui::PrepareFileDialog(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(folder.filePath(QStringLiteral("queue.que")));
        dialog.show();
        QMetaObject::invokeMethod(&dialog, "accept");
    }
    {
        QFileDialog next;
        qhs::ui::PrepareFileDialog(next);
        EXPECT_EQ(QDir(next.directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
    }
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("QtProject.conf")});
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// The names take the room the other columns leave until the user drags their width: that width then
// stays while the folder's entries change and the dialog is resized.
TEST(FileDialogs, AWidthTheUserGaveTheNamesStays)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto add = [&](const QString &name) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    add(QStringLiteral("Tatort.ts"));
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), folder.path());
    qhs::ui::PrepareFileDialog(*dialog);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->resize(900, 500);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QHeaderView *header = list->header();
    const auto othersWidth = [&] {
        int others = 0;
        for (int column = 1; column < header->count(); ++column)
            others += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
        return others;
    };
    // Before any drag the names fill what is left.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return header->sectionSize(0) == list->viewport()->width() - othersWidth(); }));

    const int divider = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(divider, y));
    QTest::mouseMove(header->viewport(), QPoint(divider - 120, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(divider - 120, y));
    const int chosen = header->sectionSize(0);
    ASSERT_LT(chosen, divider - 60);

    add(QStringLiteral("Zwei.ts"));
    const QAbstractItemModel *model = list->model();
    ASSERT_TRUE(testsupport::waitFor([&] { return model->rowCount(list->rootIndex()) == 2; }, 20000));
    dialog->resize(1000, 500);
    testsupport::settle(300);
    EXPECT_EQ(header->sectionSize(0), chosen);
    dialog->reject();
}
