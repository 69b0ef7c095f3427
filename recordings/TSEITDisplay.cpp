/*
 * Builds the recording information panel on InfoPanel: labels and badge pairs at fixed positions,
 * with the description wrapped. LayoutRule feeds the widgets' current positions and a
 * description-height callback into the static Layout, which derives the content size and the box
 * size. SetAC3 and SetFormat switch a pair so that at most one of its badges shows.
 */
#include "recordings/TSEITDisplay.h"
#include "mainwindow/PanelMarks.h"
#include "platform/ui/PictureBox.h"

#include <QLabel>
#include <algorithm>

namespace qhs {

namespace {
// With value true and hide false only on shows; with hide true neither shows.
void showBadge(QLabel *on, QLabel *off, bool value, bool hide)
{
    on->setVisible(!hide && value);
    off->setVisible(!hide && !value);
}
} // namespace

TSEITDisplay::TSEITDisplay(QWidget *parent) : InfoPanel(parent, 6825, 4005)
{
    setObjectName(QStringLiteral("TSEITDisplay1"));
    lblName = addLabel(QStringLiteral("lblName"), 60, 60, QString(),
                       labelFont(QStringLiteral("Tahoma"), 14.25, true));
    // Each on and off pair shares one rectangle, so switching shows one badge in the other's
    // place.
    Format_Off = addMark(QStringLiteral("Format_Off"), 60, 870, 420, 210, PanelMarks::Format(false));
    Format_On = addMark(QStringLiteral("Format_On"), 60, 870, 420, 210, PanelMarks::Format(true));
    Dolby_Off = addMark(QStringLiteral("Dolby_Off"), 600, 870, 375, 225, PanelMarks::Dolby(false));
    Dolby_On = addMark(QStringLiteral("Dolby_On"), 600, 870, 375, 225, PanelMarks::Dolby(true));
    lblCurrentName = addLabel(QStringLiteral("lblCurrentName"), 60, 1260, QString(),
                              labelFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    lblNowDescription = addLabel(QStringLiteral("lblNowDescription"), 60, 1620, QString(),
                                 labelFont(QStringLiteral("MS Sans Serif"), 8.25, false));
    lblNowDescription->setWordWrap(true);
    // The description starts one line high; descriptionHeight supplies its wrapped height to
    // Layout.
    ui::MoveWidget(lblNowDescription, 60, 1620, 6210, 195);
    UserControl_Initialize();
}

layout::PanelContent TSEITDisplay::Layout(double innerWidth, double innerHeight, double nameLeft,
                                          double nameWidth, double descriptionLeft, double descriptionTop,
                                          const layout::HeightForWidth &descriptionHeight)
{
    layout::PanelContent content{};
    // A wide panel: inner 6000, name 5000, description left 60 and top 1620 give a description
    // width of 5940, a content width of 6000 and a height of 1620 + h(5940).
    if (innerWidth >= nameWidth) {
        content.descriptionWidth = std::max(innerWidth - descriptionLeft, 0.0);
        content.contentHeight = descriptionTop + descriptionHeight(content.descriptionWidth);
        content.contentWidth = descriptionLeft + content.descriptionWidth;
    } else {
        // A narrow panel: name left 60 and name width 7000 give a content width of 7060 and a
        // description width of 7060 - 120 = 6940.
        content.contentWidth = nameLeft + nameWidth;
        content.descriptionWidth = std::max(content.contentWidth - 2 * descriptionLeft, 0.0);
        content.contentHeight = descriptionTop + descriptionHeight(content.descriptionWidth);
    }
    // The box is never smaller than the content in either dimension, and it grows to fill the
    // inner area.
    content.boxWidth = innerWidth >= content.contentWidth ? innerWidth : content.contentWidth;
    content.boxHeight = innerHeight <= content.contentHeight ? content.contentHeight : innerHeight;
    return content;
}

layout::PanelContent TSEITDisplay::LayoutRule(double innerWidth, double innerHeight)
{
    return Layout(innerWidth, innerHeight, ui::LeftOf(lblName), labelWidth(lblName),
                  ui::LeftOf(lblNowDescription), ui::TopOf(lblNowDescription),
                  [this](double width) { return descriptionHeight(width); });
}

void TSEITDisplay::SetAC3(bool on, bool hide)
{
    showBadge(Dolby_On, Dolby_Off, on, hide);
}

void TSEITDisplay::SetFormat(bool on, bool hide)
{
    showBadge(Format_On, Format_Off, on, hide);
}

} // namespace qhs
