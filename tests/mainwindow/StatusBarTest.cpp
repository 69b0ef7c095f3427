// The status bar: as high as its text, the panes moved only when its height changes, and while the
// program waits for a server that stopped in the middle of its answer, that wait.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/helpers/mdLanguage.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "platform/component/ProcessObject.h"
#include "servers/common/QueryServerClient.h"
#include "tests/support/TestPaths.h"

#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>
#include <array>

using namespace qhs;

namespace mainwindowtest {

namespace {

// Counts the moves and resizes of a widget.
class Moves : public QObject
{
public:
    explicit Moves(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            ++count;
        return false;
    }
};

// Words enough to fill the status text's width `times` times over.
QString wordsFor(const QLabel &label, double times, const QString &word)
{
    QString text;
    while (label.fontMetrics().horizontalAdvance(text) < label.width() * times)
        text += word + QLatin1Char(' ');
    return text.trimmed();
}

} // namespace

TEST_F(MainWindowTest, TheStatusBarIsAsHighAsItsTextAndThePanesMoveOnlyWhenItsHeightChanges)
{
    frmQuillhavenSuite &form = open(1000, 700);
    showView(2);
    QWidget *container = form.ViewContainer(2);
    const QLabel &label = *form.StatusBar1Panel1;
    form.SetStatusText(QStringLiteral("Done."));
    QCoreApplication::processEvents();
    const int oneLine = form.StatusBar1->height();
    const QString twoLines = wordsFor(label, 1.5, QStringLiteral("Aufnahme"));
    const QString otherTwoLines = wordsFor(label, 1.4, QStringLiteral("Timer"));
    const QString manyLines = wordsFor(label, 6, QStringLiteral("Kanal"));
    struct Step
    {
        QString text;
        int lines;
    };
    const Step steps[] = {{twoLines, 2},           {QStringLiteral("Fertig."), 1},
                          {twoLines, 2},           {otherTwoLines, 2},
                          {manyLines, 3},          {twoLines, 2},
                          {QStringLiteral(""), 1}, {QStringLiteral("Done."), 1}};
    // The bar's height for one, two and three lines, as first seen.
    std::array<int, 4> heights{0, oneLine, 0, 0};
    int height = oneLine;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.text.left(20).toStdString() + " " + std::to_string(s.lines));
        Moves moves(container);
        form.SetStatusText(s.text);
        QCoreApplication::processEvents();
        const int now = form.StatusBar1->height();
        if (heights[s.lines] == 0)
            heights[s.lines] = now;
        EXPECT_EQ(now, heights[s.lines]);
        EXPECT_GT(now, heights[s.lines - 1]);
        EXPECT_EQ(container->mapTo(&form, QPoint(0, container->height())).y(), form.StatusBar1->y());
        EXPECT_EQ(moves.count > 0, now != height);
        height = now;
    }
}

// A server at work that has sent nothing more of its answer for a second: the status bar says the
// program waits for it, whatever the views said last, and once it is given up, that it was ended.
TEST_F(MainWindowTest, WhileAServerIsStuckInItsAnswerTheStatusBarSaysSoAndThenThatItWasEnded)
{
    frmQuillhavenSuite &form = open();
    const QString program = QStringLiteral("qhs-component-testserver");
    constexpr int limitMs = 3000;
    component::setProgramFolder(testsupport::binDir());
    component::registerServerProgram("QhsTestBusyForever", program);
    component::setNoProgressLimitMs(limitMs);
    const auto restore = qScopeGuard([] {
        component::setNoProgressLimitMs(component::DefaultNoProgressLimitMs);
        component::setProgramFolder(QString());
    });
    const QString done = mdLanguage::LoadLanguageString(2002);
    form.SetStatusText(done);
    auto object = component::ComponentObject::createOutOfProcess("QhsTestBusyForever");
    object->call("Echo", {1});
    QStringList shown;
    ASSERT_TRUE(testsupport::waitFor([&] {
        if (shown.isEmpty() || shown.last() != form.StatusText())
            shown.append(form.StatusText());
        return !object->isAlive();
    })) << shown.join(" | ").toStdString();
    testsupport::settle(100);
    shown.append(form.StatusText());
    const std::string trace = shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(servers::QueryServerClient::WaitingText(program, 1000, limitMs)) ||
                shown.contains(servers::QueryServerClient::WaitingText(program, 2000, limitMs)))
        << trace;
    EXPECT_EQ(shown.last(), servers::QueryServerClient::GivenUpText(program, limitMs)) << trace;
    // What the view says next shows as before.
    form.SetStatusText(done);
    EXPECT_EQ(form.StatusText(), done);
}

} // namespace mainwindowtest
