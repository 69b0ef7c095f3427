#pragma once
// The texts a window shows in a language other than the one chosen: a caption, label, button, tab,
// column header or tool tip with a word that only another language's file uses, a list entry or cell
// that is a whole text only another language has, and a date with another language's month name.
// The tests and the screen tour look at every dialog with it.
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace mainwindowtest {

// One line per text of the window (its own controls, those on every tab page included) that is of
// another language than `language` (a file name of the languages folder without ".lang", e.g.
// "German"): the control, its text and the word that gives it away. A word of `receiverWords` (the
// receiver's own channel and programme texts) gives nothing away.
QStringList otherLanguageTexts(const QWidget *window, const QString &language,
                               const QSet<QString> &receiverWords = {});

// The words of every text in a simulated receiver's data file (its JSON), as the check compares them.
QSet<QString> receiverDataWords(const QString &dataFile);

} // namespace mainwindowtest
