#pragma once
// The timer fixture with a main window: the timer list as the user sees it, rows picked by their
// description.
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/ColumnTree.h"
#include "tests/tv/TimerFixture.h"
#include "tv/TimersView.h"

#include <QTreeWidget>
#include <memory>

namespace timertest {

class TimerWindowTest : public TimerTest
{
protected:
    void SetUp() override
    {
        TimerTest::SetUp();
        m_window = std::make_unique<qhs::frmQuillhavenSuite>();
    }
    void TearDown() override
    {
        m_window.reset();
        TimerTest::TearDown();
    }
    qhs::TimersView &view() { return m_window->Timers(); }
    qhs::ui::ColumnTree &tree() { return view().tree(); }
    // Descriptions shown in the window's timer list, in tree order.
    QStringList shown()
    {
        QStringList descriptions;
        for (QTreeWidgetItemIterator it(m_window->tvwColumns); *it; ++it)
            if ((*it)->parent())
                descriptions << tree().CellText(*it, "Description");
        return descriptions;
    }
    void select(const QString &description)
    {
        for (QTreeWidgetItemIterator it(m_window->tvwColumns); *it; ++it)
            if ((*it)->parent() && tree().CellText(*it, "Description") == description) {
                m_window->tvwColumns->setCurrentItem(*it);
                return;
            }
        ADD_FAILURE() << "no timer " << description.toStdString();
    }

    std::unique_ptr<qhs::frmQuillhavenSuite> m_window;
};

} // namespace timertest
