#pragma once
// The texts a window shows in a language other than the one chosen: a caption, label, button, tab,
// column header or tool tip with a word that only another language's file uses, a list entry or cell
// that is a whole text only another language has, and a date with another language's month name.
// The tests and the screen tour look at every dialog with it.
#include <QString>
#include <QStringList>

class QWidget;

namespace mainwindowtest {

// One line per text of the window (its own controls, those on every tab page included) that is of
// another language than `language` (a file name of the languages folder without ".lang", e.g.
// "German"): the control, its text and the word that gives it away.
QStringList otherLanguageTexts(const QWidget *window, const QString &language);

} // namespace mainwindowtest
