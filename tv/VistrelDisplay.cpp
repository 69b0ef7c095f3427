/*
 * Builds the TV information panel: the constructor places the name, event labels and paired on/off
 * marks at fixed positions, and Layout works out the content and box size from the title and
 * description measures, which LayoutRule takes from the current labels. The setters switch the
 * mark pairs, and SetRecording drives a 100 ms timer whose ticks blink the record mark. Stopping
 * the recording hides the mark and resets the blink count, so the next start blinks from a fresh
 * count.
 */
#include "tv/VistrelDisplay.h"
#include "mainwindow/PanelMarks.h"
#include "platform/ui/PictureBox.h"

#include <QApplication>
#include <QLabel>
#include <algorithm>

namespace qhs {

namespace {
// Each pair lies at one place, so exactly one of the two labels shows at a time.
void showPair(QLabel *on, QLabel *off, bool value)
{
    on->setVisible(value);
    off->setVisible(!value);
}
} // namespace

VistrelDisplay::VistrelDisplay(QWidget *parent) : InfoPanel(parent, 6825, 2520)
{
    setObjectName(QStringLiteral("VistrelDisplay1"));
    m_eventTextsDoubled = true;
    lblName = addLabel(QStringLiteral("lblName"), 60, 60, QStringLiteral("n/a"),
                       labelFont(QStringLiteral("Tahoma"), 14.25, true));
    lblCurrentName = addLabel(QStringLiteral("lblCurrentName"), 60, 900, QStringLiteral("Label1"),
                              labelFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    lblNowDescription =
        addLabel(QStringLiteral("lblNowDescription"), 60, 1260,
                 QStringLiteral("Ich will was testen, was passiert denn jetzt?"), QApplication::font());
    lblNowDescription->setWordWrap(true);
    ui::MoveWidget(lblNowDescription, 60, 1260, 6210, 390);
    // On and off marks share position and size, so switching a pair swaps one picture for the
    // other in place.
    Crypt_On = addMark(QStringLiteral("Crypt_On"), 90, 480, 180, 225, PanelMarks::Crypt(true));
    Crypt_Off = addMark(QStringLiteral("Crypt_Off"), 90, 480, 180, 225, PanelMarks::Crypt(false));
    Format_On = addMark(QStringLiteral("Format_On"), 390, 480, 420, 210, PanelMarks::Format(true));
    Format_Off = addMark(QStringLiteral("Format_Off"), 390, 480, 420, 210, PanelMarks::Format(false));
    Dolby_On = addMark(QStringLiteral("Dolby_On"), 930, 480, 375, 225, PanelMarks::Dolby(true));
    Dolby_Off = addMark(QStringLiteral("Dolby_Off"), 930, 480, 375, 225, PanelMarks::Dolby(false));
    lblRecord = addMark(QStringLiteral("lblRecord"), 1440, 510, 300, 150, PanelMarks::Record());
    Timer_Recording.setInterval(100);
    connect(&Timer_Recording, &QTimer::timeout, this, &VistrelDisplay::Timer_Recording_Timer);
    UserControl_Initialize();
}

layout::PanelContent VistrelDisplay::Layout(double innerWidth, double innerHeight, double titleLeft,
                                            double titleWidth, double descriptionLeft, double descriptionTop,
                                            const layout::HeightForWidth &descriptionHeight)
{
    layout::PanelContent content{};
    // Example: innerWidth 6000, titleLeft 60, titleWidth 6500 and descriptionLeft 60 give
    // contentWidth 6560 and descriptionWidth 6440, the margin kept on both sides.
    if (titleWidth > innerWidth) {
        content.contentWidth = titleLeft + titleWidth;
        content.descriptionWidth = std::max(content.contentWidth - 2 * descriptionLeft, 0.0);
        content.contentHeight = descriptionTop + descriptionHeight(content.descriptionWidth);
    } else {
        // A panel narrower than the margin gives the description no width rather than a negative one.
        content.descriptionWidth = std::max(innerWidth - descriptionLeft, 0.0);
        content.contentHeight = descriptionTop + descriptionHeight(content.descriptionWidth);
        content.contentWidth = descriptionLeft + content.descriptionWidth;
    }
    // The box never shrinks below the content, so a wide title or long description gives a box
    // larger than the panel.
    content.boxWidth = innerWidth < content.contentWidth ? content.contentWidth : innerWidth;
    content.boxHeight = innerHeight <= content.contentHeight ? content.contentHeight : innerHeight;
    return content;
}

layout::PanelContent VistrelDisplay::LayoutRule(double innerWidth, double innerHeight)
{
    return Layout(innerWidth, innerHeight, ui::LeftOf(lblCurrentName), labelWidth(lblCurrentName),
                  ui::LeftOf(lblNowDescription), ui::TopOf(lblNowDescription),
                  [this](double width) { return descriptionHeight(width); });
}

void VistrelDisplay::SetAC3(bool on)
{
    showPair(Dolby_On, Dolby_Off, on);
}

void VistrelDisplay::SetFormat(bool on)
{
    showPair(Format_On, Format_Off, on);
}

void VistrelDisplay::SetCrypt(bool on)
{
    showPair(Crypt_On, Crypt_Off, on);
}

void VistrelDisplay::SetRecording(bool on)
{
    // Starting leaves the mark as it is; its first flip comes after five ticks, about 500 ms.
    m_blinkTicks = 0;
    if (on) {
        Timer_Recording.start();
    } else {
        Timer_Recording.stop();
        // Hidden explicitly, since the timer may have stopped while the mark showed.
        lblRecord->hide();
    }
    emit RecordingChanged(on);
}

void VistrelDisplay::Timer_Recording_Timer()
{
    // Every fifth 100 ms tick flips the mark, so it shows for about 500 ms and hides for about 500
    // ms.
    if (++m_blinkTicks >= 5) {
        lblRecord->setVisible(lblRecord->isHidden());
        m_blinkTicks = 0;
    }
}

} // namespace qhs
