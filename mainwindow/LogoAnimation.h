#pragma once
// The window's animated logo runs only while it can be seen: it pauses while the window is hidden,
// minimised or not exposed (covered, on a platform that says so), and while the logo itself is hidden
// or clipped away by the widgets it lies in, and goes on from the same frame when it can be seen
// again. A movie that never started (its file is missing) stays so.
#include <QObject>
#include <QPointer>

class QMovie;
class QWidget;
class QWindow;

namespace qhs {

class LogoAnimation : public QObject
{
public:
    // Starts the movie shown by `logo`. A child of the movie, so it goes with it; the window and the
    // logo must outlive the movie.
    LogoAnimation(QMovie &movie, QWidget &logo, QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool WindowSeen() const;
    bool LogoSeen() const;
    // Watches the logo and the widgets it lies in: a move or resize of any of them may bring it into
    // sight or take it out.
    void WatchLogo();
    void Follow();

    QMovie &m_movie;
    QWidget &m_logo;
    QWidget &m_window;
    QPointer<QWindow> m_handle;
    bool m_followPending = false;
};

} // namespace qhs
