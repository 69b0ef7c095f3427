#pragma once
// The screen pointer as one state: hourglass, arrow with hourglass or the default. Qt keeps a stack
// of override cursors instead; setting a pointer replaces the one on top, and the default clears
// the whole stack, so no pointer pushed by an earlier step stays behind.
#include <QtGlobal>

namespace qhs {

enum class ScreenPointer {
    Default,
    Hourglass,      // work the user waits for
    ArrowHourglass, // work that goes on while the user can keep working
};

void SetScreenPointer(ScreenPointer pointer);
ScreenPointer CurrentScreenPointer();

// Shows a busy pointer for a scope, then the pointer that was there before.
class ScreenPointerScope
{
public:
    explicit ScreenPointerScope(ScreenPointer pointer);
    ~ScreenPointerScope();
    ScreenPointerScope(const ScreenPointerScope &) = delete;
    ScreenPointerScope &operator=(const ScreenPointerScope &) = delete;
};

} // namespace qhs
