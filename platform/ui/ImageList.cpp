#include "platform/ui/ImageList.h"
#include "platform/ui/DeferredIcon.h"

#include <QApplication>

namespace qhs::ui {

ImageList ImageList::fromTheme(const QString &name, std::initializer_list<Picture> pictures)
{
    ImageList list(name);
    // Looked up when first drawn: most lists serve views and bars that are not shown at the start.
    for (const Picture &picture : pictures)
        list.Add(DeferredIcon([picture] {
            QIcon icon = QIcon::fromTheme(QString::fromLatin1(picture.themeName));
            if (icon.isNull())
                icon = QApplication::style()->standardIcon(picture.fallback);
            return icon;
        }));
    return list;
}

int ImageList::Add(const QIcon &icon, const QString &key)
{
    m_icons.append(icon);
    m_keys.append(key);
    return int(m_icons.size()) - 1;
}

QIcon ImageList::Icon(int index) const
{
    if (index < 0 || index >= m_icons.size())
        return {};
    return m_icons.at(index);
}

} // namespace qhs::ui
