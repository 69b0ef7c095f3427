#pragma once
// Memory written for the first time costs the writer a page fault for each of its pages, which the
// kernel makes then: a window's picture of a few MB costs its first paint several ms that way. A
// worker can make the pages ahead, while the caller goes on; where the kernel can't (before Linux
// 5.14), the writer makes them as before.
#include <QtGlobal>

#include <thread>

namespace qhs::ui {

class PagesAhead
{
public:
    // Starts making the pages of `bytes` bytes from `data` on a worker; their content stays as it is.
    // The memory must stay mapped until the worker is done: Wait, or the destructor, waits for it.
    PagesAhead(const void *data, qsizetype bytes);
    ~PagesAhead();
    PagesAhead(const PagesAhead &) = delete;
    PagesAhead &operator=(const PagesAhead &) = delete;

    // Waits until the worker is done; whether the kernel made the pages.
    bool Wait();

private:
    std::thread m_worker;
    bool m_made = false;
};

} // namespace qhs::ui
