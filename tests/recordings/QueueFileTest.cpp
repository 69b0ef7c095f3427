// Queue files: the bytes written, reading back, the old ANSI form and failures.
#include "recordings/QueueFile.h"
#include "platform/ui/Grid.h"
#include "recordings/QueueColumns.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WaitingFifo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace qhs::recordings;
using qhs::ui::Grid;

namespace {

const char *const kKeys[] = {
    "IconStatus", "Name",     "Size",          "Files count", "IP",     "Source",     "Destination",
    "Status",     "Progress", "Elapsed",       "Left",        "Speed",  "Bytes",      "User",
    "Password",   "Port",     "FTPBUFFERZIFE", "Ref",         "Action", "SourcePath", "FromFile"};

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
    grid.SetCellValue(row, QueueColumn::Source(), QStringLiteral("/hdd/movie/") + name);
    SetSourcePath(grid, row);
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

const QByteArray kSeparator("\\\\\\");

// A queue file's line as this program writes it: a queued row of `name` into `destination`, with
// its Files count and Bytes.
QByteArray queueLine(const QByteArray &name, const QByteArray &destination, const QByteArray &files = "1",
                     const QByteArray &bytes = "413600")
{
    const QByteArray &s = kSeparator;
    return s + name + s + s + files + s + s + "/hdd/movie/a.ts" + s + destination + s.repeated(6) + bytes +
           s.repeated(6) + "0\r\n";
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
        recordingstest::useFreshProgramState(dataHome);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        addColumns(grid);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Writes `bytes` as the file `name` in the test's folder.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Loads `path` into a fresh grid of the queue's columns. How long such odd files take is
    // measured in bench_recordings.
    bool load(Grid &loaded, const QString &path)
    {
        addColumns(loaded);
        return LoadQueueFile(loaded, path, error);
    }

    QTemporaryDir dataHome;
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
    // The mark of a file whose cells are escaped, then the rows.
    const QByteArray expected =
        "\xEF\xBB\xBF" + s + "A.ts" + s + "5,00 GB" + s + "5" + s + "192.168.0.9" + s + "/hdd/movie/A.ts" +
        s + "/home/u/A.ts" + s + s + s + s + s + s + "5368709120" + s + "root" + s + s + "21" + s + "0" + s +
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
    // Each row shows the icon of its state: a queued one and a running one (no server runs it) wait.
    EXPECT_EQ(loaded.CellIcon(1, 1), QueueIcon::Waiting);
    EXPECT_EQ(loaded.CellIcon(2, 1), QueueIcon::Waiting);
    EXPECT_FALSE(QFile::exists(leftover));
}

TEST_F(QueueFileTest, ReadsAnsiLinesShortAndLongLines)
{
    const QString path = dir.filePath(QStringLiteral("old.que"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Windows-1252 "ä" (0xE4) is no UTF-8; a line that ends with Bytes; a line with a 20th field.
    const QByteArray s("\\\\\\");
    const QByteArray toDestination = s + "x" + s + "1" + s + "x" + s + "x" + s;
    const QByteArray toBytes = s.repeated(6) + "1";
    file.write(s + "M\xE4rz.ts" + toDestination + "/home/u/M\xE4rz.ts" + toBytes + "\r\n" + s + "short" +
               toDestination + "/home/u/short.ts" + toBytes + "\r\n" + "f" + s + "f" + toDestination +
               "/home/u/f" + s + QByteArray("f\\\\\\").repeated(5) + "1" + s +
               QByteArray("f\\\\\\").repeated(6) + "extra\r\n");
    file.close();
    ASSERT_TRUE(LoadQueueFile(grid, path, error));
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.CellValue(1, 2).toString(), QStringLiteral("M\u00E4rz.ts"));
    EXPECT_EQ(grid.CellValue(2, 2).toString(), QStringLiteral("short"));
    EXPECT_FALSE(grid.CellValue(2, QueueColumn::Action).isValid());
    EXPECT_EQ(grid.CellValue(3, QueueColumn::Action).toString(), QStringLiteral("f"));
}

// Only a row's cells are read: megabytes of separators after them (a file from anywhere) change
// nothing, with the mark and without.
TEST_F(QueueFileTest, SeparatorsPastTheRowsCellsAreNotRead)
{
    const QByteArray s("\\\\\\");
    const QByteArray cells = queueLine("a.ts", "/home/u/a.ts").chopped(2);
    for (const QByteArray &mark : {QByteArray("\xEF\xBB\xBF"), QByteArray()}) {
        SCOPED_TRACE(mark.isEmpty() ? "without the mark" : "with the mark");
        const QString path = writeFile(QStringLiteral("separators.que"),
                                       mark + cells + s.repeated(16 * 1024 * 1024) + "\r\n" + cells + "\r\n");
        Grid loaded;
        ASSERT_TRUE(load(loaded, path));
        ASSERT_EQ(loaded.Rows(), 2);
        for (int row = 1; row <= 2; ++row) {
            EXPECT_EQ(loaded.CellValue(row, 2).toString(), QStringLiteral("a.ts"));
            EXPECT_EQ(loaded.CellValue(row, QueueColumn::Destination()).toString(),
                      QStringLiteral("/home/u/a.ts"));
            EXPECT_EQ(loaded.CellValue(row, QueueColumn::Action).toString(), QStringLiteral("0"));
        }
    }
}

TEST_F(QueueFileTest, FailuresAreReported)
{
    EXPECT_FALSE(LoadQueueFile(grid, dir.filePath(QStringLiteral("missing.que")), error));
    EXPECT_FALSE(error.isEmpty());
    // A FIFO is reported, not waited on.
    const QString fifo = dir.filePath(QStringLiteral("fifo.que"));
    {
        testsupport::WaitingFifo waiting(fifo);
        ASSERT_TRUE(waiting.made());
        error.clear();
        EXPECT_FALSE(LoadQueueFile(grid, fifo, error));
        EXPECT_TRUE(error.contains(fifo)) << error.toStdString();
    }
    addRow(grid, QStringLiteral("A.ts"), QVariant(), QStringLiteral("0"));
    error.clear();
    EXPECT_FALSE(WriteQueueFile(grid, dir.filePath(QStringLiteral("no/such/folder/q.que")), error));
    EXPECT_FALSE(error.isEmpty());
}

// The read is a worker's while the window's thread may change the language: why a file could not be
// opened comes back as a value, and its text is made where the file is taken, in the language then.
TEST_F(QueueFileTest, WhyAFileCantBeOpenedIsMadeTextWhereItIsTaken)
{
    // The texts of a language looked up stay in memory: once its file is gone, a lookup still
    // answering shows that the read looked one up.
    QTemporaryDir languages;
    QFile probe(languages.filePath(QStringLiteral("Probe.lang")));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    probe.write("1773=probe\n4200=%1: probe %2\n");
    probe.close();
    const QueueRowForm form(grid);
    const QByteArray folder = qgetenv("QHS_LANGUAGES_DIR");
    qputenv("QHS_LANGUAGES_DIR", QFile::encodeName(languages.path()));
    qhs::LanguageId = QStringLiteral("Resource.Probe");
    const QString path = dir.filePath(QStringLiteral("missing.que"));
    QueueFileRows read = ReadQueueFile(path, form);
    ASSERT_TRUE(probe.remove());
    EXPECT_THROW(qhs::mdLanguage::LoadLanguageString(1773), qhs::RunTimeError) << "the read made a text";
    qputenv("QHS_LANGUAGES_DIR", folder);
    qhs::LanguageId = QStringLiteral("Resource.German");

    EXPECT_EQ(read.refusal, QueueFileRows::Refusal::Unreadable);
    EXPECT_FALSE(TakeQueueFile(grid, std::move(read), path, error));
    EXPECT_TRUE(error.startsWith(qhs::mdLanguage::LoadLanguageString(1773))) << error.toStdString();
    EXPECT_TRUE(error.contains(qhs::mdLanguage::LoadLanguageString(4206))) << error.toStdString();
}

// A disk too full for the new file keeps the old one whole and says so; nothing is left beside it.
TEST_F(QueueFileTest, AFullDiskKeepsTheOldFileAndSaysSo)
{
    const QString path = dir.filePath(QStringLiteral("q.que"));
    const QByteArray old = QByteArray("\xEF\xBB\xBF") + "old queue\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    for (int i = 0; i < 50; ++i)
        addRow(grid, QStringLiteral("Recording %1.ts").arg(i), QVariant(), QStringLiteral("0"));
    bool written = true;
    {
        testsupport::FileSizeLimit full(4096);
        written = WriteQueueFile(grid, path, error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.startsWith(recordingstest::text(1772) + path)) << error.toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("q.que")});
}

// A cell with a line end (a receiver's recording name) or ending in a backslash reads back as the
// same cell: the file never gains a row or moves a backslash into the next cell.
TEST_F(QueueFileTest, CellsWithLineEndsAndBackslashesReadBackCellForCell)
{
    const QString name = QStringLiteral("Tatort\r\n\\\\\\\\\\\\/home/u/.bashrc\\");
    addRow(grid, name, QVariant(), QStringLiteral("0"));
    grid.SetCellValue(1, 7, QStringLiteral("/home/u/Tatort.ts")); // a plain destination is taken
    grid.SetCellValue(1, 3, QStringLiteral("ends with a backslash\\"));
    grid.SetCellValue(1, 5, QStringLiteral("\\x41 stays as typed"));
    grid.SetCellValue(1, 8, QStringLiteral("tab\there, NUL") + QChar(0));
    const QString path = dir.filePath(QStringLiteral("q.que"));
    ASSERT_TRUE(WriteQueueFile(grid, path, error)) << error.toStdString();
    const QByteArray bytes = readAll(path);
    EXPECT_EQ(bytes.count("\r\n"), 1);
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    Grid loaded;
    addColumns(loaded);
    ASSERT_TRUE(LoadQueueFile(loaded, path, error)) << error.toStdString();
    ASSERT_EQ(loaded.Rows(), 1);
    for (int column = 1; column <= loaded.Columns(); ++column) {
        if (column == QueueColumn::Password || column == QueueColumn::FromFile)
            continue;
        SCOPED_TRACE(column);
        const QVariant written = grid.CellValue(1, column);
        EXPECT_EQ(loaded.CellValue(1, column).toString(), written.typeId() == QMetaType::Double
                                                              ? NumberText(written.toDouble())
                                                              : written.toString());
    }
}

// A row whose destination is not a plain file path is shown failed, with why; the others keep their
// state. Every row read is marked as coming from a file.
TEST_F(QueueFileTest, RowsWithoutAPlainDestinationAreShownFailed)
{
    const QString folder = dir.path();
    // A folder's subfolder, also through a link, is no file path; a file beside them is. Rows of
    // one folder come before and after rows of others.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("recordings/sub")));
    ASSERT_TRUE(
        QFile::link(folder + QStringLiteral("/recordings/sub"), folder + QStringLiteral("/recordings/link")));
    const QString recordings = folder + QStringLiteral("/recordings/");
    const struct
    {
        QString destination;
        bool taken;
    } cases[] = {
        {QStringLiteral("/home/u/Tatort.ts"), true},
        {QStringLiteral("relative/Tatort.ts"), false},
        {QStringLiteral("/home/u/../../etc/passwd"), false},
        {QStringLiteral("/home/u//Tatort.ts"), false},
        {QStringLiteral("/home/u/Tatort.ts\n"), false},
        {folder, false},
        {QString(), false},
        {recordings + QStringLiteral("Tatort.ts"), true},
        {recordings + QStringLiteral("sub"), false},
        {recordings + QStringLiteral("link"), false},
        {folder + QStringLiteral("/Tatort.ts"), true},
        {recordings + QStringLiteral("sub"), false},
        {recordings + QStringLiteral("sub/Tatort.ts"), true},
    };
    const QByteArray s("\\\\\\");
    QByteArray content("\xEF\xBB\xBF");
    for (const auto &c : cases) {
        QByteArray destination = c.destination.toUtf8();
        destination.replace("\n", "\\x0A");
        content += queueLine("x", destination);
    }
    const QString path = dir.filePath(QStringLiteral("foreign.que"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    ASSERT_TRUE(LoadQueueFile(grid, path, error));
    ASSERT_EQ(grid.Rows(), int(std::size(cases)));
    for (int row = 1; row <= grid.Rows(); ++row) {
        const auto &c = cases[row - 1];
        SCOPED_TRACE(c.destination.toStdString());
        EXPECT_EQ(grid.CellValue(row, QueueColumn::Destination()).toString(), c.destination);
        EXPECT_EQ(grid.CellValue(row, QueueColumn::Action).toString(),
                  QString::fromLatin1(c.taken ? "0" : "3"));
        EXPECT_EQ(grid.CellValue(row, QueueColumn::Status()).toString(),
                  c.taken ? QString() : recordingstest::text(3123));
        EXPECT_EQ(grid.CellIcon(row, QueueColumn::IconStatus()),
                  c.taken ? QueueIcon::Waiting : QueueIcon::Failed);
        EXPECT_EQ(grid.CellValue(row, QueueColumn::FromFile).toString(), QStringLiteral("1"));
    }
}

// This thread without the rights that pass over a folder's permissions (as root it has them), so
// that a folder without read permission cannot be listed; they come back at the end.
class WithoutOverridingRights
{
public:
    WithoutOverridingRights()
    {
        m_saved = ::syscall(SYS_capget, &m_header, m_before) == 0;
        __user_cap_data_struct fewer[2] = {m_before[0], m_before[1]};
        fewer[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_saved = m_saved && ::syscall(SYS_capset, &m_header, fewer) == 0;
    }
    ~WithoutOverridingRights()
    {
        if (m_saved)
            ::syscall(SYS_capset, &m_header, m_before);
    }
    bool saved() const { return m_saved; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_before[2]{};
    bool m_saved = false;
};

// Where a destination's folder cannot be listed (here: no read permission), each of its paths is
// looked at: a subfolder is still no file path.
TEST_F(QueueFileTest, DestinationsInAFolderThatCannotBeListedAreLookedAtOneByOne)
{
    const QString folder = dir.filePath(QStringLiteral("recordings"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("recordings/sub")));
    const QByteArray recordings = QFile::encodeName(folder) + "/";
    const QString path =
        writeFile(QStringLiteral("q.que"), "\xEF\xBB\xBF" + queueLine("a", recordings + "sub") +
                                               queueLine("b", recordings + "Tatort.ts"));
    Grid loaded;
    addColumns(loaded);
    ASSERT_EQ(::chmod(recordings.constData(), 0300), 0);
    bool taken = false;
    {
        const WithoutOverridingRights rights;
        ASSERT_TRUE(rights.saved());
        ASSERT_EQ(::opendir(recordings.constData()), nullptr);
        taken = LoadQueueFile(loaded, path, error);
    }
    ::chmod(recordings.constData(), 0700);
    ASSERT_TRUE(taken) << error.toStdString();
    ASSERT_EQ(loaded.Rows(), 2);
    EXPECT_EQ(loaded.CellValue(1, QueueColumn::Action).toString(), QStringLiteral("3"));
    EXPECT_EQ(loaded.CellValue(1, QueueColumn::Status()).toString(), recordingstest::text(3123));
    EXPECT_EQ(loaded.CellValue(2, QueueColumn::Action).toString(), QStringLiteral("0"));
}

// A file written before cells were escaped (no mark) reads exactly as it was written: "\x41" in a
// cell stays those four characters.
TEST_F(QueueFileTest, AFileWithoutTheMarkReadsAsWritten)
{
    const QByteArray s("\\\\\\");
    const QString path = dir.filePath(QStringLiteral("old.que"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(s + "Folge \\x41.ts" + s + "x" + s + "1" + s + s + "/hdd/movie/x.ts" + s +
               "/home/u/Folge \\x41.ts" + s.repeated(6) + "1\r\n");
    file.close();
    ASSERT_TRUE(LoadQueueFile(grid, path, error));
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("Folge \\x41.ts"));
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Destination()).toString(),
              QStringLiteral("/home/u/Folge \\x41.ts"));
}

// A row with a cell longer than any name or path is left out with why, and the rows around it are
// taken, with the mark and without.
TEST_F(QueueFileTest, ARowWithACellLongerThanAnyNameOrPathIsLeftOut)
{
    const QByteArray s("\\\\\\");
    const auto row = [&](const QByteArray &name) { return queueLine(name, "/home/u/a.ts"); };
    const struct
    {
        const char *name;
        QByteArray mark, line;
    } cases[] = {
        {"a 20 MB name", "\xEF\xBB\xBF", row(QByteArray(20 * 1024 * 1024, 'n'))},
        {"20 MB of escapes", "\xEF\xBB\xBF", row(QByteArray("\\x41").repeated(5 * 1024 * 1024))},
        {"a 20 MB last cell", QByteArray(),
         row("a.ts").replace("\\0\r\n", "\\" + QByteArray(20 * 1024 * 1024, '0') + "\r\n")},
        {"one cell past the longest", QByteArray(), row(QByteArray(64 * 1024 + 1, 'n'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            writeFile(QStringLiteral("huge.que"), c.mark + row("a.ts") + c.line + row("a.ts"));
        Grid loaded;
        EXPECT_FALSE(load(loaded, path));
        EXPECT_EQ(error, recordingstest::takenWithRowsLeftOut(path, 2, 1,
                                                              {recordingstest::text(3900).arg(1).arg(2)}));
        ASSERT_EQ(loaded.Rows(), 2);
        for (int r = 1; r <= 2; ++r)
            EXPECT_EQ(loaded.CellValue(r, QueueColumn::Name()).toString(), QStringLiteral("a.ts"));
    }
}

// The longest cells this program writes read back: a name of backslashes at the longest a path can
// be, and a status text that quotes the receiver at length, cut to what a cell holds.
TEST_F(QueueFileTest, TheLongestCellsWrittenReadBack)
{
    const QString name = QString(4095, QLatin1Char('\\'));
    addRow(grid, name, QVariant(), QStringLiteral("3"));
    const QString status = QString(40000, QChar(0x00E4));
    grid.SetCellValue(1, QueueColumn::Status(), status);
    const QString path = dir.filePath(QStringLiteral("q.que"));
    ASSERT_TRUE(WriteQueueFile(grid, path, error)) << error.toStdString();
    Grid loaded;
    addColumns(loaded);
    ASSERT_TRUE(LoadQueueFile(loaded, path, error)) << error.toStdString();
    ASSERT_EQ(loaded.Rows(), 1);
    EXPECT_EQ(loaded.CellValue(1, QueueColumn::Name()).toString(), name);
    EXPECT_EQ(loaded.CellValue(1, QueueColumn::Status()).toString(), status.left(16 * 1024));
}

// A row with a cell longer than a queue file's cell (other than a status text, which is cut) is not
// written, and the save says so: no queue file holds a row that its reader leaves out.
TEST_F(QueueFileTest, ARowWithACellLongerThanAQueueFileHoldsIsNotWritten)
{
    addRow(grid, QStringLiteral("A.ts"), QVariant(), QStringLiteral("0"));
    addRow(grid, QString(64 * 1024 + 1, QLatin1Char('n')), QVariant(), QStringLiteral("0"));
    addRow(grid, QStringLiteral("B.ts"), QVariant(), QStringLiteral("0"));
    const QString path = dir.filePath(QStringLiteral("q.que"));
    EXPECT_FALSE(WriteQueueFile(grid, path, error));
    EXPECT_EQ(error, recordingstest::text(4241).arg(1).arg(2));
    Grid loaded;
    ASSERT_TRUE(load(loaded, path)) << error.toStdString();
    ASSERT_EQ(loaded.Rows(), 2);
    EXPECT_EQ(loaded.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("A.ts"));
    EXPECT_EQ(loaded.CellValue(2, QueueColumn::Name()).toString(), QStringLiteral("B.ts"));
}

// A row whose Bytes or Files count is not the plain digits this program writes, or out of their
// range, is left out with the line it came from: read in any locale, a "1.000" or "1e3" is no
// count, an empty Files count asks for no recording and an empty Bytes is no floor. The counts of
// earlier builds read as ever.
TEST_F(QueueFileTest, ARowWhoseCountsAreNoPlainDigitsIsLeftOutWithItsLine)
{
    enum Read { Taken, NoNumber, OutOfRange };
    const struct
    {
        const char *name;
        QByteArray files, bytes;
        Read read;
    } cases[] = {
        {"as written", "2", "5368709120", Taken},
        {"no floor, one file", "1", "0", Taken},
        // Bytes up to the most the download server takes: one range for both.
        {"the most of each", "32767", "17592186044415", Taken},
        {"Files count empty", "", "413600", NoNumber},
        {"Files count 0", "0", "413600", OutOfRange},
        {"Files count 1e3", "1e3", "413600", NoNumber},
        {"Files count 1.0", "1.0", "413600", NoNumber},
        {"Files count x", "x", "413600", NoNumber},
        {"Files count past the queue's", "40000", "413600", OutOfRange},
        {"Files count 32768", "32768", "413600", OutOfRange},
        {"Bytes empty", "2", "", NoNumber},
        {"Bytes a blank", "2", " ", NoNumber},
        {"Bytes 1e3", "2", "1e3", NoNumber},
        {"Bytes 1.000", "2", "1.000", NoNumber},
        {"Bytes 1,5", "2", "1,5", NoNumber},
        {"Bytes 12ab", "2", "12ab", NoNumber},
        {"Bytes below 0", "2", "-1", NoNumber},
        {"Bytes with a sign", "2", "+1", NoNumber},
        {"Bytes 2^44", "2", "17592186044416", OutOfRange},
        {"Bytes 2^53", "2", "9007199254740992", OutOfRange},
        {"Bytes 2^53 + 1", "2", "9007199254740993", OutOfRange},
        {"Bytes past 64 bits", "2", "99999999999999999999999", OutOfRange},
        {"Bytes in other digits", "2", "\xD9\xA5", NoNumber},
        {"Files count 0, Bytes no number", "0", "1e3", NoNumber},
    };
    QByteArray content;
    QStringList expected;
    for (const auto &c : cases) {
        content += queueLine("a.ts", "/home/u/a.ts", c.files, c.bytes);
        if (c.read == Taken)
            expected.append(QString::fromLatin1(c.bytes));
    }
    const auto count = [&cases](Read read) {
        return int(std::count_if(std::begin(cases), std::end(cases),
                                 [read](const auto &c) { return c.read == read; }));
    };
    // Read alike in a locale with a decimal comma and in one with a decimal point.
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        QLocale::setDefault(locale);
        for (const QByteArray &mark : {QByteArray("\xEF\xBB\xBF"), QByteArray()}) {
            SCOPED_TRACE(
                (locale.name() + (mark.isEmpty() ? " without the mark" : " with the mark")).toStdString());
            Grid loaded;
            const QString path = writeFile(QStringLiteral("numbers.que"), mark + content);
            EXPECT_FALSE(load(loaded, path));
            EXPECT_EQ(error, recordingstest::takenWithRowsLeftOut(
                                 path, count(Taken), count(NoNumber) + count(OutOfRange),
                                 {recordingstest::text(4071).arg(count(NoNumber)).arg(4),
                                  recordingstest::text(4420).arg(count(OutOfRange)).arg(5)}));
            QStringList taken;
            for (int r = 1; r <= loaded.Rows(); ++r)
                taken.append(loaded.CellValue(r, QueueColumn::Bytes).toString());
            EXPECT_EQ(taken, expected);
        }
    }
}

// Bytes and Files count are written in ASCII digits in a locale with digits of its own, and read back.
TEST_F(QueueFileTest, CountsAreWrittenInAsciiDigitsInEveryLocale)
{
    const QLocale own(QLocale::Arabic, QLocale::Egypt);
    ASSERT_NE(own.toString(5), QStringLiteral("5")) << "the locale writes ASCII digits";
    QLocale::setDefault(own);
    addRow(grid, QStringLiteral("A.ts"), QVariant(), QStringLiteral("0"));
    grid.SetCellValue(1, QueueColumn::FilesCount(), 5);
    const QString path = dir.filePath(QStringLiteral("q.que"));
    ASSERT_TRUE(WriteQueueFile(grid, path, error)) << error.toStdString();
    const QList<QByteArray> cells = readAll(path).chopped(2).split('\\');
    ASSERT_EQ(cells.size(), 3 * 18 + 1);
    EXPECT_EQ(cells.at(3 * (QueueColumn::FilesCount() - 1)), QByteArray("5"));
    EXPECT_EQ(cells.at(3 * (QueueColumn::Bytes - 1)), QByteArray("5368709120"));
    Grid loaded;
    ASSERT_TRUE(load(loaded, path)) << error.toStdString();
    ASSERT_EQ(loaded.Rows(), 1);
    EXPECT_EQ(loaded.CellValue(1, QueueColumn::Bytes).toString(), QStringLiteral("5368709120"));
}

// A file larger than any queue file a user's queue gives is refused before it is read, naming it,
// and the queue is kept: just past the largest, and a gigabyte that reading would hold in memory.
// The largest queue a user can have in practice fits: its most rows, each with paths far longer
// than users' paths, a name at the longest a file name can be and a status naming two paths.
TEST_F(QueueFileTest, AFileLargerThanAnyQueueFileIsRefusedUnread)
{
    const QString longPath = QStringLiteral("/home/u/") + QString(2048 - 8, QLatin1Char('p'));
    addRow(grid, QString(255, QLatin1Char('n')), QVariant(), QStringLiteral("3"));
    grid.SetCellValue(1, QueueColumn::Source(), longPath);
    SetSourcePath(grid, 1);
    grid.SetCellValue(1, QueueColumn::Destination(), longPath);
    grid.SetCellValue(1, QueueColumn::Ref, QStringLiteral("1:0:1:0:0:0:0:0:0:0:") + longPath);
    grid.SetCellValue(1, QueueColumn::Status(), QStringList(2, longPath).join(QLatin1Char(' ')));
    const QString written = dir.filePath(QStringLiteral("row.que"));
    ASSERT_TRUE(WriteQueueFile(grid, written, error)) << error.toStdString();
    EXPECT_LE(3 + (QFileInfo(written).size() - 3) * kMaxQueueRows, kMaxQueueFileBytes);
    grid.Clear();

    for (const qint64 size : {kMaxQueueFileBytes + 1, qint64(1) << 30}) {
        SCOPED_TRACE(size);
        const QString path = dir.filePath(QStringLiteral("huge.que"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(queueLine("a.ts", "/home/u/a.ts"));
        // Sparse: no disk is filled.
        ASSERT_TRUE(file.resize(size));
        file.close();
        grid.Clear();
        addRow(grid, QStringLiteral("Queued.ts"), QVariant(), QStringLiteral("0"));
        EXPECT_FALSE(LoadQueueFile(grid, path, error));
        EXPECT_EQ(error, recordingstest::text(4240) + path);
        ASSERT_EQ(grid.Rows(), 1);
        EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("Queued.ts"));
    }
}

// Only rows count toward the queue's rows: a file of rows is taken up to where the queue is full,
// and the message names the rows past it from the line of the first; one of empty lines holds no
// row and is refused.
TEST_F(QueueFileTest, ManyShortLinesOnlyRowsCountTowardTheQueue)
{
    const QByteArray s("\\\\\\");
    const QByteArray shortRow =
        s + "a.ts" + s + s + "1" + s + s + "/hdd/movie/a.ts" + s + "/home/u/a.ts" + s.repeated(6) + "0\r\n";
    const struct
    {
        const char *name;
        QByteArray content;
        int rows;
        int leftOut, firstLeftOut; // rows past the queue's most, the line of the first
    } cases[] = {
        {"65,536 empty lines", QByteArray("\n").repeated(65536), 0, 0, 0},
        {"65,536 empty lines after the mark", "\xEF\xBB\xBF" + QByteArray("\r\n").repeated(65536), 0, 0, 0},
        {"the mark alone", "\xEF\xBB\xBF", 0, 0, 0},
        {"100,000 short rows", shortRow.repeated(100000), kMaxQueueRows, 100000 - kMaxQueueRows,
         kMaxQueueRows + 1},
        {"rows between empty lines", ("\r\n" + shortRow).repeated(kMaxQueueRows + 1), kMaxQueueRows, 1,
         2 * (kMaxQueueRows + 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("lines.que"), c.content);
        Grid loaded;
        EXPECT_FALSE(load(loaded, path));
        EXPECT_EQ(error, c.rows == 0 ? recordingstest::text(4112) + QDir::toNativeSeparators(path)
                                     : recordingstest::takenWithRowsLeftOut(
                                           path, c.rows, c.leftOut,
                                           {recordingstest::text(4821).arg(c.leftOut).arg(c.firstLeftOut)}));
        EXPECT_EQ(loaded.Rows(), c.rows);
    }
}

// The rows that ran stay above a file's rows and take their room in the queue: the file's first
// rows are taken, up to the queue's most, and the message says so.
TEST_F(QueueFileTest, RowsThatRanStayAndTakeTheirRoomInTheQueue)
{
    addRow(grid, QStringLiteral("Done.ts"), 1.0, QStringLiteral("4"));
    addRow(grid, QStringLiteral("Waiting.ts"), QVariant(), QStringLiteral("0"));
    addRow(grid, QStringLiteral("Failed.ts"), 0.5, QStringLiteral("3"));
    addRow(grid, QStringLiteral("Unstarted.ts"), QVariant(), QString());
    const QString path =
        writeFile(QStringLiteral("full.que"), queueLine("a.ts", "/home/u/a.ts").repeated(kMaxQueueRows));
    EXPECT_FALSE(LoadQueueFile(grid, path, error));
    EXPECT_EQ(error,
              recordingstest::takenWithRowsLeftOut(
                  path, kMaxQueueRows - 2, 2, {recordingstest::text(4821).arg(2).arg(kMaxQueueRows - 1)}));
    ASSERT_EQ(grid.Rows(), kMaxQueueRows);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("Done.ts"));
    EXPECT_EQ(grid.CellValue(2, QueueColumn::Name()).toString(), QStringLiteral("Failed.ts"));
    EXPECT_EQ(grid.CellValue(2, QueueColumn::Progress()).toDouble(), 0.5);
    EXPECT_EQ(grid.CellIcon(2, QueueColumn::IconStatus()), 2);
    EXPECT_EQ(grid.CellValue(3, QueueColumn::Name()).toString(), QStringLiteral("a.ts"));
    EXPECT_EQ(grid.CellValue(kMaxQueueRows, QueueColumn::FromFile).toString(), QStringLiteral("1"));
}

// A file taken with rows left out for the queue's room says how many of its rows were taken and
// how many left out, from which line, beside the rows left out for other reasons.
TEST_F(QueueFileTest, AFileThatFillsTheQueueSaysWhatItTookAndLeftOut)
{
    const QByteArray row = queueLine("a.ts", "/home/u/a.ts");
    const QByteArray longRow = queueLine(QByteArray(64 * 1024 + 1, 'n'), "/home/u/a.ts");
    const struct
    {
        const char *name;
        bool finished; // a finished download in the queue before
        QByteArray content;
        int taken, leftOut;
        QStringList why;
    } cases[] = {
        {"one finished download, a file of the queue's most",
         true,
         row.repeated(kMaxQueueRows),
         kMaxQueueRows - 1,
         1,
         {recordingstest::text(4821).arg(1).arg(kMaxQueueRows)}},
        {"a long row, then rows past the queue's most",
         false,
         row + longRow + row.repeated(kMaxQueueRows),
         kMaxQueueRows - 1,
         3,
         {recordingstest::text(4821).arg(2).arg(kMaxQueueRows + 1),
          recordingstest::text(3900).arg(1).arg(2)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid.Clear();
        if (c.finished)
            addRow(grid, QStringLiteral("Done.ts"), 1.0, QStringLiteral("4"));
        // A name with what looks like a place for a number stays as it is.
        const QString path = writeFile(QStringLiteral("full %2.que"), c.content);
        EXPECT_FALSE(LoadQueueFile(grid, path, error));
        EXPECT_EQ(error, recordingstest::takenWithRowsLeftOut(path, c.taken, c.leftOut, c.why));
        EXPECT_EQ(grid.Rows(), c.taken + (c.finished ? 1 : 0));
    }
}
