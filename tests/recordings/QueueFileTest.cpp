// Queue files: the bytes written, reading back, the old ANSI form and failures.
#include "recordings/QueueFile.h"
#include "platform/ui/Grid.h"
#include "recordings/QueueColumns.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qhs::recordings;
using qhs::ui::Grid;

namespace {

const char *const kKeys[] = {"IconStatus", "Name",          "Size",   "Files count", "IP",
                             "Source",     "Destination",   "Status", "Progress",    "Elapsed",
                             "Left",       "Speed",         "Bytes",  "User",        "Password",
                             "Port",       "FTPBUFFERZIFE", "Ref",    "Action"};

void addColumns(Grid &grid)
{
    for (const char *key : kKeys)
        grid.AddColumn(QLatin1String(key));
}

// A row as the queue fills it: numbers in Progress and Bytes.
void addRow(Grid &grid, const QString &name, const QVariant &progress, const QString &action)
{
    const int row = grid.AddRow();
    grid.CellDetails(row, 1, QVariant(), {}, 2);
    grid.SetCellValue(row, 2, name);
    grid.SetCellValue(row, 3, QStringLiteral("5,00 GB"));
    grid.SetCellValue(row, 4, QStringLiteral("5"));
    grid.SetCellValue(row, 5, QStringLiteral("192.168.0.9"));
    grid.SetCellValue(row, 6, QStringLiteral("/hdd/movie/") + name);
    grid.SetCellValue(row, 7, QStringLiteral("/home/u/") + name);
    if (progress.isValid())
        grid.SetCellValue(row, 9, progress);
    grid.SetCellValue(row, QueueColumn::Bytes, double(Q_INT64_C(5368709120)));
    grid.SetCellValue(row, QueueColumn::User, QStringLiteral("root"));
    grid.SetCellValue(row, QueueColumn::Password, QStringLiteral("secret"));
    grid.SetCellValue(row, QueueColumn::Port, QStringLiteral("21"));
    grid.SetCellValue(row, QueueColumn::FTPBUFFERZIFE, QStringLiteral("0"));
    grid.SetCellValue(row, QueueColumn::Ref, QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/") + name);
    grid.SetCellValue(row, QueueColumn::Action, action);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class QueueFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        addColumns(grid);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QTemporaryDir dir;
    Grid grid;
    QString error;
};

} // namespace

TEST_F(QueueFileTest, WritesUnfinishedRowsWithoutThePassword)
{
    addRow(grid, QStringLiteral("A.ts"), QVariant(), QStringLiteral("0"));
    addRow(grid, QStringLiteral("Done.ts"), 1.0, QStringLiteral("4"));
    addRow(grid, QStringLiteral("B \u00E4.ts"), 0.5, QStringLiteral("3"));
    const QString path = dir.filePath(QStringLiteral("q.que"));
    ASSERT_TRUE(WriteQueueFile(grid, path, error)) << error.toStdString();
    const QByteArray s("\\\\\\");
    const QByteArray expected =
        s + "A.ts" + s + "5,00 GB" + s + "5" + s + "192.168.0.9" + s + "/hdd/movie/A.ts" + s +
        "/home/u/A.ts" + s + s + s + s + s + s + "5368709120" + s + "root" + s + s + "21" + s + "0" + s +
        "1:0:1:0:0:0:0:0:0:0:/hdd/movie/A.ts" + s + "0\r\n" + s + "B \xC3\xA4.ts" + s + "5,00 GB" + s + "5" +
        s + "192.168.0.9" + s + "/hdd/movie/B \xC3\xA4.ts" + s + "/home/u/B \xC3\xA4.ts" + s + s + "0,5" + s +
        s + s + s + "5368709120" + s + "root" + s + s + "21" + s + "0" + s +
        "1:0:1:0:0:0:0:0:0:0:/hdd/movie/B \xC3\xA4.ts" + s + "3\r\n";
    EXPECT_EQ(readAll(path), expected);
    EXPECT_FALSE(readAll(path).contains("secret"));
}

TEST_F(QueueFileTest, EmptyQueueWritesNothingAndKeepsAnOldFile)
{
    const QString path = dir.filePath(QStringLiteral("q.que"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    EXPECT_TRUE(WriteQueueFile(grid, path, error));
    EXPECT_EQ(readAll(path), QByteArray("old"));
}

TEST_F(QueueFileTest, RoundTripGivesTheSameTextsAndNoPassword)
{
    addRow(grid, QStringLiteral("A.ts"), QVariant(), QStringLiteral("0"));
    addRow(grid, QStringLiteral("Done.ts"), 1.0, QStringLiteral("4"));
    addRow(grid, QStringLiteral("B \u00E4.ts"), 0.5, QStringLiteral("1"));
    const QString path = dir.filePath(QStringLiteral("q.que"));
    // A leftover queue.que in the program folder goes with any load.
    const QString leftover = QCoreApplication::applicationDirPath() + QStringLiteral("/queue.que");
    QFile(leftover).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteQueueFile(grid, path, error));

    Grid loaded;
    addColumns(loaded);
    ASSERT_TRUE(LoadQueueFile(loaded, path, error)) << error.toStdString();
    ASSERT_EQ(loaded.Rows(), 2);
    EXPECT_EQ(loaded.CellValue(1, 2).toString(), QStringLiteral("A.ts"));
    EXPECT_EQ(loaded.CellValue(2, 2).toString(), QStringLiteral("B \u00E4.ts"));
    EXPECT_EQ(loaded.CellValue(2, 9).toString(), QStringLiteral("0,5"));
    EXPECT_DOUBLE_EQ(CellNumber(loaded.CellValue(2, 9)), 0.5);
    EXPECT_DOUBLE_EQ(CellNumber(loaded.CellValue(2, QueueColumn::Bytes)), 5368709120.0);
    EXPECT_EQ(loaded.CellValue(2, QueueColumn::Password).toString(), QString());
    EXPECT_EQ(loaded.CellValue(2, QueueColumn::Action).toString(), QStringLiteral("1"));
    EXPECT_EQ(loaded.CellIcon(1, 1), -1);
    EXPECT_FALSE(QFile::exists(leftover));
}

TEST_F(QueueFileTest, ReadsAnsiLinesShortAndLongLines)
{
    const QString path = dir.filePath(QStringLiteral("old.que"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Windows-1252 "ä" (0xE4) is no UTF-8; a short line; a line with a 20th field.
    file.write("\\\\\\M\xE4rz.ts\r\n\\\\\\short\r\n" + QByteArray("f\\\\\\").repeated(19) + "extra\r\n");
    file.close();
    ASSERT_TRUE(LoadQueueFile(grid, path, error));
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.CellValue(1, 2).toString(), QStringLiteral("M\u00E4rz.ts"));
    EXPECT_EQ(grid.CellValue(2, 2).toString(), QStringLiteral("short"));
    EXPECT_FALSE(grid.CellValue(2, QueueColumn::Action).isValid());
    EXPECT_EQ(grid.CellValue(3, QueueColumn::Action).toString(), QStringLiteral("f"));
}

TEST_F(QueueFileTest, FailuresAreReported)
{
    EXPECT_FALSE(LoadQueueFile(grid, dir.filePath(QStringLiteral("missing.que")), error));
    EXPECT_FALSE(error.isEmpty());
    addRow(grid, QStringLiteral("A.ts"), QVariant(), QStringLiteral("0"));
    error.clear();
    EXPECT_FALSE(WriteQueueFile(grid, dir.filePath(QStringLiteral("no/such/folder/q.que")), error));
    EXPECT_FALSE(error.isEmpty());
}
