#pragma once
// The TV information panel: service name, current event title and description, the encrypted,
// 16:9 and AC3 marks and a blinking REC mark while the receiver records.
#include "mainwindow/InfoPanel.h"

#include <QTimer>

namespace qhs {

class VistrelDisplay : public InfoPanel
{
    Q_OBJECT
public:
    explicit VistrelDisplay(QWidget *parent = nullptr);

    // The panel's content size: a title wider than the panel sets the content width.
    static layout::PanelContent Layout(double innerWidth, double innerHeight, double titleLeft,
                                       double titleWidth, double descriptionLeft, double descriptionTop,
                                       const layout::HeightForWidth &descriptionHeight);

    void SetWidth(double) {}
    void SetHeight(double) {}
    void SetAC3(bool on);
    void SetFormat(bool on);
    void SetCrypt(bool on);
    // Shows whether the receiver records (the blinking mark) and tells RecordingChanged.
    void SetRecording(bool on);

    QLabel *Crypt_On = nullptr;
    QLabel *Crypt_Off = nullptr;
    QLabel *Format_On = nullptr;
    QLabel *Format_Off = nullptr;
    QLabel *Dolby_On = nullptr;
    QLabel *Dolby_Off = nullptr;
    QLabel *lblRecord = nullptr;
    QTimer Timer_Recording;

    // One tick of the record-mark timer (every 100 ms while it runs).
    void Timer_Recording_Timer();

signals:
    // The live-TV band follows it: no stream starts while the receiver records.
    void RecordingChanged(bool on);

protected:
    layout::PanelContent LayoutRule(double innerWidth, double innerHeight) override;

private:
    qint16 m_blinkTicks = 0;
};

} // namespace qhs
