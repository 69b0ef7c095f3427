#pragma once
// The download queue of the recordings view; draws the queue grid's cells.
#include "platform/ui/Grid.h"
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>

namespace qhs {

class frmQuillhavenSuite;

namespace recordings {
class DownloadQueue;
class ProgressCellOwnerDraw;
} // namespace recordings

class DownloadsView : public QObject, public ui::IGridCellOwnerDraw
{
    Q_OBJECT
public:
    explicit DownloadsView(frmQuillhavenSuite &form);
    ~DownloadsView() override;

    // Routes the queue grid's drops, its tool tips and the queue's status texts.
    void Bind();
    void cToolbarDownloadMovie_ButtonClick(int index);
    // The queue over grdDownloadQueue (made on first use, after the window's controls exist).
    recordings::DownloadQueue &Queue();
    // The queue grid's owner drawing: the Progress cells while the recordings view shows.
    void Draw(const ui::GridCell &cell, QPainter &painter, int drawStage, int left, int top, int right,
              int bottom, bool &skipDefault) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmQuillhavenSuite &m_form;
    std::unique_ptr<recordings::DownloadQueue> m_queue;
    std::unique_ptr<recordings::ProgressCellOwnerDraw> m_progress;
};

} // namespace qhs
