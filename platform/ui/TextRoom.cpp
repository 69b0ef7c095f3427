/*
 * Places captions and buttons from each widget's sizeHint, so that no control ends up narrower
 * than its text; both button helpers share the width rule of buttonWidth.
 */
#include "platform/ui/TextRoom.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace qhs::ui {

int FieldColumnLeft(const QList<QLabel *> &captions, int labelLeft, int designedLeft, int gap)
{
    int left = designedLeft;
    for (const QLabel *caption : captions)
        left = std::max(left, labelLeft + caption->sizeHint().width() + gap);
    return left;
}

namespace {

// A button as wide as designed, wider where its text needs it.
int buttonWidth(const QPushButton *button, int width)
{
    return std::max(width, button->sizeHint().width());
}

} // namespace

int PlaceButtonsFromRight(const QList<QPushButton *> &rightToLeft, int right, int top, int width, int height,
                          int gap)
{
    // Starts one gap past right so that the first subtraction puts the first button flush with
    // right; e.g. right 300, gap 6, width 75 puts the first button at 225, the next at 144.
    int left = right + gap;
    for (QPushButton *button : rightToLeft) {
        const int w = buttonWidth(button, width);
        left -= gap + w;
        button->setGeometry(left, top, w, height);
    }
    return left;
}

int ButtonsRowWidth(const QList<QPushButton *> &buttons, int width, int gap)
{
    int row = 0;
    for (const QPushButton *button : buttons)
        row += buttonWidth(button, width) + gap;
    return buttons.isEmpty() ? 0 : row - gap;
}

} // namespace qhs::ui
