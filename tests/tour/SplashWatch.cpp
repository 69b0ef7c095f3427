/*
 * Polls with a zero-interval timer until the program's splash exists. Then it measures the
 * splash's status text, and each caption shown after it, for cut text. When given a picture name,
 * it holds a closing lock from construction. It pictures the splash once the waiting text appears
 * and then drops the lock so the start can go on. If that text never came, the destructor notes
 * it.
 */
#include "tests/tour/SplashWatch.h"

#include "core/dialogs/frmSplash.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ClosingLock.h"
#include "core/settings/ProgramState.h"
#include "tests/mainwindow/TextFit.h"
#include "tests/tour/ScreenTour.h"

#include <QLabel>

namespace tour {

SplashWatch::SplashWatch(ScreenTour &tour, const QString &waitingShot)
    : m_tour(tour), m_waitingShot(waitingShot)
{
    // Only a watch with a picture name takes the lock, and m_otherClose then also marks that the
    // waiting text is still awaited; measure and the destructor both test it.
    if (!m_waitingShot.isEmpty())
        m_otherClose = std::make_unique<qhs::ClosingLock>();
    // The splash is made and shown inside the start, which lets events run from then on.
    QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
    m_poll.start(0);
}

SplashWatch::~SplashWatch()
{
    if (m_otherClose)
        m_tour.note(QStringLiteral("the start never showed the splash's waiting text"));
}

void SplashWatch::look()
{
    if (!qhs::SplashWindow || qhs::SplashWindow == m_splash)
        return;
    // Remembered so that later timer ticks, and a splash seen again, return at once; the poll
    // stops here, so later texts arrive only through CaptionShown.
    m_splash = qhs::SplashWindow;
    m_poll.stop();
    measure(m_splash->findChild<QLabel *>(QStringLiteral("lblStatus"))->text());
    QObject::connect(m_splash, &qhs::frmSplash::CaptionShown, m_splash,
                     [this](const QString &text) { measure(text); });
}

void SplashWatch::measure(const QString &text)
{
    for (const QString &cut : mainwindowtest::cutTexts(m_splash))
        m_tour.note(QStringLiteral("splash: a text is cut: %1").arg(cut));
    if (!m_otherClose || text != qhs::mdLanguage::LoadLanguageString(4440))
        return;
    // Pictured while the start waits; the other copy's close then ends.
    m_tour.dialogShot(m_splash, m_waitingShot,
                      QStringLiteral("The splash while another copy's close still saves its settings"));
    // Releasing the lock lets the start go on, and leaves the destructor nothing to note.
    m_otherClose.reset();
}

} // namespace tour
