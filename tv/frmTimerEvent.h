#pragma once
// The add-timer dialog: browse the receiver's bouquets, channels and EPG (tab 1) or search the EPG
// (tab 2), take a programme into the timer fields, and save it through /addTimerEvent.
#include "tv/RequestGate.h"
#include "tv/TimerDialogSupport.h"

#include <QDialog>
#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class cTabStrip;

namespace qhs::ui {
class Grid;
class TabStrip;
class TabStripBackground;
class TabStripBackGroundMain;
} // namespace qhs::ui

namespace qhs::tv {

class frmTimerEvent : public QDialog
{
    Q_OBJECT
public:
    explicit frmTimerEvent(QWidget *parent = nullptr);
    ~frmTimerEvent() override;

    void Intitialize(const QString &ip, const QString &userName, const QString &passwort, bool firstLoad,
                     qint16 bouquetNumber);

    const TimerFields &fields() const { return m_fields; }
    QString channelRef() const { return m_ChannelRef; }
    QString channelName() const { return m_ChannelName; }
    // How long a zap waits for the receiver; tests shorten it.
    void setZapWaitMs(int ms) { m_zapWaitMs = ms; }

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Form and timer request.
    void Form_Load();
    void Form_Resize();
    // Captions whose texts are longer than their column move their fields right.
    void FitCaptions();
    void SetUpGrids();
    void cboType_Click();
    void Command3_Click();
    void Command1_Click();
    void Command2_Click();
    void Save(bool closeOnSuccess);

    // Bouquets, channels and zap.
    void GetChannels(const QString &ip, const QString &userName, const QString &passwort,
                     qint16 bouquetNumber);
    void CreateXMLChannelList(const QString &answer, qint16 bouquetNumber);
    void cboBouquet_Click();
    void grdThis_SelectionChange();
    void Command4_Click();
    void Command5_Click();

    // EPG, EPG search and taking over an event.
    void GetChannelEPG(const QString &ip, const QString &userName, const QString &passwort,
                       const QString &reference);
    void SearchEPG(const QString &ip, const QString &userName, const QString &passwort,
                   const QString &searchText);
    void Command7_Click();
    void Text1_KeyPress(int keyAscii);
    void Command6_Click();
    void SetTimerData();
    void SetTimerFromSearchData();
    void takeOver(ui::Grid *source, const QString &channelRef, const QString &channelName);

    // Controls.
    ui::TabStrip *TabStrip1;
    std::array<QWidget *, 2> pctPanel{};
    QLabel *Label8, *Label9;
    QComboBox *cboBouquet, *cboBouquetRef;
    ui::Grid *grdThis, *grdThisEPG, *grdThisEPGSearch;
    QPushButton *Command4, *Command5, *Command6, *Command7;
    QLineEdit *Text1;
    ui::TabStripBackGroundMain *TabStripBackGroundMain1;
    ui::TabStripBackground *TabStripBackground1;
    TimerFields m_fields;
    QLineEdit *Text2;
    std::array<QLabel *, 5> m_captions{};
    QLabel *Label1;
    QPushButton *Command3, *Command1, *Command2;

    // State.
    QString m_IP, m_UserName, m_Passwort;
    bool m_FillBouquets = false;
    bool m_Initialising = false;
    QString m_ChannelRef, m_ChannelName;
    std::unique_ptr<cTabStrip> m_TabStrip;
    int m_zapWaitMs = 7000;
    RequestGate m_saving; // a second Save while the first one's request runs is ignored
};

} // namespace qhs::tv
