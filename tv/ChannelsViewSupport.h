#pragma once
// Small steps the parts of the TV view share: the screen pointer, texts, the selected cell, a combo
// choice made in code.
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/Grid.h"

#include <QComboBox>
#include <QString>

namespace qhs::tv::channels {

inline constexpr const char *Module = "frmQuillhavenSuite";

// False when the program is ending: the handler that yielded stops there.
using ui::DoEvents;

// The screen's mouse pointer: the arrow with hourglass while work runs, else the default.
inline void BusyPointer()
{
    SetScreenPointer(ScreenPointer::ArrowHourglass);
}

inline void DefaultPointer()
{
    SetScreenPointer(ScreenPointer::Default);
}

inline QString text(qint16 id)
{
    return mdLanguage::LoadLanguageString(id);
}

inline QString cellText(const ui::Grid *grid, int column)
{
    const int row = grid->SelectedRow();
    return row > 0 ? grid->CellValue(row, column).toString() : QString();
}

// Selects a combo item in code; the combo's handler runs as for a user's choice.
inline void selectItem(QComboBox *combo, int index)
{
    if (combo->currentIndex() == index)
        emit combo->currentIndexChanged(index);
    else
        combo->setCurrentIndex(index);
}

} // namespace qhs::tv::channels
