/*
 * Links the main window to the recordings view's download queue. The queue is made on first use
 * over the window's queue grid, and its status texts go to the window's status bar. Drops on the
 * grid reach the queue with the recordings grid as their source, and tool tips over the grid's
 * viewport come from the queue's row texts. A progress cell drawer, made on the first draw, does
 * the grid's owner drawing and draws only while the window's current view is 2.
 */
#include "recordings/DownloadsView.h"

#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadQueue.h"
#include "recordings/ProgressCell.h"

#include <QHelpEvent>
#include <QToolTip>

namespace qhs {

DownloadsView::DownloadsView(frmQuillhavenSuite &form) : m_form(form) {}

DownloadsView::~DownloadsView() = default;

recordings::DownloadQueue &DownloadsView::Queue()
{
    // Made on the first call, once the window's grid exists; the status connection is made once,
    // together with the queue.
    if (!m_queue) {
        m_queue = std::make_unique<recordings::DownloadQueue>(*m_form.grdDownloadQueue, &m_form);
        connect(m_queue.get(), &recordings::DownloadQueue::StatusText, this,
                [this](const QString &text) { m_form.SetStatusText(text); });
    }
    return *m_queue;
}

void DownloadsView::Bind()
{
    // Makes sure m_queue exists before the drop handler below dereferences it.
    Queue();
    connect(m_form.grdDownloadQueue, &ui::Grid::DragDrop, this, [this](QObject *source, int, int) {
        m_queue->grdDownloadQueue_DragDrop(source, *m_form.grdMovies);
    });
    m_form.grdDownloadQueue->viewport()->installEventFilter(this);
}

// A failed or cancelled row tells why in its tool tip: the status cell is often too narrow.
bool DownloadsView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || watched != m_form.grdDownloadQueue->viewport())
        return QObject::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // rowAt gives the view's zero-based row, or -1 below the last row; one is added for the row
    // numbering RowToolTip takes.
    const QString tip = Queue().RowToolTip(m_form.grdDownloadQueue->rowAt(help->pos().y()) + 1);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, m_form.grdDownloadQueue->viewport());
    // The event counts as handled even with no tip, so the viewport shows no default tip of its
    // own.
    return true;
}

void DownloadsView::cToolbarDownloadMovie_ButtonClick(int index)
{
    Queue().cToolbarDownloadMovie_ButtonClick(m_form.cToolbarDownloadMovie->ButtonKey(index));
}

void DownloadsView::Draw(const ui::GridCell &cell, QPainter &painter, int drawStage, int left, int top,
                         int right, int bottom, bool &skipDefault)
{
    if (!m_progress)
        m_progress = std::make_unique<recordings::ProgressCellOwnerDraw>(
            *m_form.grdDownloadQueue, [this] { return m_form.CurrentView == 2; });
    m_progress->Draw(cell, painter, drawStage, left, top, right, bottom, skipDefault);
}

} // namespace qhs
