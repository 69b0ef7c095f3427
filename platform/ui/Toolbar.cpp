/*
 * Wraps QToolBar with an index-addressed list, m_buttons, of the entries added by AddButton and
 * AddControl in insertion order; every accessor takes an index into it, or a key found with
 * ButtonIndex. Pictures come from m_images as deferred icons, enlarged and made readable against
 * the bar's Window colour, and are rebuilt on each palette or parent change. Clicks pass through
 * onTriggered, which turns a whole drop-down button into DropDownPress and keeps one pressed
 * button per run of adjacent check-group buttons before ButtonClick.
 */
#include "platform/ui/Toolbar.h"
#include "platform/ui/DeferredIcon.h"
#include "platform/ui/IconContrast.h"
#include "platform/ui/PopupMenu.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>

namespace qhs::ui {

namespace {

// A picture made only smaller than the bar's buttons is drawn at their size, not as a speck in each.
QIcon FilledToSize(const QIcon &icon, const QSize &size, qreal devicePixelRatio)
{
    // actualSize never exceeds size, so only a picture smaller on both sides is enlarged; e.g.
    // 16x16 art on a 24x24 bar becomes 24x24, while 16x24 art stays as it is.
    const QSize actual = icon.actualSize(size);
    if (icon.isNull() || actual.isEmpty() || actual.width() >= size.width() ||
        actual.height() >= size.height())
        return icon;
    // Scaled in device pixels and tagged with the ratio, so that the enlarged picture stays sharp
    // on high-density screens.
    QPixmap picture = icon.pixmap(actual, devicePixelRatio)
                          .scaled(size * devicePixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(devicePixelRatio);
    return QIcon(picture);
}

// The hover and pressed panels in shades of a dark background, so that the lightened pictures stay
// readable on them; on a light background the panels of the pane around the bar.
void FitButtonPanels(QToolBar &bar)
{
    const QColor back = bar.palette().color(QPalette::Window);
    QPalette panels = bar.palette();
    if (IsDark(back)) {
        const auto shade = [&back](int step) {
            // Keeps the background's hue and saturation and raises only its lightness, clamped to
            // 0..255; e.g. lightness 30 gives Light 120, Button 70 and Shadow 30.
            return QColor::fromHsl(back.hslHue(), back.hslSaturation(),
                                   std::clamp(back.lightness() + step, 0, 255));
        };
        panels.setColor(QPalette::Button, shade(40));
        panels.setColor(QPalette::Light, shade(90));
        panels.setColor(QPalette::Midlight, shade(70));
        panels.setColor(QPalette::Mid, shade(25));
        panels.setColor(QPalette::Dark, shade(10));
        panels.setColor(QPalette::Shadow, shade(0));
        panels.setColor(QPalette::ButtonText, Qt::white);
    } else {
        const QPalette around = bar.parentWidget() ? bar.parentWidget()->palette() : QPalette();
        for (const QPalette::ColorRole role :
             {QPalette::Button, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark,
              QPalette::Shadow, QPalette::ButtonText})
            panels.setColor(role, around.color(role));
    }
    // Setting the same colours again would change nothing but start another palette change.
    if (panels != bar.palette())
        bar.setPalette(panels);
}

} // namespace

Toolbar::Toolbar(QWidget *parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    FitButtonPanels(*this);
}

// Rebuilds the panels and every picture as well, since each deferred icon holds the icon size it
// was made for.
void Toolbar::CreateToolbar(int buttonSize, bool, bool, bool)
{
    setIconSize(QSize(buttonSize, buttonSize));
    FitButtonPanels(*this);
    refreshIcons();
}

// The icon size, pixel ratio and background colour are fixed when this is called, so refreshIcons
// must replace the icons after any of them changes; both callers check m_images first.
QIcon Toolbar::buttonIcon(int image) const
{
    // The bar fills no background of its own: the pane's colour is behind its pictures. Made when
    // the button is first drawn: the bars of views not shown need none of their pictures yet.
    const QIcon icon = m_images->Icon(image);
    if (icon.isNull())
        return icon;
    return DeferredIcon([icon, size = iconSize(), ratio = devicePixelRatioF(),
                         background = palette().color(QPalette::Window)] {
        return IconReadableOn(FilledToSize(icon, size, ratio), background, size, ratio);
    });
}

void Toolbar::refreshIcons()
{
    // Only entries with an action and a picture index get new icons; embedded controls keep what
    // they draw.
    for (const Button &button : m_buttons)
        if (button.action && !button.control && m_images && button.image >= 0)
            button.action->setIcon(buttonIcon(button.image));
}

void Toolbar::changeEvent(QEvent *event)
{
    // FitButtonPanels' own setPalette sends another PaletteChange; its second pass computes the
    // same panels, so its equality check ends the loop there.
    QToolBar::changeEvent(event);
    // A bar placed on a pane of another colour draws its pictures for it.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        FitButtonPanels(*this);
        refreshIcons();
    }
}

int Toolbar::AddButton(const QString &toolTip, int image, const QString &, int, const QString &caption,
                       int style, const QString &key)
{
    // A separator also takes a slot in m_buttons, so the indices count separators too.
    Button button{key, toolTip, caption, image, style, nullptr, nullptr};
    if (style == ButtonSeparator) {
        button.action = addSeparator();
    } else {
        button.action = addAction(caption);
        button.action->setToolTip(toolTip.isEmpty() ? caption : toolTip);
        if (m_images && image >= 0)
            button.action->setIcon(buttonIcon(image));
        // ButtonCount still has the old count here, so index is the slot that push_back gives this
        // button below.
        const int index = ButtonCount();
        connect(button.action, &QAction::triggered, this, [this, index] { onTriggered(index); });
    }
    button.action->setObjectName(key);
    m_buttons.push_back(button);
    // applyStyle needs the entry already in m_buttons and its action already on the bar, where
    // widgetForAction finds its tool button.
    applyStyle(ButtonCount() - 1);
    return ButtonCount() - 1;
}

int Toolbar::AddControl(QWidget *control)
{
    // Style 0 and a set control make applyStyle, ButtonIndex and ClickButton pass this entry by;
    // only its index reaches it.
    Button button;
    button.control = control;
    button.style = 0;
    button.action = addWidget(control);
    control->show();
    m_buttons.push_back(button);
    return ButtonCount() - 1;
}

void Toolbar::applyStyle(int index)
{
    Button &button = m_buttons[std::size_t(index)];
    if (button.style == ButtonSeparator || button.control)
        return;
    // Only the check styles make the action checkable; changing a button to another style also
    // releases it.
    const bool check = button.style == ButtonCheck || button.style == ButtonCheckGroup;
    button.action->setCheckable(check);
    if (!check)
        button.action->setChecked(false);
    // The tool button gets the key as its object name as well, like its action.
    if (auto *tool = qobject_cast<QToolButton *>(widgetForAction(button.action))) {
        tool->setObjectName(button.key);
        const bool picture = m_images && button.image >= 0;
        if (!picture)
            tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        else if (!button.caption.isEmpty())
            tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        else
            tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

// Walks outward from index while the neighbours are check-group buttons, index itself included
// whatever its style; e.g. styles [check, group, group, group, separator] with index 2 give {1,
// 3}.
std::pair<int, int> Toolbar::groupRun(int index) const
{
    int first = index;
    int last = index;
    while (first > 0 && m_buttons[std::size_t(first - 1)].style == ButtonCheckGroup)
        --first;
    while (last + 1 < ButtonCount() && m_buttons[std::size_t(last + 1)].style == ButtonCheckGroup)
        ++last;
    return {first, last};
}

void Toolbar::onTriggered(int index)
{
    // A whole drop-down button never emits ButtonClick; the caller gets the screen point below the
    // button to open its menu at.
    const Button &button = m_buttons[std::size_t(index)];
    if (button.style == ButtonWholeDropDown) {
        emit DropDownPress(index, DropDownPoint(index));
        return;
    }
    // Triggering has already toggled the checkable action, so this undoes a toggle to released and
    // releases the rest of the group.
    if (button.style == ButtonCheckGroup)
        SetButtonPressed(index, true); // a group button stays down when clicked again
    emit ButtonClick(index);
}

void Toolbar::SetMenu(PopupMenu *menu)
{
    m_menu = menu;
    if (!menu)
        return;
    // Menu items are numbered from 1; each top-level item (parent 0) gets a button with its popup.
    // These buttons are not entered in m_buttons, so no index or key of this class reaches them.
    for (int number = 1; number <= menu->Count(); ++number) {
        if (menu->ItemParent(number) != 0)
            continue;
        auto *tool = new QToolButton(this);
        tool->setObjectName(menu->ItemKey(number));
        tool->setText(menu->Caption(number));
        tool->setAutoRaise(true);
        tool->setPopupMode(QToolButton::InstantPopup);
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QMenu *popup = menu->BuildMenu(number, tool);
        tool->setMenu(popup);
        addWidget(tool);
    }
}

int Toolbar::ButtonIndex(const QString &key) const
{
    // The first match wins for duplicate keys; the -1 for an absent key makes each key-based
    // setter do nothing, through ButtonAction's range check or SetButtonStyle's own.
    for (int index = 0; index < ButtonCount(); ++index)
        if (!m_buttons[std::size_t(index)].control && m_buttons[std::size_t(index)].key == key)
            return index;
    return -1;
}

QString Toolbar::ButtonKey(int index) const
{
    return index >= 0 && index < ButtonCount() ? m_buttons[std::size_t(index)].key : QString();
}

QString Toolbar::ButtonToolTip(int index) const
{
    return index >= 0 && index < ButtonCount() ? m_buttons[std::size_t(index)].toolTip : QString();
}

QString Toolbar::ButtonCaption(int index) const
{
    return index >= 0 && index < ButtonCount() ? m_buttons[std::size_t(index)].caption : QString();
}

int Toolbar::ButtonImage(int index) const
{
    return index >= 0 && index < ButtonCount() ? m_buttons[std::size_t(index)].image : -1;
}

int Toolbar::ButtonStyle(int index) const
{
    // An index out of range gives 0, the same style that embedded controls carry.
    return index >= 0 && index < ButtonCount() ? m_buttons[std::size_t(index)].style : 0;
}

void Toolbar::SetButtonStyle(const QString &key, int style)
{
    const int index = ButtonIndex(key);
    if (index < 0)
        return;
    m_buttons[std::size_t(index)].style = style;
    applyStyle(index);
}

bool Toolbar::ButtonPressed(int index) const
{
    QAction *action = ButtonAction(index);
    return action && action->isCheckable() && action->isChecked();
}

void Toolbar::SetButtonPressed(int index, bool pressed)
{
    QAction *action = ButtonAction(index);
    // A button that is not checkable keeps its state; only check and check-group buttons can be
    // pressed here.
    if (!action || !action->isCheckable())
        return;
    action->setChecked(pressed);
    // Pressing a group button releases every other button of its adjacent run; releasing one
    // leaves the others, so a group can end with none pressed.
    if (pressed && ButtonStyle(index) == ButtonCheckGroup) {
        const auto [first, last] = groupRun(index);
        for (int other = first; other <= last; ++other)
            if (other != index)
                m_buttons[std::size_t(other)].action->setChecked(false);
    }
}

void Toolbar::SetButtonVisible(const QString &key, bool visible)
{
    if (QAction *action = ButtonAction(ButtonIndex(key)))
        action->setVisible(visible);
}

void Toolbar::SetButtonEnabled(const QString &key, bool enabled)
{
    if (QAction *action = ButtonAction(ButtonIndex(key)))
        action->setEnabled(enabled);
}

QAction *Toolbar::ButtonAction(int index) const
{
    return index >= 0 && index < ButtonCount() ? m_buttons[std::size_t(index)].action : nullptr;
}

void Toolbar::ClickButton(int index)
{
    QAction *action = ButtonAction(index);
    // trigger runs through onTriggered as a click does, so the group and drop-down rules apply
    // here as well.
    if (action && !m_buttons[std::size_t(index)].control && ButtonStyle(index) != ButtonSeparator)
        action->trigger();
}

QPoint Toolbar::DropDownPoint(int index) const
{
    QAction *action = ButtonAction(index);
    QWidget *button = action ? widgetForAction(action) : nullptr;
    // Without a widget for the action, or for an index out of range, the point is the bar's own
    // bottom-left corner in screen coordinates.
    if (!button)
        return mapToGlobal(QPoint(0, height()));
    return button->mapToGlobal(QPoint(0, button->height()));
}

} // namespace qhs::ui
