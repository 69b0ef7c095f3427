#pragma once
// TV options: channel-data auto refresh and its interval, the EPG entries per channel, the radio
// visualisation and when live TV starts by itself. Save writes the settings in memory, Close
// discards.
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qhs {

class frmOptionsVistrel : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptionsVistrel(QWidget *parent = nullptr);

    // The EPGEntries value of a typed text: the number rounded half to even, -1 for no number and
    // for a number outside the 16-bit range.
    static qint16 EPGEntriesFromText(const QString &text);

private:
    void Form_Load();
    void CheckAutoRefresh_Click();
    void Check1_Click();
    void cmdSave_Click();
    void cmdClose_Click();

    QCheckBox *CheckAutoRefresh, *Check1, *Check2, *Check3, *Check4;
    std::array<QLabel *, 6> LabelCheck;
    QLabel *Label1;
    QComboBox *cboAutoRefreshTime, *Combo1;
    QLineEdit *Text1;
    QPushButton *cmdSave, *cmdClose;
};

} // namespace qhs
