/*
 * Keeps a flat list of menu entries numbered from 1, where each entry names its group by number
 * and an entry with parent 0 is itself a group. When the owner is set or an entry is added, an
 * entry inside a group whose caption has a tab gets a window-wide action on the owner, so its key
 * works while no menu is open. BuildMenu turns a group's children into a QMenu and reuses those
 * bound actions. ShowPopupMenu keeps only the latest pop-up. Every path raises Click with the
 * entry's number.
 */
#include "platform/ui/PopupMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>
#include <algorithm>

namespace qhs::ui {

PopupMenu::PopupMenu(QObject *parent) : QObject(parent) {}

PopupMenu::~PopupMenu()
{
    // The bound actions have the owner window as their QObject parent; a QPointer whose action is
    // already gone yields null, and deleting null does nothing.
    for (const auto &action : m_shortcuts)
        delete action.data();
    delete m_shown.data();
}

void PopupMenu::SetOwner(QWidget *owner)
{
    m_owner = owner;
    // Entries added before any owner existed were skipped by bindShortcut, so they are bound here
    // in number order.
    for (int number = 1; number <= Count(); ++number)
        bindShortcut(number);
}

int PopupMenu::AddItem(const QString &caption, const QString &helpText, int itemData, int parent, int icon,
                       bool checked, bool enabled, const QString &key)
{
    m_items.push_back({caption, helpText, itemData, parent, icon, checked, enabled, key});
    // The number is the count after the push, so the first entry added gets 1.
    const int number = Count();
    bindShortcut(number);
    return number;
}

const PopupMenu::Item *PopupMenu::item(int number) const
{
    if (number < 1 || number > Count())
        return nullptr;
    // Numbers start at 1 and the vector at 0: number 3 reads m_items[2].
    return &m_items[std::size_t(number - 1)];
}

QString PopupMenu::ItemKey(int number) const
{
    const Item *entry = item(number);
    return entry ? entry->key : QString();
}

int PopupMenu::IndexForKey(const QString &key) const
{
    // The lowest number wins when several entries share a key.
    for (int number = 1; number <= Count(); ++number)
        if (m_items[std::size_t(number - 1)].key == key)
            return number;
    return 0;
}

QString PopupMenu::Caption(int number) const
{
    const Item *entry = item(number);
    return entry ? entry->caption : QString();
}

int PopupMenu::ItemParent(int number) const
{
    const Item *entry = item(number);
    return entry ? entry->parent : 0;
}

int PopupMenu::ItemIcon(int number) const
{
    const Item *entry = item(number);
    return entry ? entry->icon : -1;
}

std::vector<int> PopupMenu::Children(int group) const
{
    std::vector<int> numbers;
    // A group of 0 or less yields an empty list, so top-level groups are never anyone's children.
    for (int number = 1; number <= Count(); ++number)
        if (group > 0 && m_items[std::size_t(number - 1)].parent == group)
            numbers.push_back(number);
    return numbers;
}

void PopupMenu::bindShortcut(int number)
{
    // The shortcut shown after a tab works while the owner window is active.
    const Item *entry = item(number);
    if (!entry || !m_owner || entry->parent == 0)
        return;
    const int tab = int(entry->caption.indexOf(QLatin1Char('\t')));
    if (tab < 0)
        return;
    // For example, caption "Open\tCtrl+O" gives the action text "Open" and the sequence Ctrl+O.
    const QKeySequence sequence(entry->caption.mid(tab + 1));
    if (sequence.isEmpty())
        return;
    auto *action = new QAction(entry->caption.left(tab), m_owner);
    action->setObjectName(entry->key);
    // The entry number stored here is what BuildMenu searches for to find this action again.
    action->setData(number);
    action->setShortcut(sequence);
    action->setShortcutContext(Qt::WindowShortcut);
    // The lambda captures the number, not a pointer into m_items, which a later AddItem may move.
    connect(action, &QAction::triggered, this, [this, number] { emit Click(number); });
    m_owner->addAction(action);
    m_shortcuts.emplace_back(action);
}

QMenu *PopupMenu::BuildMenu(int group, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setTitle(Caption(group));
    for (int number : Children(group)) {
        const Item &entry = m_items[std::size_t(number - 1)];
        if (entry.caption == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QString text = entry.caption;
        QString shortcut;
        if (const int tab = int(text.indexOf(QLatin1Char('\t'))); tab >= 0) {
            shortcut = text.mid(tab + 1);
            text = text.left(tab);
        }
        // An entry whose shortcut the window binds shows the window's action itself: a second action
        // with the same key in the window would make the key ambiguous, and then it does nothing.
        const auto bound = std::find_if(m_shortcuts.begin(), m_shortcuts.end(), [number](const auto &action) {
            return action && action->data().toInt() == number;
        });
        if (bound != m_shortcuts.end()) {
            QAction *shared = *bound;
            // Only the icon and the enabled state are copied onto the shared action, on each
            // build; it gets no check mark or status tip.
            if (m_images && entry.icon >= 0)
                shared->setIcon(m_images->Icon(entry.icon));
            shared->setEnabled(entry.enabled);
            menu->addAction(shared);
            continue;
        }
        QAction *action = menu->addAction(text);
        action->setObjectName(entry.key);
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut)); // shown right-aligned
        if (m_images && entry.icon >= 0)
            action->setIcon(m_images->Icon(entry.icon));
        // The checked flag also makes the entry checkable, so an unchecked entry shows no check
        // box.
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        action->setEnabled(entry.enabled);
        if (!entry.helpText.isEmpty())
            action->setStatusTip(entry.helpText);
        connect(action, &QAction::triggered, this, [this, number] { emit Click(number); });
    }
    return menu;
}

void PopupMenu::ShowPopupMenu(int number, const QPoint &screenPos)
{
    const Item *entry = item(number);
    if (!entry)
        return;
    // An entry opens the group it belongs to.
    const int group = entry->parent != 0 ? entry->parent : number;
    // The previous pop-up is deleted before the next one is built, so at most one exists; the
    // QPointer is null once a pop-up has closed and deleted itself.
    delete m_shown.data();
    QMenu *menu = BuildMenu(group, m_owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_shown = menu;
    menu->popup(screenPos);
}

} // namespace qhs::ui
