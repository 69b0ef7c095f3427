#pragma once
// The build shared by the recordings-folder and the screenshot options: a folder, whether it is
// used, and (screenshot page) two switches. The derived dialogs name the settings and texts.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qhs {

class frmOptionsFolder : public QDialog
{
    Q_OBJECT
protected:
    struct Page
    {
        const char *name;
        const char *caption;
        qint16 captionText;
        qint16 chooserTitleText;
        QString *folder;
        qint16 *folderEnabled;
        qint16 *saveAutomatically; // null on the recordings-folder page
        qint16 *showWithAspectRatio;
    };
    frmOptionsFolder(const Page &page, QWidget *parent);

private:
    void Form_Load();
    void Command1_Click();
    void cmdSave_Click();
    void cmdClose_Click();

    Page m_page;
    QCheckBox *Check1, *Check2 = nullptr, *Check3 = nullptr;
    QLabel *LabelCheck_0 = nullptr, *LabelCheck_1, *LabelCheck_2, *LabelCheck_3 = nullptr;
    QLineEdit *Text1;
    QPushButton *Command1, *cmdSave, *cmdClose;
};

} // namespace qhs
