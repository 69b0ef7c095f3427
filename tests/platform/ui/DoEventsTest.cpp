// The yield of a handler answers false once the program is ending, however the quit and the yield
// meet: a quit before it, one that was waiting when it began, one that comes while it runs.
#include "platform/ui/DoEvents.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

void queueQuit()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

struct YieldCase
{
    const char *name;
    std::function<void()> before; // runs in a handler of the program's loop, right before the yield
    bool (*yield)();
    bool goesOn;
};

TEST(DoEvents, AnswersFalseOnceTheProgramIsEnding)
{
    const YieldCase cases[] = {
        {"nothing pending", [] {}, [] { return qhs::ui::DoEvents(); }, true},
        {"a quit waiting", queueQuit, [] { return qhs::ui::DoEvents(); }, false},
        {"a quit before", [] { QCoreApplication::quit(); }, [] { return qhs::ui::DoEvents(); }, false},
        {"a quit from a timer", [] { QTimer::singleShot(0, [] { QCoreApplication::quit(); }); },
         [] { return qhs::ui::WaitForEvents(); }, false},
        {"nothing pending, waiting", [] { QTimer::singleShot(0, [] {}); },
         [] { return qhs::ui::WaitForEvents(); }, true},
        {"a quit waiting, waiting", queueQuit, [] { return qhs::ui::WaitForEvents(); }, false},
    };
    for (const YieldCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> answer;
        QTimer::singleShot(0, [&] {
            c.before();
            answer = c.yield();
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.goesOn);
    }
}

} // namespace
