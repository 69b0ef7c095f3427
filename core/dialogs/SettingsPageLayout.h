#pragma once
// The frame of a settings dialog: the themed page stands a little inside the window, the controls
// keep clear of the page's border, and the Save/Close row is set off below them at the right.
class QDialog;
class QGridLayout;
class QLayout;
class QPushButton;
class QWidget;

namespace qhs {

// Lays `page` into `dialog` a little inside its edge, with `content` (the page's layout) clear of
// the page's border.
void FramePage(QDialog *dialog, QWidget *page, QLayout *content);

// `grid` lays out the controls on `page` in `columns` columns; the buttons go below its last row.
void FrameSettingsPage(QDialog *dialog, QWidget *page, QGridLayout *grid, int columns, QPushButton *save,
                       QPushButton *close);

} // namespace qhs
