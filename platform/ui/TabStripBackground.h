#pragma once
// Paints the style's tab body (a page's fill, no border) over its whole area; used as a page
// container or under a page's controls. Announces each change of its size with Resize.
#include <QWidget>

namespace qhs::ui {

class TabStripBackground : public QWidget
{
    Q_OBJECT
public:
    explicit TabStripBackground(QWidget *parent = nullptr);

signals:
    void Resize();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool DrawTabBackground(int part);
};

} // namespace qhs::ui
