/*
 * Runs the update window's two transfers one after the other. Showing the window queues Form_Load,
 * which starts the installer transfer through clsDownload. When that transfer finishes, the
 * signature transfer starts, and both its finishing and its failing end in DownloadFinished.
 * FileDownload holds the one transfer object in use; the handlers that end a transfer release it
 * and clear the pointer, and Form_Unload, reached from done or the destructor, aborts and deletes
 * whatever remains. A refused installer start, a failed installer transfer or a confirmed abort
 * emits DownloadError. The progress bar is a pixmap drawn into a label.
 */
#include "core/update/frmDownload.h"

#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "transfer/hallock/clsDownload.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace qhs {

frmDownload::frmDownload(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDownload"));
    setWindowTitle(mdLanguage::LoadLanguageString(4658));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    picProgress = new QLabel(this);
    picProgress->setObjectName(QStringLiteral("picProgress"));
    // The bar is drawn in the label's contentsRect, so the frame's width is taken off these 320 by
    // 20 pixels.
    picProgress->setFixedSize(320, 20);
    picProgress->setFrameShape(QFrame::StyledPanel);
    cmdAbort = new QPushButton(mdLanguage::LoadLanguageString(4659), this);
    cmdAbort->setObjectName(QStringLiteral("cmdAbort"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(picProgress);
    layout->addWidget(cmdAbort, 0, Qt::AlignRight);
    connect(cmdAbort, &QPushButton::clicked, this, &frmDownload::cmdAbort_Click);
    lblStatus->setMinimumWidth(320);
}

frmDownload::~frmDownload()
{
    Form_Unload();
}

void frmDownload::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        // After the modal loop runs, so that an owner closing the window on DownloadError ends it.
        QTimer::singleShot(0, this, &frmDownload::Form_Load);
    }
}

void frmDownload::Form_Load()
{
    // Abort stays disabled until DoDownload accepts the transfer, so there is nothing to abort
    // before it starts.
    cmdAbort->setEnabled(false);
    lblStatus->setVisible(false);
    StartDownload();
}

void frmDownload::StartDownload()
{
    // A signature left from an earlier download never stands for this one.
    QFile::remove(LocalFile + QStringLiteral(".sig"));
    FileDownload = new clsDownload(this);
    connect(FileDownload, &clsDownload::Start, this, &frmDownload::FileDownload_Start);
    connect(FileDownload, &clsDownload::Progress, this, &frmDownload::FileDownload_Progress);
    connect(FileDownload, &clsDownload::Finished, this, &frmDownload::FileDownload_Finished);
    connect(FileDownload, &clsDownload::DownloadFailed, this, &frmDownload::FileDownload_Failed);
    // A refused start sends no signal, so the object is deleted here at once and the error emitted
    // directly.
    if (FileDownload->DoDownload(URL, LocalFile)) {
        cmdAbort->setEnabled(true);
    } else {
        delete FileDownload;
        FileDownload = nullptr;
        emit DownloadError();
    }
}

void frmDownload::FileDownload_Start()
{
    lblStatus->setVisible(true);
}

void frmDownload::FileDownload_Progress(qint64 bytesReceived, qint64 fileSize)
{
    lblStatus->setText(QString::number(bytesReceived) + QStringLiteral(" von ") + QString::number(fileSize) +
                       QStringLiteral(" Bytes"));
    DrawProgressBar(picProgress, bytesReceived, 0, fileSize, true);
}

void frmDownload::FileDownload_Finished()
{
    // deleteLater, because this handler runs inside the object's own signal; the object is freed
    // once control is back in the event loop.
    FileDownload->deleteLater();
    FileDownload = nullptr;
    StartSignatureDownload();
}

// The installer is only ever started when this signature verifies; a missing one is reported
// when the program ends, so its download failing does not fail the update download.
void frmDownload::StartSignatureDownload()
{
    FileDownload = new clsDownload(this);
    connect(FileDownload, &clsDownload::Finished, this, &frmDownload::SignatureDownload_Done);
    connect(FileDownload, &clsDownload::DownloadFailed, this, &frmDownload::SignatureDownload_Done);
    // A refused signature start goes straight to the end handler, so the window still reports a
    // finished download.
    if (!FileDownload->DoDownload(URL + QStringLiteral(".sig"), LocalFile + QStringLiteral(".sig")))
        SignatureDownload_Done();
}

void frmDownload::SignatureDownload_Done()
{
    lblStatus->setText(QStringLiteral("Download beendet."));
    // Both ways in, through the object's signals or after a refused start, leave the object set,
    // and it is released here.
    if (FileDownload) {
        FileDownload->deleteLater();
        FileDownload = nullptr;
    }
    cmdAbort->setEnabled(false);
    SetScreenPointer(ScreenPointer::Default);
    emit DownloadFinished();
}

// A transfer that breaks off is no finished download: the user learns why, the owner gets an error.
void frmDownload::FileDownload_Failed(const QString &description)
{
    FileDownload->deleteLater();
    FileDownload = nullptr;
    cmdAbort->setEnabled(false);
    lblStatus->setVisible(true);
    lblStatus->setText(QStringLiteral("Download fehlgeschlagen."));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Download"),
                    QStringLiteral("Download fehlgeschlagen:\r\n") + description, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("msgDownloadFailed"));
    // The message box runs its own loop before DownloadError, so the owner closes the window only
    // after the user has read why.
    box.exec();
    emit DownloadError();
}

void frmDownload::cmdAbort_Click()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Download"),
                    QStringLiteral("Download wirklich abbrechen?"), QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("msgAbortDownload"));
    box.setDefaultButton(QMessageBox::No);
    // Answering No leaves the transfer running.
    if (box.exec() != QMessageBox::Yes)
        return;
    // The object stays set here; Form_Unload, reached when the owner closes the window on
    // DownloadError, aborts it again and deletes it.
    if (FileDownload)
        FileDownload->AbortDownload();
    lblStatus->setText(QStringLiteral("Download abgebrochen."));
    cmdAbort->setEnabled(false);
    emit DownloadError();
}

void frmDownload::done(int result)
{
    // Unloading before the base closes the window aborts and deletes a transfer still running when
    // the owner ends the dialog.
    Form_Unload();
    QDialog::done(result);
}

void frmDownload::Form_Unload()
{
    // done and the destructor both lead here; the flag makes the second call do nothing.
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (FileDownload) {
        FileDownload->AbortDownload();
        // A direct delete is possible here because this is not inside one of the object's signals.
        delete FileDownload;
        FileDownload = nullptr;
    }
}

qint16 frmDownload::Percent(qint64 value, qint64 maximum)
{
    // A size below 1 shows a full bar and avoids dividing by zero.
    if (maximum < 1)
        return 100;
    // Example: 1 of 3 gives 33.33 + 0.5, floored to 33; 1 of 200 gives 0.5 + 0.5 = 1.
    return qint16(std::floor(double(value) / double(maximum) * 100.0 + 0.5));
}

void frmDownload::DrawProgressBar(QLabel *target, qint64 value, qint64 minimum, qint64 maximum, bool showText)
{
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    const qint16 percent = Percent(value, maximum);
    const QRect inner = target->contentsRect();
    QPixmap picture(inner.size());
    // The whole area is repainted, so a longer bar from an earlier call does not remain.
    picture.fill(target->palette().color(QPalette::Window));
    // At 0 the bar stays empty and no percentage is written.
    if (value > 0) {
        QPainter painter(&picture);
        // Example: an inner width of 318 at 50 % gives 159 pixels.
        const int barWidth = int(std::nearbyint(double(inner.width()) / 100.0 * percent));
        painter.fillRect(QRect(0, 0, barWidth, inner.height()), QColor(0, 0, 192));
        if (showText) {
            const QString text = QString::number(percent) + QStringLiteral(" %");
            const QFontMetrics metrics(target->font());
            // x and y place the text's box in the middle; drawText needs the baseline, hence y
            // plus ascent.
            const double x = (inner.width() - metrics.horizontalAdvance(text)) / 2.0;
            const double y = (inner.height() - metrics.height()) / 2.0;
            painter.setFont(target->font());
            // The text is white once its left edge lies on the bar. With a width of 318 and a
            // 30-pixel text, x is 144: at 45 % the bar is 143 pixels wide and the text is black;
            // at 46 % it is 146 and the text is white.
            painter.setPen(x <= barWidth ? Qt::white : Qt::black);
            painter.drawText(QPointF(x, y + metrics.ascent()), text);
        }
    }
    target->setPixmap(picture);
}

} // namespace qhs
