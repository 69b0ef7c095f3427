#pragma once
// Watches a top-level window until its window manager's frame is known: on X11 the frame comes only
// after the shown window was framed, with a later move or resize. Each show, move and resize runs
// the step until it says it is done; a window manager that draws no frame never tells one, so the
// watch also ends a while after the first show. The watch deletes itself when it ends.
#include <QMargins>
#include <QObject>

#include <functional>

class QWidget;

namespace qhs {

class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget *window, std::function<bool()> step);

    // The window's frame around its client area; none while the frame is not known.
    static QMargins FrameMargins(const QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool()> m_step;
    bool m_shown = false;
};

} // namespace qhs
