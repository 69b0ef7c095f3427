#pragma once
// What the window tests and the screen tour look at in a window: the parts a user reads or presses,
// and a rectangle written out for a failure's message.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRect>
#include <QString>

namespace mainwindowtest {

inline bool isControl(const QWidget *part)
{
    return qobject_cast<const QAbstractButton *>(part) || qobject_cast<const QLineEdit *>(part) ||
           qobject_cast<const QComboBox *>(part) || qobject_cast<const QAbstractSpinBox *>(part) ||
           qobject_cast<const QAbstractItemView *>(part);
}

inline QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace mainwindowtest
