// The screen tour's starts that look at the window's place and first frames.
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "tests/mainwindow/Controls.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/WaitFor.h"
#include "tests/tour/ScreenTour.h"
#include "tests/tour/StartFrames.h"
#include "tests/tour/TourWalk.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <algorithm>

using namespace qhs;

namespace tour {

namespace {

// FromRect keeps right and bottom edges rather than a size, so the width is Right minus Left: Left
// 100 and Right 1200 give 1100.
QRect storedRect()
{
    const auto &r = UserSettings.FromRect;
    return {QPoint(r.Left, r.Top), QSize(r.Right - r.Left, r.Bottom - r.Top)};
}

// Only on the xcb platform can the tour read the real screen and its windows; elsewhere both
// starts below return at once.
bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

void TourWalk::startFromLargerScreen()
{
    if (!onX())
        return;
    view("Vistrel");
    const QRect screen = m_form->screen()->geometry();
    const QRect area = m_form->screen()->availableGeometry();
    closeWindow();
    // As a close on a screen a little larger than this one stored it, the window not maximised (on
    // 1024x700: 1100x750 at 100,60).
    const QRect larger(screen.topLeft() + QPoint(100, 60), screen.size() + QSize(76, 50));
    // Settings are cleared and loaded again before the larger rectangle is written over them, and
    // the result is handed to storeAsTheClose so the next start reads it.
    UserSettings = {};
    mdSettings::Properties_Load();
    // Given as left, top, right, bottom: on a 1024x700 screen at the origin, 100, 60, 1200, 810.
    UserSettings.FromRect = {larger.left(), larger.top(), larger.left() + larger.width(),
                             larger.top() + larger.height()};
    testsupport::storeAsTheClose(0);
    if (!start()) {
        m_tour.note(QStringLiteral("the start with a rectangle from a larger screen failed"));
        return;
    }
    ScreenTour::settle(1500);
    const QRect shown = m_form->frameGeometry();
    // The frame geometry, title bar included, must lie inside the available area, which leaves out
    // panels, not just inside the screen.
    if (!area.contains(shown))
        m_tour.note(QStringLiteral("a rectangle stored on a larger screen (%1) came back past the screen's "
                                   "edge: %2 on a free area of %3")
                        .arg(mainwindowtest::rectText(larger), mainwindowtest::rectText(shown),
                             mainwindowtest::rectText(area)));
    m_tour.shot(QStringLiteral("start-larger-screen"),
                QStringLiteral("Started with the window's rectangle stored on a larger screen (%1): fitted "
                               "into this one")
                    .arg(mainwindowtest::rectText(larger)));
    // Nothing the user did changed it: the stored rectangle stays the larger screen's.
    if (storedRect() != larger)
        m_tour.note(QStringLiteral("the start fitted to a smaller screen changed the stored rectangle to %1")
                        .arg(mainwindowtest::rectText(storedRect())));
    // Maximised again so the starts and views after this one see the window as the other starts
    // left it.
    m_form->showMaximized();
    if (!testsupport::waitFor([&] { return m_form->isMaximized(); }))
        m_tour.note(
            QStringLiteral("did not come: the window maximised after the start from a larger screen"));
    ScreenTour::settle(1000);
}

void TourWalk::firstFrames()
{
    if (!onX())
        return;
    view("Vistrel");
    closeWindow();
    // The watch lives only in this block; stop() is called inside it to take the frames, and on a
    // failed start its destructor stops the thread instead.
    QList<StartFrames::Frame> frames;
    {
        StartFrames watch(qEnvironmentVariable("DISPLAY"));
        if (!start()) {
            m_tour.note(QStringLiteral("the start watched for its first frames failed"));
            return;
        }
        ScreenTour::settle(1500);
        frames = watch.stop();
    }
    // With fewer than two frames there is nothing to compare against the last, settled one.
    if (frames.size() < 2) {
        m_tour.note(QStringLiteral("first frames: the start showed %1 frames").arg(frames.size()));
        return;
    }
    // The last frame kept stands for the settled window, so it can never show an unpainted area
    // against itself.
    const QImage &settled = frames.last().image;
    const QRgb colour = m_form->palette().color(QPalette::Window).rgb();
    int worst = 0, worstBlocks = 0, unpaintedFrames = 0;
    QRect worstArea;
    for (int i = 0; i < frames.size(); ++i) {
        // Frames with the splash or another window over them are skipped, since pixels of that
        // window would count against the settled picture.
        if (frames[i].covered)
            continue;
        int blocks = 0;
        const QRect area = StartFrames::unpainted(frames[i].image, settled, colour, &blocks);
        // A frame counts once, however many blocks it leaves; the worst is the one with the most
        // blocks, and on a tie the earlier one stays.
        unpaintedFrames += blocks > 0;
        if (blocks > worstBlocks) {
            worst = i;
            worstBlocks = blocks;
            worstArea = area;
        }
    }
    m_tour.picture(
        QStringLiteral("start-first-frame"),
        QStringLiteral("A start's first frame of the main window, as the screen shows it (the splash "
                       "over it)"),
        frames.first().image);
    // The first frame nothing covered; when the first frame already had no cover, that same frame
    // is pictured twice.
    const auto uncovered = std::find_if(frames.cbegin(), frames.cend(),
                                        [](const StartFrames::Frame &frame) { return !frame.covered; });
    if (uncovered != frames.cend())
        m_tour.picture(
            QStringLiteral("start-after-splash"),
            QStringLiteral("The first frame after the splash closed, %1 ms after the window showed")
                .arg(uncovered->ms),
            uncovered->image);
    // No unpainted block in any uncovered frame: no note and no third picture.
    if (worstBlocks == 0)
        return;
    m_tour.note(QStringLiteral("first frames: %1 of %2 show an unpainted area, the largest %3 ms after the "
                               "window showed: %4 blocks within %5")
                    .arg(unpaintedFrames)
                    .arg(frames.size())
                    .arg(frames[worst].ms)
                    .arg(worstBlocks)
                    .arg(mainwindowtest::rectText(worstArea)));
    m_tour.picture(QStringLiteral("start-unpainted-frame"),
                   QStringLiteral("A start's frame with an unpainted area, %1 ms after the window showed")
                       .arg(frames[worst].ms),
                   frames[worst].image);
}

} // namespace tour
