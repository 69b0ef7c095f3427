#pragma once
// A label that reports a left click, as the dialogs' option and check labels do. A disabled label
// reports nothing.
#include <QLabel>
#include <QMouseEvent>
#include <functional>

namespace qhs {

class ClickLabel : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> Click;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && Click)
            Click();
    }
};

} // namespace qhs
