#pragma once
// The options hub: five groups (live TV, profiles, telnet session, recordings folder,
// screenshots), each opening its own settings dialog. The hub edits and writes nothing itself.
#include <QDialog>
#include <QIcon>
#include <QList>
#include <array>

class QLabel;
class QPushButton;

namespace qhs {

namespace ui {
class TabStrip;
class TabStripBackground;
} // namespace ui

class frmOptions : public QDialog
{
    Q_OBJECT
public:
    // titleIcons: the main window's title icon list (items counted from 1); the style's icons stand
    // in for items it lacks.
    explicit frmOptions(QWidget *parent = nullptr, const QList<QIcon> &titleIcons = {});

private:
    void Form_Load();
    void TabStrip1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    template <class Dialog>
    void ShowSettingsDialog(const char *procedure);
    void BuildPluginPage();

    QList<QIcon> m_titleIcons;
    ui::TabStrip *TabStrip1;
    std::array<ui::TabStripBackground *, 2> pctPanel;
    std::array<QLabel *, 9> Label1{};
    QLabel *Label2;
    QLabel *Image1, *Image2, *Image3, *Image4, *Image5, *Image6;
    std::array<QLabel *, 2> Label3{}; // the plugin page's two paragraphs
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6;
};

} // namespace qhs
