// The bytes of the recordings list the order dialog writes.
#include "recordings/RecordingsEpl.h"
#include "core/helpers/ByteText.h"

#include <gtest/gtest.h>

using namespace qhs::recordings;

// Each row becomes four lines after the single "#NAME" header: "#SERVICE:" with the reference,
// "#DESCRIPTION:" with the name, "#TYPE 16385", then the path, which is the reference's text after
// its last colon. For example, ".../x:/hdd/movie/Müde.ts" gives "/hdd/movie/Müde.ts".
TEST(RecordingsEpl, PartBytesForTheGridRows)
{
    // The literals are split after "\xC3\xBC" because a hex escape takes every hex digit that
    // follows it, so "de" would otherwise join the escape. The second name's NUL is dropped, so it
    // is written as "Müde!".
    const QList<EplRow> rows = {
        {QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/News.ts"), QStringLiteral("News")},
        // Byte text reference (UTF-8 file name), decoded name with an umlaut, a NUL to drop.
        {qhs::ByteText::FromBytes(QByteArray("1:0:1:0:0:0:0:0:0:0:/x:/hdd/movie/M\xC3\xBC"
                                             "de.ts")),
         QStringLiteral("M\u00FCde") + QChar(0) + QStringLiteral("!")},
    };
    EXPECT_EQ(BuildRecordingsEpl(rows), QByteArray("#NAME Aufgenommene Filme\n"
                                                   "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/News.ts\n"
                                                   "#DESCRIPTION: News\n"
                                                   "#TYPE 16385\n"
                                                   "/hdd/movie/News.ts\n"
                                                   "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/x:/hdd/movie/M\xC3\xBC"
                                                   "de.ts\n"
                                                   "#DESCRIPTION: M\xC3\xBC"
                                                   "de!\n"
                                                   "#TYPE 16385\n"
                                                   "/hdd/movie/M\xC3\xBC"
                                                   "de.ts\n"));
    // An empty row list still gives the header line on its own.
    EXPECT_EQ(BuildRecordingsEpl({}), QByteArray("#NAME Aufgenommene Filme\n"));
}

// The receiver's own file is passed as well: its header and CRLF line ends are replaced.
TEST(RecordingsEpl, KeepsResumeLinesAndEntriesTheGridLacks)
{
    // "#END_DESCRIPTION" is not carried over, while the three resume lines are. "Locked" appears
    // in no row.
    const QByteArray receiver("#NAME recorded movies\r\n"
                              "#SERVICE: 1:0:1:6dca:44d:1:c00000:4:0:0:/hdd/movie/A.ts\r\n"
                              "#DESCRIPTION: A\r\n"
                              "#END_DESCRIPTION\r\n"
                              "#TYPE 16385\r\n"
                              "#CURRENT_POSITION 1234\r\n"
                              "#TIME_BEGIN 1765650000\r\n"
                              "#DURATION 3600\r\n"
                              "/hdd/movie/A.ts\r\n"
                              "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/Locked.ts\r\n"
                              "#DESCRIPTION: Locked\r\n"
                              "#TYPE 16385\r\n"
                              "/hdd/movie/Locked.ts\r\n"
                              "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/B.ts\r\n"
                              "#DESCRIPTION: B\r\n"
                              "#TYPE 16385\r\n"
                              "/hdd/movie/B.ts\r\n");
    // The list shows the references with their current sizes; the paths match.
    const QList<EplRow> rows = {
        {QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/B.ts"), QStringLiteral("B")},
        {QStringLiteral("1:0:1:6dca:44d:1:c00000:9:0:0:/hdd/movie/A.ts"), QStringLiteral("A")},
    };
    // The grid's order is kept: B first, then A. A's reference differs from the receiver's in the
    // eighth field (4 against 9), yet A's resume lines still follow its "#TYPE" line, so the entry
    // is matched by its path. The grid's reference is the one written. Locked, which the grid
    // lacks, goes at the end unchanged.
    EXPECT_EQ(BuildRecordingsEpl(rows, receiver),
              QByteArray("#NAME Aufgenommene Filme\n"
                         "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/B.ts\n"
                         "#DESCRIPTION: B\n"
                         "#TYPE 16385\n"
                         "/hdd/movie/B.ts\n"
                         "#SERVICE: 1:0:1:6dca:44d:1:c00000:9:0:0:/hdd/movie/A.ts\n"
                         "#DESCRIPTION: A\n"
                         "#TYPE 16385\n"
                         "#CURRENT_POSITION 1234\n"
                         "#TIME_BEGIN 1765650000\n"
                         "#DURATION 3600\n"
                         "/hdd/movie/A.ts\n"
                         "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/Locked.ts\n"
                         "#DESCRIPTION: Locked\n"
                         "#TYPE 16385\n"
                         "/hdd/movie/Locked.ts\n"));
}

// Receiver text never makes a line of its own: line ends in a name become blanks, a path that is
// not on the disk (a "#" directive) leaves its row out, and NULs are gone before lines are built,
// so they cannot join two halves into a directive.
TEST(RecordingsEpl, ReceiverTextMakesNoLinesOfItsOwn)
{
    const QString nul(QChar(0));
    // Each case is one row. An empty `entry` means the row is left out of the file.
    const struct
    {
        QString reference;
        QString name;
        QByteArray entry;
    } cases[] = {
        {QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/a.ts"),
         QStringLiteral("a\n#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/evil.ts\r\n/hdd/movie/evil.ts"),
         "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/a.ts\n"
         "#DESCRIPTION: a #SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/evil.ts  /hdd/movie/evil.ts\n"
         "#TYPE 16385\n/hdd/movie/a.ts\n"},
        {QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/b.ts\n#SER") + nul + QStringLiteral("VICE: x"),
         QStringLiteral("b"),
         "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/b.ts #SERVICE: x\n"
         "#DESCRIPTION: b\n#TYPE 16385\n/hdd/movie/b.ts #SERVICE: x\n"},
        {QStringLiteral("#SERVICE: 1:0:1:0:0:0:0:0:0:0:"), QStringLiteral("directive"), ""},
        {QStringLiteral("#SER") + nul + QStringLiteral("VICE: 1:0:1"), QStringLiteral("joined"), ""},
    };
    // In the first case, "\n" and "\r\n" in the name become one and two blanks. In the second, the
    // NUL is removed first, so "#SER"+NUL+"VICE: x" becomes "#SERVICE: x" but stays on the
    // reference's line. References that begin with "#", even after the NUL is removed, drop the
    // row.
    for (const auto &c : cases) {
        const QByteArray file = BuildRecordingsEpl({{c.reference, c.name}});
        EXPECT_EQ(file, "#NAME Aufgenommene Filme\n" + c.entry) << c.name.toStdString();
        // A count of "\n#SERVICE" shows whether any injected text began a line of its own: one for
        // a kept row, none for a dropped one.
        EXPECT_EQ(file.count("\n#SERVICE"), c.entry.isEmpty() ? 0 : 1) << c.name.toStdString();
    }
    // A line of the receiver's own file that holds a NUL is dropped: it joins into no directive.
    const QByteArray receiver("#NAME x\n#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/c.ts\n#SER\0VICE: y\n"
                              "/hdd/movie/c.ts\n",
                              83);
    // The explicit length, 83, covers the whole literal so that the embedded NUL does not end it.
    // With no rows, the receiver's c.ts entry is kept as one the grid lacks. The NUL line is
    // dropped, which leaves exactly one "#SERVICE".
    EXPECT_EQ(BuildRecordingsEpl({}, receiver).count("#SERVICE"), 1);
}
