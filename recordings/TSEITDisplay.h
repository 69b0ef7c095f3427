#pragma once
// The recording information panel: the recorded event's name, the 16:9 and AC3 badges, a second
// line and the long description.
#include "mainwindow/InfoPanel.h"

namespace qhs {

class TSEITDisplay : public InfoPanel
{
    Q_OBJECT
public:
    explicit TSEITDisplay(QWidget *parent = nullptr);

    // The panel's content size: a name wider than the panel sets the content width.
    static layout::PanelContent Layout(double innerWidth, double innerHeight, double nameLeft,
                                       double nameWidth, double descriptionLeft, double descriptionTop,
                                       const layout::HeightForWidth &descriptionHeight);

    // hide True hides both badges of the pair whatever on says.
    void SetAC3(bool on, bool hide = false);
    void SetFormat(bool on, bool hide = false);

    QLabel *Format_On = nullptr;
    QLabel *Format_Off = nullptr;
    QLabel *Dolby_On = nullptr;
    QLabel *Dolby_Off = nullptr;

protected:
    layout::PanelContent LayoutRule(double innerWidth, double innerHeight) override;
};

} // namespace qhs
