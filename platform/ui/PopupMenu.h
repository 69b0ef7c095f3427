#pragma once
// A menu object: numbered entries with keys, captions, icons and parents. Top-level entries are
// groups; their children are the entries shown when the group opens (as a pop-up at a point, or
// as a menu of a menu bar). A caption "-" is a separator; a caption with a tab shows the text after
// it as the entry's shortcut, which the owner window then also answers. A chosen entry raises
// Click with its number.
#include "platform/ui/ImageList.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace qhs::ui {

class PopupMenu : public QObject
{
    Q_OBJECT
public:
    explicit PopupMenu(QObject *parent = nullptr);
    ~PopupMenu() override;

    void SetOwner(QWidget *owner);
    QWidget *Owner() const { return m_owner; }
    // The list stays owned by the caller.
    void SetImageList(const ImageList *images) { m_images = images; }

    // Returns the entry's number, counted from 1. parent 0: a top-level group.
    int AddItem(const QString &caption, const QString &helpText = {}, int itemData = 0, int parent = 0,
                int icon = -1, bool checked = false, bool enabled = true, const QString &key = {});

    int Count() const { return int(m_items.size()); }
    // Empty for a number that names no entry.
    QString ItemKey(int number) const;
    // 0 when no entry has the key.
    int IndexForKey(const QString &key) const;
    QString Caption(int number) const;
    int ItemParent(int number) const;
    int ItemIcon(int number) const;
    bool IsSeparator(int number) const { return Caption(number) == QLatin1String("-"); }
    // Numbers of the group's entries in order.
    std::vector<int> Children(int group) const;

    // A new menu with the group's entries; choosing one raises Click. The caller owns it.
    QMenu *BuildMenu(int group, QWidget *parent = nullptr);
    // Shows a group as a pop-up at a screen point and returns at once. The group is named by its
    // number or key, or by those of one of its entries.
    void ShowPopupMenu(int number, const QPoint &screenPos);
    void ShowPopupMenu(const QString &key, const QPoint &screenPos)
    {
        ShowPopupMenu(IndexForKey(key), screenPos);
    }
    // The pop-up last shown, while it exists.
    QMenu *ShownMenu() const { return m_shown; }

signals:
    void Click(int itemNumber);

private:
    struct Item
    {
        QString caption;
        QString helpText;
        int itemData = 0;
        int parent = 0;
        int icon = -1;
        bool checked = false;
        bool enabled = true;
        QString key;
    };
    const Item *item(int number) const;
    void bindShortcut(int number);

    std::vector<Item> m_items;
    QPointer<QWidget> m_owner;
    const ImageList *m_images = nullptr;
    QPointer<QMenu> m_shown;
    std::vector<QPointer<QAction>> m_shortcuts;
};

} // namespace qhs::ui
