// What the download queue says when its file can't be written or read: the file (the link, where
// a link was refused) and the reason, not the bare system text.
#include "platform/ui/Grid.h"
#include "recordings/QueueColumns.h"
#include "recordings/QueueFile.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/WaitingFifo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qhs::recordings;

TEST(QueueFileMessages, NameTheFileAndTheReason)
{
    QTemporaryDir dataHome;
    recordingstest::useFreshProgramState(dataHome);
    QTemporaryDir dir;
    qhs::ui::Grid grid;
    // Makes every column from 1 through QueueColumn::PartSizes, so each queue column the reader
    // and the writer use exists.
    for (int column = 1; column <= QueueColumn::PartSizes; ++column)
        grid.AddColumn(QStringLiteral("c%1").arg(column));
    const int row = grid.AddRow();
    // One row with Action "0", so the writer has a row to write.
    grid.SetCellValue(row, QueueColumn::Action, QStringLiteral("0"));

    // The fifo's path exists but is not a regular file: this is the first case.
    const QString fifo = dir.filePath(QStringLiteral("fifo.que"));
    testsupport::WaitingFifo waiting(fifo);
    ASSERT_TRUE(waiting.made());
    const QString planted = dir.filePath(QStringLiteral("shared/planted.que"));
    // Only as root: the folder is made sticky and world-writable, and the link inside it is given
    // an owner other than root, the user running the test.
    if (::geteuid() == 0) {
        const QByteArray shared = QFile::encodeName(dir.filePath(QStringLiteral("shared")));
        ASSERT_EQ(::mkdir(shared.constData(), 01777), 0);
        ASSERT_EQ(::chmod(shared.constData(), 01777), 0);
        // The relative target "../fifo.que" resolves from shared/ to the fifo.
        ASSERT_EQ(::symlink("../fifo.que", QFile::encodeName(planted).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), 65534, gid_t(-1)), 0);
    }
    const struct
    {
        QString path;
        const char *reason;
    } cases[] = {
        {fifo, "not a regular file"},
        {planted, "another user's link"},
        {dir.filePath(QStringLiteral("gone/q.que")), "does not exist"},
    };
    for (const auto &c : cases) {
        if (c.path == planted && ::geteuid() != 0)
            continue; // making another user's link needs root
        SCOPED_TRACE(qPrintable(c.path));
        for (const bool writing : {true, false}) {
            QString error;
            // Both the writer and the loader must fail on each path, and each writes its message
            // into error.
            EXPECT_FALSE(writing ? WriteQueueFile(grid, c.path, error) : LoadQueueFile(grid, c.path, error));
            // The path appears in native separators, followed by ": " and then the reason.
            EXPECT_TRUE(error.contains(QDir::toNativeSeparators(c.path) + QStringLiteral(": ")))
                << qPrintable(error);
            EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
            // Named once, with the reason.
            EXPECT_EQ(error.count(QDir::toNativeSeparators(c.path)), 1) << qPrintable(error);
        }
    }
}
