#pragma once
// The update download window: downloads the installer (and then its detached signature, the same
// address followed by ".sig", beside it) over Hallock, shows the progress and lets the user abort.
// Its texts are fixed in the program. The owner sets URL and LocalFile, shows the window modally
// and closes it from the handlers of DownloadFinished and DownloadError.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class clsDownload;

namespace qhs {

class frmDownload : public QDialog
{
    Q_OBJECT
public:
    explicit frmDownload(QWidget *parent = nullptr);
    ~frmDownload() override;

    QString URL;
    QString LocalFile;

    // Draws the bar of value between minimum and maximum into `target`, with the percentage.
    static void DrawProgressBar(QLabel *target, qint64 value, qint64 minimum, qint64 maximum, bool showText);
    // The percentage the bar shows: value of maximum rounded half up; 100 for a maximum below 1.
    static qint16 Percent(qint64 value, qint64 maximum);

    void done(int result) override;

signals:
    void DownloadFinished();
    void DownloadError();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void StartDownload();
    void FileDownload_Start();
    void FileDownload_Progress(qint64 bytesReceived, qint64 fileSize);
    void FileDownload_Finished();
    void FileDownload_Failed(const QString &description);
    void StartSignatureDownload();
    void SignatureDownload_Done();
    void cmdAbort_Click();
    void Form_Unload();

    QLabel *lblStatus;
    QLabel *picProgress;
    QPushButton *cmdAbort;
    clsDownload *FileDownload = nullptr;
    bool m_loaded = false;
    bool m_unloaded = false;
};

} // namespace qhs
