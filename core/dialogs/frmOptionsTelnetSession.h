#pragma once
// Telnet session options: which client the telnet view uses (the system telnet client, PuTTY's
// puttytel, the program's own terminal or another program), the own terminal's separate window, and
// the other program's path. The outside clients' login boxes stay off and say that the user logs in
// there. Save writes the settings in memory, Close discards.
#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qhs {

class ClickLabel;

class frmOptionsTelnetSession : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptionsTelnetSession(QWidget *parent = nullptr);

private:
    void Form_Load();
    void OptionTelnet_Click(int index);
    void LabelOption_Click(int index);
    void LabelCheck_Click(int index);
    void cmdPath_Click();
    void cmdSave_Click();
    void cmdClose_Click();
    void Aktivieren(qint16 clear);

    std::array<QRadioButton *, 4> OptionTelnet;
    std::array<ClickLabel *, 4> LabelOption;
    std::array<QCheckBox *, 3> CheckTelnet;
    std::array<ClickLabel *, 3> LabelCheck;
    QLineEdit *txtAppPath;
    QPushButton *cmdPath, *cmdSave, *cmdClose;
};

} // namespace qhs
