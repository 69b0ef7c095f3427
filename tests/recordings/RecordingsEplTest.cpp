// The bytes of the recordings list the order dialog writes.
#include "recordings/RecordingsEpl.h"
#include "core/helpers/ByteText.h"

#include <gtest/gtest.h>

using namespace qhs::recordings;

TEST(RecordingsEpl, PartBytesForTheGridRows)
{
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
    EXPECT_EQ(BuildRecordingsEpl({}), QByteArray("#NAME Aufgenommene Filme\n"));
}

TEST(RecordingsEpl, KeepsResumeLinesAndEntriesTheGridLacks)
{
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
