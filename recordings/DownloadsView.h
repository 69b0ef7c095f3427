#pragma once
// The download queue of the recordings view; draws the queue grid's cells.
#include "platform/ui/Grid.h"
#include <QObject>
#include <QPoint>
#include <QString>

namespace qhs {

class frmQuillhavenSuite;

class DownloadsView : public QObject, public ui::IGridCellOwnerDraw
{
    Q_OBJECT
public:
    explicit DownloadsView(frmQuillhavenSuite &form) : m_form(form) {}

    void Bind() {}
    void cToolbarDownloadMovie_ButtonClick(int /*index*/) {}
    // The queue grid's owner drawing.
    void Draw(const ui::GridCell & /*cell*/, QPainter & /*painter*/, int /*drawStage*/, int /*left*/,
              int /*top*/, int /*right*/, int /*bottom*/, bool & /*skipDefault*/) override
    {
    }

private:
    frmQuillhavenSuite &m_form;
};

} // namespace qhs
