#pragma once
// The window's animated logo runs only while the window can be seen: it pauses while the window is
// hidden, minimised or not exposed (covered, on a platform that says so) and goes on from the same
// frame when the window is shown again. A movie that never started (its file is missing) stays so.
#include <QObject>
#include <QPointer>

class QMovie;
class QWidget;
class QWindow;

namespace qhs {

class LogoAnimation : public QObject
{
public:
    // Starts the movie. A child of the movie, so it goes with it; the window must outlive the movie.
    LogoAnimation(QMovie &movie, QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool WindowSeen() const;
    void Follow();

    QMovie &m_movie;
    QWidget &m_window;
    QPointer<QWindow> m_handle;
};

} // namespace qhs
