#pragma once
// The error dialog: shows one error report; continue, end the program, or copy the report.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qhs {

class frmError : public QDialog
{
    Q_OBJECT
public:
    explicit frmError(QWidget *parent = nullptr);
    void setReport(const QString &text);
    QString report() const;

private:
    void Form_Load();
    void Command1_Click();
    void cmdCancel_Click();
    void cmdSenden_Click();
    void Command2_Click();
    void Label9_Click();

    QPlainTextEdit *txtError;
};

} // namespace qhs
