#pragma once
// The about box: the version line and credits on the first tab, the suite's components with the
// version each file carries on the second, which the user can copy as text.
#include <QDialog>
#include <QString>
#include <array>
#include <memory>

class QLabel;
class QPushButton;
class cTabStrip;

namespace qhs {

namespace ui {
class Grid;
class TabStrip;
} // namespace ui

class frmAbout : public QDialog
{
    Q_OBJECT
public:
    // The components are looked up in programFolder (programs) and libraryFolder (shared
    // libraries); by default the program's own folder and the "lib" folder beside it.
    explicit frmAbout(QWidget *parent = nullptr, const QString &programFolder = {},
                      const QString &libraryFolder = {});
    ~frmAbout() override;

    // "QuillhavenSuite Version 2", CR, "(Build: major.minor.0.revision)".
    static QString VersionLine(int major, int minor, int revision);
    // The version text of one file: "major.minor.0.revision", "" for a file without a version,
    // "Error!" when it can't be read.
    static QString GetComponentVersion(const QString &path);
    // The component list as copied: name, tab, version, CR LF per row.
    QString CopyText() const { return m_copyText; }

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Form_Unload();

    QString m_programFolder;
    QString m_libraryFolder;
    std::unique_ptr<cTabStrip> m_tabStrip;
    QString m_copyText;
    ui::TabStrip *TabStrip1;
    std::array<QWidget *, 2> pctPanel;
    std::array<QLabel *, 2> Label1, Label2;
    QLabel *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    std::array<QLabel *, 2> Image_Logo;
    ui::Grid *grdThis;
    QPushButton *Command1, *Command2;
};

} // namespace qhs
