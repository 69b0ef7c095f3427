// The tour's download in German: a row running at 40 % writes its sizes as the window's language
// does, like the recordings' Size column beside it.
#include "tests/tour/TourWalk.h"

#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadQueue.h"
#include "recordings/DownloadsView.h"
#include "recordings/MovieColumns.h"
#include "recordings/QueueColumns.h"
#include "tests/support/WaitFor.h"
#include "tests/tour/ScreenTour.h"

namespace tour {

using namespace qhs;

void TourWalk::downloadInGerman()
{
    ui::Grid *queue = m_form->grdDownloadQueue;
    const int recording = recordingRow(QStringLiteral("Wetten"));
    const int row = queue->Rows() + 1;
    // The receiver still stops this recording at 40 %.
    queueDownload(recording, QStringLiteral("Wetten-de.ts"));
    click(m_form->cToolbarDownloadMovie, "StartDownload");
    const auto running = [&] {
        return queue->Rows() >= row &&
               queue->CellValue(row, recordings::QueueColumn::Progress()).toDouble() >= 0.39;
    };
    if (!testsupport::waitFor(running, 60000)) {
        m_tour.note(QStringLiteral("did not come: a download at 40 % in German"));
        return;
    }
    ScreenTour::settle(1500);
    // The picture may cut the status cell: its whole text goes with it.
    const QString status = queue->CellValue(row, recordings::QueueColumn::Status()).toString();
    m_tour.shot(QStringLiteral("downloads-running"),
                QStringLiteral("Recordings view in German: a download running at 40 %, its status \"%1\"")
                    .arg(status));
    const QString size =
        recording ? m_form->grdMovies->CellValue(recording, recordings::SizeColumn()).toString() : QString();
    if (size.isEmpty() || !status.endsWith(size))
        m_tour.note(
            QStringLiteral("download in German: the running row says \"%1\", the recording's size is \"%2\"")
                .arg(status, size));
    answerYes([&] { click(m_form->cToolbarDownloadMovie, "CancelCurrentDownload"); });
    if (!testsupport::waitFor([&] { return !m_form->Downloads().Queue().lcTarnwell(); }, 60000))
        m_tour.note(QStringLiteral("did not come: the cancelled download in German ends"));
}

} // namespace tour
