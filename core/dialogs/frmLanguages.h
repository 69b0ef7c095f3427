#pragma once
// The language chooser: lists the installed languages and stores the choice.
#include <QDialog>
#include <exception>

class QListWidget;
class QPushButton;

namespace qhs {

class frmLanguages : public QDialog
{
    Q_OBJECT
public:
    explicit frmLanguages(QWidget *parent = nullptr);
    bool accepted() const { return m_Accepted; }
    // Shows the chooser modally. An error inside its handlers closes it and is raised here, to
    // the procedure that showed it.
    void runModal();

protected:
    void done(int result) override;

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Form_Unload();
    void FillLanguageList(qint16 &fileCount, qint16 &folderCount);

    QListWidget *List1;
    QPushButton *Command1;
    QPushButton *Command2;
    template <class F>
    void trap(F &&handler);

    bool m_Accepted = false;
    std::exception_ptr m_error;
};

} // namespace qhs
