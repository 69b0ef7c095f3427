// Pages made ahead by a worker are in memory when it is done, the memory's content as it was; where
// the kernel can't make them (a part of the range not mapped), the caller's memory is left as it was
// and the worker still ends.
#include "platform/ui/PagesAhead.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

const size_t Page = size_t(sysconf(_SC_PAGESIZE));

// Shared memory of `pages` pages, as a window's picture on X, none of them made yet.
struct SharedPages
{
    explicit SharedPages(size_t pages) : bytes(pages * Page)
    {
        fd = memfd_create("pages-ahead-test", 0);
        if (fd >= 0 && ftruncate(fd, off_t(bytes)) == 0)
            data =
                static_cast<unsigned char *>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    }
    ~SharedPages()
    {
        if (data && data != MAP_FAILED)
            munmap(data, bytes);
        if (fd >= 0)
            close(fd);
    }
    bool ok() const { return data && data != MAP_FAILED; }
    // How many of the pages are in memory.
    size_t made() const
    {
        std::vector<unsigned char> in(bytes / Page);
        if (mincore(data, bytes, in.data()) != 0)
            return 0;
        size_t count = 0;
        for (const unsigned char page : in)
            count += page & 1;
        return count;
    }

    size_t bytes;
    int fd = -1;
    unsigned char *data = nullptr;
};

TEST(PagesAhead, MakesThePagesOfARangeAndKeepsTheirContent)
{
    SharedPages memory(64);
    ASSERT_TRUE(memory.ok());
    // The range starts and ends inside a page that holds other data: the first page and the last.
    memory.data[3] = 0x5a;
    memory.data[memory.bytes - 2] = 0xa5;
    const size_t made = memory.made();
    ASSERT_EQ(made, 2u);
    bool result = false;
    {
        qhs::ui::PagesAhead ahead(memory.data + 100, qsizetype(memory.bytes - 200));
        result = ahead.Wait();
    }
    if (!result)
        GTEST_SKIP() << "this kernel makes no pages ahead (before Linux 5.14)";
    EXPECT_EQ(memory.made(), memory.bytes / Page);
    EXPECT_EQ(memory.data[3], 0x5a);
    EXPECT_EQ(memory.data[memory.bytes - 2], 0xa5);
    std::vector<unsigned char> zeros(memory.bytes - 200, 0);
    memory.data[3] = 0;
    memory.data[memory.bytes - 2] = 0;
    EXPECT_EQ(std::memcmp(memory.data, zeros.data(), zeros.size()), 0);
}

TEST(PagesAhead, WhereTheKernelCantTheMemoryStaysAsItWas)
{
    SharedPages memory(8);
    ASSERT_TRUE(memory.ok());
    memory.data[0] = 7;
    // A hole in the range: the kernel stops there.
    ASSERT_EQ(munmap(memory.data + 4 * Page, Page), 0);
    {
        qhs::ui::PagesAhead ahead(memory.data, qsizetype(memory.bytes));
        EXPECT_FALSE(ahead.Wait());
        // Waiting again answers the same.
        EXPECT_FALSE(ahead.Wait());
    }
    EXPECT_EQ(memory.data[0], 7);
    // Not waited for: the destructor waits.
    qhs::ui::PagesAhead unwaited(memory.data + 5 * Page, qsizetype(3 * Page));
}

} // namespace
