// Listing lines as receivers and FTP server libraries write them.
#include "platform/inet/FtpListing.h"

#include <gtest/gtest.h>
#include <limits>

using namespace qhs::inet;

TEST(FtpListing, ParsesUnixLines)
{
    const QByteArray listing =
        "total 12\r\n"
        "-rw-r--r--    1 root     root     5368709123 Dec 14  2025 big  two spaces.ts\r\n"
        "drwxr-xr-x    2 root     root            0 Jan  1 00:00 movie\r\n"
        "lrwxrwxrwx    1 root     root           12 Mar  3 12:34 hdd -> /media/hdd\r\n"
        "\r\n"
        "garbage line\n"
        "-rw-r--r-- 1 0 0 7 Feb 29 10:00 \xE4.eit\n";
    const QList<FtpEntry> entries = ParseFtpListing(listing);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].name, QByteArray("big  two spaces.ts"));
    EXPECT_EQ(entries[0].size, 5368709123LL);
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_EQ(entries[0].dateText, QByteArray("Dec 14 2025"));
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_EQ(entries[1].name, QByteArray("movie"));
    EXPECT_TRUE(entries[2].isLink);
    EXPECT_EQ(entries[2].name, QByteArray("hdd"));
    EXPECT_EQ(entries[3].name, QByteArray("\xE4.eit"));
}

// Lines whose size cannot be trusted are left out rather than read with a wrong size: a negative
// or signed size, and a line without its group column (its size column then holds the month).
TEST(FtpListing, LinesWithoutATrustworthySizeAreLeftOut)
{
    const QByteArray listing = "-rw-r--r--    1 root     root        -413600 Dec 15 18:00 neg.ts\r\n"
                               "-rw-r--r--    1 root     root        +413600 Dec 15 18:00 plus.ts\r\n"
                               "-rw-r--r--    1 root        413600 Dec 15 18:00 nogroup.ts\r\n"
                               "-rw-r--r--    1 root     root         413600 Dec 15 18:00 good.ts\r\n";
    const QList<FtpEntry> entries = ParseFtpListing(listing);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QByteArray("good.ts"));
    EXPECT_EQ(entries[0].size, 413600);
}

// A size of digits past what 64 bits count is still a size: the entry stays, with size -1 and
// the digits as listed, for its reader to refuse.
TEST(FtpListing, ASizePast64BitsKeepsItsEntryWithItsDigits)
{
    const QByteArray listing =
        "-rw-r--r--    1 root     root     9223372036854775808 Dec 15 18:00 big.ts\r\n"
        "-rw-r--r--    1 root     root     9223372036854775807 Dec 15 18:00 most.ts\r\n";
    const QList<FtpEntry> entries = ParseFtpListing(listing);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QByteArray("big.ts"));
    EXPECT_EQ(entries[0].size, -1);
    EXPECT_EQ(entries[0].sizeText, QByteArray("9223372036854775808"));
    EXPECT_EQ(entries[1].size, std::numeric_limits<qint64>::max());
}

TEST(FtpListing, WildCards)
{
    struct Case
    {
        const char *pattern;
        const char *name;
        bool matches;
    };
    const Case cases[] = {
        {"*.ts", "a.ts", true},
        {"*.ts", "a.ts.bak", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*", "", true},
        {"abc", "ABC", false},
        {"*a*b*", "xaxb", true},
        {"f.ts", "f.ts", true},
        {"a*b*c", "aXbYbZc", true},
        {"*?", "", false},
        {"a**", "a", true},
        {"*x", "axbx", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FtpNameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

// Many stars against a long name that almost matches: the match must not try every split (it
// would not end within the test's time-out).
TEST(FtpListing, WildCardsDoNotExplode)
{
    const QByteArray name(200, 'a');
    EXPECT_FALSE(FtpNameMatches("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", name));
    EXPECT_TRUE(FtpNameMatches("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*", name));
}
