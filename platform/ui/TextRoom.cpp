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

int PlaceButtonsFromRight(const QList<QPushButton *> &rightToLeft, int right, int top, int width, int height,
                          int gap)
{
    int left = right + gap;
    for (QPushButton *button : rightToLeft) {
        const int w = std::max(width, button->sizeHint().width());
        left -= gap + w;
        button->setGeometry(left, top, w, height);
    }
    return left;
}

} // namespace qhs::ui
