#pragma once
// The transfer window of Mardle: a German log, a progress bar, amounts, speed and times while one
// file moves between the PC and the receiver through the core's FTP client.
#include <QDateTime>
#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qhs {
class clsFTP;
}

namespace qhs::mardle {

class frmMardle : public QDialog
{
    Q_OBJECT
public:
    explicit frmMardle(QWidget *parent = nullptr);
    ~frmMardle() override;

    void Initialisieren(const QString &argLocalFile, const QString &argRemoteFile, const QString &argIP,
                        const QString &argUser, const QString &argPasswort, const QString &argPort,
                        const QString &argFormCaption);
    QString GetTextFile(bool argDisplayMessage);
    bool GetFile(bool argDisplayMessage);
    bool PutFile(bool argDisplayMessage);
    // The user closed the window while a call used it: the call ends as cancelled.
    bool Cancelled() const { return m_closedByUser; }

    static QString FormatTransferSize(const QString &text);
    static QString FormatTransferSize(qint64 bytes);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void mFTP_FileTransferProgress(double lCurrentBytes, double lTotalBytes);
    void cmdCommand_Click();
    void Log(const QString &line);
    // Lets messages be processed; false once the user has closed the window.
    bool Yield();
    bool connectAndLog();
    bool finishTransfer(bool transferred, const QString &kind, bool remoteFirstInSizes);
    void endWindow(bool argDisplayMessage);
    QString duration() const;

    QGroupBox *Frame1;
    QPlainTextEdit *txtMessage;
    QProgressBar *vbalProgressBar1;
    QLabel *Label1;
    QLabel *Label7;
    QLabel *Label11;
    QPushButton *cmdCommand;

    qhs::clsFTP *mFTP = nullptr;
    QString m_localFile, m_remoteFile, m_ip, m_user, m_password, m_port;
    QDateTime m_start;
    QDateTime m_lastUpdate;
    bool m_closedByUser = false;
    bool m_busy = false;
};

} // namespace qhs::mardle
