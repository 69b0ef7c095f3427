#include "core/dialogs/SettingsPageLayout.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qhs {

namespace {
constexpr int WindowMargin = 8;  // window edge to the page's border
constexpr int PageMargin = 16;   // page border to the controls
constexpr int ButtonsGap = 14;   // last control to the button row
constexpr int RowGap = 10;       // between rows of labels: the style's own spacing lets their text touch
constexpr int ButtonWidth = 100; // the buttons keep one width whatever their caption
} // namespace

void FramePage(QDialog *dialog, QWidget *page, QLayout *content)
{
    content->setContentsMargins(PageMargin, PageMargin, PageMargin, PageMargin);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(WindowMargin, WindowMargin, WindowMargin, WindowMargin);
    outer->addWidget(page);
}

void FrameSettingsPage(QDialog *dialog, QWidget *page, QGridLayout *grid, int columns, QPushButton *save,
                       QPushButton *close)
{
    grid->setVerticalSpacing(RowGap);
    const int gapRow = grid->rowCount();
    grid->setRowMinimumHeight(gapRow, ButtonsGap);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {save, close}) {
        button->setMinimumWidth(ButtonWidth);
        buttons->addWidget(button);
    }
    grid->addLayout(buttons, gapRow + 1, 0, 1, columns);
    // Enter in a field saves.
    save->setDefault(true);
    FramePage(dialog, page, grid);
}

} // namespace qhs
