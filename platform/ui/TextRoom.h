#pragma once
// Room for the texts of controls placed by coordinates: a caption column and a row of buttons that
// grow with their texts (a translation may be longer than the text a dialog was drawn for).
#include <QList>

class QLabel;
class QPushButton;

namespace qhs::ui {

// The left edge of the fields beside captions that start at `labelLeft`: `designedLeft`, or further
// right where a caption's text needs more room, `gap` before the fields.
int FieldColumnLeft(const QList<QLabel *> &captions, int labelLeft, int designedLeft, int gap);

// Lays the buttons in a row that ends at `right`, from right to left in the order given, `gap`
// apart: each as wide as designed, wider where its text needs it. Returns the row's left edge.
int PlaceButtonsFromRight(const QList<QPushButton *> &rightToLeft, int right, int top, int width, int height,
                          int gap);
// The width such a row of buttons takes, its gaps between them included.
int ButtonsRowWidth(const QList<QPushButton *> &buttons, int width, int gap);

} // namespace qhs::ui
