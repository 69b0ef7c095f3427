/*
 * Maps the three pointer states onto Qt's override-cursor stack: SetScreenPointer replaces the top
 * cursor or pushes one onto an empty stack, the default pops every entry, and the scope pushes one
 * cursor and pops it on destruction.
 */
#include "core/helpers/ScreenPointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace qhs {

namespace {

Qt::CursorShape shapeOf(ScreenPointer pointer)
{
    // Default never reaches here: both callers handle it before calling.
    return pointer == ScreenPointer::Hourglass ? Qt::WaitCursor : Qt::BusyCursor;
}

} // namespace

void SetScreenPointer(ScreenPointer pointer)
{
    if (pointer == ScreenPointer::Default) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(shapeOf(pointer)));
    else
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(pointer)));
}

ScreenPointer CurrentScreenPointer()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    if (!cursor)
        return ScreenPointer::Default;
    // Only the two shapes this file sets are recognized; any other override cursor, such as the
    // scope's arrow, reads as the default.
    switch (cursor->shape()) {
    case Qt::WaitCursor:
        return ScreenPointer::Hourglass;
    case Qt::BusyCursor:
        return ScreenPointer::ArrowHourglass;
    default:
        return ScreenPointer::Default;
    }
}

ScreenPointerScope::ScreenPointerScope(ScreenPointer pointer)
{
    QGuiApplication::setOverrideCursor(
        QCursor(pointer == ScreenPointer::Default ? Qt::ArrowCursor : shapeOf(pointer)));
}

ScreenPointerScope::~ScreenPointerScope()
{
    // Harmless when the default cleared the stack meanwhile.
    QGuiApplication::restoreOverrideCursor();
}

} // namespace qhs
