#pragma once
// A toolbar: buttons addressed by 0-based index or key, with tool tip, image, caption and style,
// other controls placed between the buttons (each takes one index), and a menu-bar mode that shows
// the groups of a PopupMenu as menus. Styles are the classic button style bits:
// 16 plain, 1 separator, 18 check, 22 check group (a run of consecutive 22s is exclusive),
// 144 whole drop-down (a click raises DropDownPress with the point below the button).
#include "platform/ui/ImageList.h"

#include <QPoint>
#include <QToolBar>
#include <vector>

namespace qhs::ui {

class PopupMenu;

enum ButtonStyles : int {
    ButtonSeparator = 1,
    ButtonAutoSize = 16,
    ButtonCheck = 18,
    ButtonCheckGroup = 22,
    ButtonWholeDropDown = 144,
};

class Toolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    // The list stays owned by the caller.
    void SetImageList(const ImageList *images) { m_images = images; }
    // 0 buttons with their captions beside the pictures; 2 a menu bar.
    void SetDisplayStyle(int style) { m_displayStyle = style; }
    int DisplayStyle() const { return m_displayStyle; }
    // Button size in pixels (16 or 32); the three flags of the classic control are kept only.
    void CreateToolbar(int buttonSize, bool flag1 = false, bool flag2 = true, bool flag3 = true);

    // Appends a button (keyBefore and width are accepted for the classic call; buttons are always
    // appended) and returns its index.
    int AddButton(const QString &toolTip, int image, const QString &keyBefore, int width,
                  const QString &caption, int style, const QString &key);
    // Places a control after the last button; it takes the next index.
    int AddControl(QWidget *control);
    // Shows the menu's top-level groups as the bar's menus.
    void SetMenu(PopupMenu *menu);
    PopupMenu *Menu() const { return m_menu; }

    int ButtonCount() const { return int(m_buttons.size()); }
    // -1 when no button has the key.
    int ButtonIndex(const QString &key) const;
    QString ButtonKey(int index) const;
    QString ButtonToolTip(int index) const;
    QString ButtonCaption(int index) const;
    int ButtonImage(int index) const;
    int ButtonStyle(int index) const;
    void SetButtonStyle(const QString &key, int style);
    bool ButtonPressed(int index) const;
    bool ButtonPressed(const QString &key) const { return ButtonPressed(ButtonIndex(key)); }
    void SetButtonPressed(int index, bool pressed);
    void SetButtonPressed(const QString &key, bool pressed) { SetButtonPressed(ButtonIndex(key), pressed); }
    void SetButtonVisible(const QString &key, bool visible);
    void SetButtonEnabled(const QString &key, bool enabled);
    // The button's action (a placed control's action for a control), or null.
    QAction *ButtonAction(int index) const;
    // Clicks the button as the user would.
    void ClickButton(int index);
    // The screen point below the button, where its drop-down opens.
    QPoint DropDownPoint(int index) const;

signals:
    void ButtonClick(int index);
    void DropDownPress(int index, const QPoint &screenPos);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Button
    {
        QString key;
        QString toolTip;
        QString caption;
        int image = -1;
        int style = ButtonAutoSize;
        QAction *action = nullptr;
        QWidget *control = nullptr;
    };
    void applyStyle(int index);
    // The list's picture as it reads on the bar's background.
    QIcon buttonIcon(int image) const;
    void refreshIcons();
    void onTriggered(int index);
    // The run of consecutive check-group buttons that holds index.
    std::pair<int, int> groupRun(int index) const;

    std::vector<Button> m_buttons;
    const ImageList *m_images = nullptr;
    PopupMenu *m_menu = nullptr;
    int m_displayStyle = 0;
};

} // namespace qhs::ui
