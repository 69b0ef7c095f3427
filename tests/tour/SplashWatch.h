#pragma once
// Watches the splash of one start of the program in the screen tour: each text it shows is measured
// against it, and a text it cuts is noted. Asked to, it holds the data folder's closing lock as
// another copy's slow close does, pictures the splash with its waiting text and then lets the start
// go on.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

namespace qhs {
class ClosingLock;
class frmSplash;
} // namespace qhs

namespace tour {

class ScreenTour;

class SplashWatch
{
public:
    // `waitingShot`: the picture's name for the splash while the start waits; empty for none.
    SplashWatch(ScreenTour &tour, const QString &waitingShot);
    ~SplashWatch();

private:
    void look();
    void measure(const QString &text);

    ScreenTour &m_tour;
    QString m_waitingShot;
    std::unique_ptr<qhs::ClosingLock> m_otherClose;
    QPointer<qhs::frmSplash> m_splash;
    QTimer m_poll;
};

} // namespace tour
