/*
 * A dialog that runs one FTP transfer inside the caller's call while keeping the event loop
 * turning, so the window stays live and can cancel it. Initialisieren stores the session and sets
 * m_busy. PutFile, GetFile or GetTextFile then connect through connectAndLog, move the file
 * through clsFTP and report, calling Yield between steps. The client's FileTransferProgress signal
 * drives the bar and labels and also processes events. A close while m_busy only sets
 * m_closedByUser, aborts the transfer and hides the window. endWindow clears m_busy and then
 * closes the window, which deletes it, or relabels the button and leaves it open.
 */
#include "transfer/mardle/frmMardle.h"

#include "core/helpers/ByteSizeText.h"
#include "core/helpers/clsFTP.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <limits>

namespace qhs::mardle {

namespace {

// Wall-clock time of the log lines, e.g. "14:05:09".
QString timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// Seconds as hh:mm:ss, with hours not wrapped at 24: 3725 gives 01:02:05. Negative spans, such as
// one measured from a null start, give 00:00:00.
QString hms(qint64 seconds)
{
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

frmMardle::frmMardle(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMardle"));
    // An accepted close deletes the window, so callers never delete it; this is why closeEvent
    // must refuse while a call still runs on it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma")));
    auto *layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *frameLayout = new QVBoxLayout(Frame1);
    txtMessage = new QPlainTextEdit(Frame1);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setReadOnly(true);
    vbalProgressBar1 = new QProgressBar(Frame1);
    vbalProgressBar1->setObjectName(QStringLiteral("vbalProgressBar1"));
    vbalProgressBar1->setTextVisible(true);
    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label7 = new QLabel(Frame1);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label11 = new QLabel(Frame1);
    Label11->setObjectName(QStringLiteral("Label11"));
    for (QWidget *w :
         {static_cast<QWidget *>(txtMessage), static_cast<QWidget *>(vbalProgressBar1),
          static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label7), static_cast<QWidget *>(Label11)})
        frameLayout->addWidget(w);
    cmdCommand = new QPushButton(QStringLiteral("&Abbruch"), this);
    cmdCommand->setObjectName(QStringLiteral("cmdCommand"));
    layout->addWidget(Frame1);
    layout->addWidget(cmdCommand, 0, Qt::AlignRight);
    resize(420, 300);
    connect(cmdCommand, &QPushButton::clicked, this, &frmMardle::cmdCommand_Click);
    // Runs last because it needs txtMessage to exist already.
    Form_Load();
}

frmMardle::~frmMardle() = default;

void frmMardle::Form_Load()
{
    QPalette palette = txtMessage->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 191));
    txtMessage->setPalette(palette);
    // The client is a child of the window, so it goes with it. Passive mode and binary transfer
    // are set once for every call of this window.
    mFTP = new qhs::clsFTP(this);
    mFTP->SetModePassive();
    mFTP->SetTransferBinary();
    connect(mFTP, &qhs::clsFTP::FileTransferProgress, this, &frmMardle::mFTP_FileTransferProgress);
}

void frmMardle::Initialisieren(const QString &argLocalFile, const QString &argRemoteFile,
                               const QString &argIP, const QString &argUser, const QString &argPasswort,
                               const QString &argPort, const QString &argFormCaption)
{
    m_localFile = argLocalFile;
    m_remoteFile = argRemoteFile;
    m_ip = argIP;
    m_user = argUser;
    m_password = argPasswort;
    m_port = argPort;
    Label1->clear();
    Label7->clear();
    Label11->clear();
    // The caption names both: "Upload" gives the window title "Upload" and the frame title "Upload
    // Status".
    Frame1->setTitle(argFormCaption + QStringLiteral(" Status"));
    setWindowTitle(argFormCaption);
    // A transfer call follows and uses the window until its end: a close before then, even before
    // the window is shown, cancels the call instead of deleting the window under it.
    m_busy = true;
}

// Inserts at the end of the document even where the user has put the cursor in the read-only log.
void frmMardle::Log(const QString &line)
{
    QTextCursor cursor = txtMessage->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + QLatin1Char('\n'));
    txtMessage->setTextCursor(cursor);
}

// Time since the connection was made, because m_start is set only by a successful connectAndLog.
QString frmMardle::duration() const
{
    return hms(m_start.secsTo(QDateTime::currentDateTime()));
}

// Every step of a call checks here whether the user closed the window meanwhile; nothing else
// stops a call early.
bool frmMardle::Yield()
{
    QCoreApplication::processEvents();
    return !m_closedByUser;
}

// A close that is already pending, such as one during newWindow's processEvents, ends the call
// before any network traffic.
bool frmMardle::connectAndLog()
{
    if (!Yield())
        return false;
    Log(QStringLiteral("Verbinde mit ") + m_ip + QStringLiteral("..."));
    if (!Yield())
        return false;
    bool open = false;
    try {
        open = mFTP->OpenConnection(m_ip, m_user, m_password, m_port);
    } catch (const std::exception &) {
        open = false; // a port that is no number: no connection
    }
    // Checked even when the connection opened: a close during OpenConnection drops the fresh
    // connection and reports no success.
    if (m_closedByUser) {
        mFTP->CloseConnection();
        return false;
    }
    if (!open) {
        Log(QStringLiteral("Verbindung mit ") + m_ip + QStringLiteral(" fehlgeschlagen..."));
        return false;
    }
    Log(QStringLiteral("Verbindung mit ") + m_ip + QStringLiteral(" hergestellt..."));
    // The clock starts only now, so times and speed measure the transfer, not the connect.
    // m_lastUpdate starts equal, so the first time and speed refresh comes one second after the
    // start.
    m_start = QDateTime::currentDateTime();
    m_lastUpdate = m_start;
    return true;
}

bool frmMardle::finishTransfer(bool transferred, const QString &kind, bool uploadOrder)
{
    // Both a failed transfer and a cancel return false. A cancel logs the abort time and closes
    // the connection; a failure logs the client's last error message.
    if (!transferred || m_closedByUser) {
        if (m_closedByUser)
            mFTP->CloseConnection();
        QCoreApplication::processEvents();
        Log(m_closedByUser ? kind + QStringLiteral(" abgebrochen um ") + timeOfDay()
                           : mFTP->GetLastErrorMessage());
        return false;
    }
    const qint64 localSize = QFileInfo(m_localFile).size();
    const qint64 remoteSize = mFTP->GetMardleSize(m_remoteFile);
    // Success needs a remote size the server gave (a negative size fails) that equals the local
    // file's size: 1048576 against 1048576 is true, 1048576 against 1048000 is false.
    const bool result = remoteSize >= 0 && localSize == remoteSize;
    const QString endLine =
        kind +
        (result ? QStringLiteral(" erfolgreich beendet um ") : QStringLiteral(" fehlerhaft beendet um ")) +
        timeOfDay();
    const QString sizes = FormatTransferSize(remoteSize) + QStringLiteral(" von ") +
                          FormatTransferSize(localSize) + QStringLiteral(" übertragen.");
    const QString took = kind + QStringLiteral("dauer: ") + duration();
    // An upload logs the end line first; a download logs it after the sizes and the duration.
    if (uploadOrder) {
        Log(endLine);
        Log(sizes);
        Log(took);
    } else {
        Log(sizes);
        Log(took);
        Log(endLine);
    }
    // Closed only after GetMardleSize, which needs the open connection.
    mFTP->CloseConnection();
    return result;
}

bool frmMardle::PutFile(bool argDisplayMessage)
{
    bool result = false;
    if (connectAndLog()) {
        Log(QStringLiteral("Upload von ") + m_localFile + QStringLiteral(" nach ") + m_remoteFile +
            QStringLiteral(" gestartet.") + QStringLiteral(" gestartet um ") +
            m_start.toString(QStringLiteral("hh:mm:ss")));
        // The && means a close during the start log skips the upload. finishTransfer then gets
        // false, sees m_closedByUser and logs the abort.
        result = finishTransfer(Yield() && mFTP->FTPUploadFile(m_localFile, m_remoteFile),
                                QStringLiteral("Upload"), true);
    }
    endWindow(argDisplayMessage);
    return result;
}

bool frmMardle::GetFile(bool argDisplayMessage)
{
    bool result = false;
    if (connectAndLog()) {
        Log(QStringLiteral("Download von ") + m_remoteFile + QStringLiteral(" gestartet um ") +
            m_start.toString(QStringLiteral("hh:mm:ss")));
        result = finishTransfer(Yield() && mFTP->FTPDownloadFile(m_localFile, m_remoteFile),
                                QStringLiteral("Download"), false);
    }
    endWindow(argDisplayMessage);
    return result;
}

QString frmMardle::GetTextFile(bool argDisplayMessage)
{
    QString text;
    if (connectAndLog()) {
        Log(QStringLiteral("Download von ") + m_remoteFile + QStringLiteral(" gestartet um ") +
            m_start.toString(QStringLiteral("hh:mm:ss")));
        // The text is read only if no close came in between. After a cancel, any text that was
        // read is dropped, so a cancelled call returns empty.
        if (Yield())
            text = mFTP->FTPDownloadTextFile(m_remoteFile);
        mFTP->CloseConnection();
        if (m_closedByUser)
            text.clear();
    }
    endWindow(argDisplayMessage);
    return text;
}

// m_busy goes false before close(), so closeEvent accepts and the window deletes itself. A window
// kept open with "&Schließen" goes later through cmdCommand_Click.
void frmMardle::endWindow(bool argDisplayMessage)
{
    m_busy = false;
    if (argDisplayMessage && !m_closedByUser)
        cmdCommand->setText(QStringLiteral("&Schließen"));
    else
        close();
}

// Example of the scaling: a total of 5368709120 bytes exceeds the int maximum, so scale becomes
// 1024 and the bar runs to 5242880, with the current count divided by the same scale. Label1 still
// shows the unscaled amounts.
void frmMardle::mFTP_FileTransferProgress(double lCurrentBytes, double lTotalBytes)
{
    // Bars count in int: files beyond 2 GiB are shown scaled.
    double scale = 1;
    while (lTotalBytes / scale > double(std::numeric_limits<int>::max()))
        scale *= 1024;
    vbalProgressBar1->setMaximum(int(lTotalBytes / scale));
    vbalProgressBar1->setValue(int(lCurrentBytes / scale));
    vbalProgressBar1->setFormat(QStringLiteral("%p%"));
    Label1->setText(FormatTransferSize(qint64(lCurrentBytes)) + QStringLiteral(" von ") +
                    FormatTransferSize(qint64(lTotalBytes)));

    const QDateTime now = QDateTime::currentDateTime();
    // Speed and times refresh at most once a second. The remaining time is elapsed ms times the
    // bytes left divided by the bytes done. With 26214400 of 104857600 bytes after 10 s, that is
    // 10000 × 3 / 1000 = 30 s, and the speed is 25600 KB / 10 s = 2560 KB/s.
    if (m_lastUpdate.msecsTo(now) >= 1000) {
        const qint64 sinceStart = m_start.secsTo(now);
        qint64 remaining = 0;
        // With no bytes yet, or under one second, the speed label is left alone and the remaining
        // time shows 00:00:00.
        if (lCurrentBytes != 0 && sinceStart >= 1) {
            remaining =
                qint64(double(m_start.msecsTo(now)) * (lTotalBytes - lCurrentBytes) / lCurrentBytes / 1000.0);
            Label7->setText(QStringLiteral("Geschwindigkeit: ") +
                            QString::number(qRound64(lCurrentBytes / 1024.0 / double(sinceStart))) +
                            QStringLiteral(" KB/s"));
        }
        m_lastUpdate = now;
        Label11->setText(QStringLiteral("Zeit: ") + duration() + QStringLiteral(" - Restzeit: ") +
                         (lCurrentBytes == lTotalBytes ? QStringLiteral("00:00:00") : hms(remaining)));
    }
    // The window and its button stay served between blocks.
    QCoreApplication::processEvents();
}

// During a call the button reads "&Abbruch" and goes through the busy path of closeEvent.
// Afterwards it reads "&Schließen" and closes for good.
void frmMardle::cmdCommand_Click()
{
    close();
}

void frmMardle::closeEvent(QCloseEvent *event)
{
    // No call uses the window, so the close is accepted and the window is deleted.
    if (!m_busy) {
        QDialog::closeEvent(event);
        return;
    }
    // A call uses the window (it may not even be shown yet, or the FTP client is inside its
    // transfer): the window goes now, the transfer stops after the block in hand (the connection
    // is closed) and the window ends once the call has returned.
    m_closedByUser = true;
    mFTP->AbortTransfer();
    hide();
    event->ignore();
}

// Blank text gives an empty result. Other text is trimmed and read as a double; text that is no
// number reads as 0.
QString frmMardle::FormatTransferSize(const QString &text)
{
    if (text.isEmpty())
        return {};
    return ByteSizeText(text.trimmed().toDouble(), 1);
}

// Sizes given as numbers go through the text overload, so both format alike.
QString frmMardle::FormatTransferSize(qint64 bytes)
{
    return FormatTransferSize(QString::number(bytes));
}

} // namespace qhs::mardle
