#pragma once
// The profile manager: the list of profiles with new, edit and delete.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace qhs {

class frmProfiles : public QDialog
{
    Q_OBJECT
public:
    explicit frmProfiles(QWidget *parent = nullptr);

private:
    void Form_Load();
    void combo_fuellen();
    void Command1_Click();
    void Command4_Click();
    void Command3_Click();
    void Command2_Click();

    QLabel *Label1;
    QComboBox *cboProfiles;
    QPushButton *Command1, *Command4, *Command3, *Command2;
};

} // namespace qhs
