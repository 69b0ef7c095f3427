#pragma once
// The update offer: the package's description, a button that downloads the installer (which the
// program then starts when it ends), saving the description, and a check box that keeps the
// package from being offered again.
#include <QDialog>
#include <QPointer>
#include <QString>

class QCheckBox;
class QPushButton;
class QTextEdit;

namespace qhs {

class frmDownload;

class frmUpdateMain : public QDialog
{
    Q_OBJECT
public:
    explicit frmUpdateMain(QWidget *parent = nullptr);
    ~frmUpdateMain() override;

    // description: an RTF document (or plain text); shown formatted, never executed or followed.
    void Initialisieren(const QString &description, const QString &address, const QString &guid);
    // The rich text of Text1 as it is saved.
    QString TextRTF() const { return m_rtf; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Load();
    void Form_Resize();
    void Command1_Click();
    void Command3_Click();
    void Command2_Click();
    void RememberDeclinedUpdate();
    void lfrmDownload_DownloadFinished();
    void lfrmDownload_DownloadError();
    void Form_Unload();

    QTextEdit *Text1;
    QCheckBox *Check1;
    QPushButton *Command1, *Command3, *Command2;
    QPointer<frmDownload> lfrmDownload;
    QString m_rtf;
    QString m_address; // the tag of Text1
    QString m_guid;
};

} // namespace qhs
