#pragma once
// An image list: icons by 0-based index or key, for toolbars, menus and grids.
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <initializer_list>

namespace qhs::ui {

class ImageList
{
public:
    // One picture of a list: an icon-theme name and the style's picture when the theme lacks it.
    struct Picture
    {
        const char *themeName;
        QStyle::StandardPixmap fallback;
    };

    ImageList() = default;
    explicit ImageList(const QString &name) : m_name(name) {}
    // A list of theme pictures in index order.
    static ImageList fromTheme(const QString &name, std::initializer_list<Picture> pictures);

    const QString &Name() const { return m_name; }
    // Returns the new picture's index.
    int Add(const QIcon &icon, const QString &key = {});
    int Count() const { return int(m_icons.size()); }
    // A missing index (-1 too) gives an empty icon.
    QIcon Icon(int index) const;
    QIcon Icon(const QString &key) const { return Icon(IndexOf(key)); }
    int IndexOf(const QString &key) const { return int(m_keys.indexOf(key)); }
    const QList<QIcon> &Icons() const { return m_icons; }

private:
    QString m_name;
    QList<QIcon> m_icons;
    QStringList m_keys;
};

} // namespace qhs::ui
