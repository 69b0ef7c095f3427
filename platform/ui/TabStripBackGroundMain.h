#pragma once
// Paints the style's tab pane, border included, over its whole area; dialogs lay it under their
// controls. It keeps no state and raises no event.
#include <QWidget>

namespace qhs::ui {

class TabStripBackGroundMain : public QWidget
{
    Q_OBJECT
public:
    explicit TabStripBackGroundMain(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool DrawTabBackground(int part);
};

} // namespace qhs::ui
