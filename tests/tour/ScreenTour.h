#pragma once
// Takes the pictures of the screen tour: the main window maximised on the screen (on an X display the
// screen as it shows, the live-TV player's picture and the dialogs where they came up included;
// elsewhere QWidget::grab, with a dialog drawn over the window centred), and an index page that shows
// them all with what each state is. Notes each dialog that lies past the screen's edge or that another
// window covers, each button or field that lies outside its dialog or the screen, each text that a
// control cuts, each caption that a list's group row or column header or the status bar cuts, a
// status bar taller than its text, each text not in the language chosen, and each file dialog whose
// list cuts a column or that opens at the working folder.
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QImage;
class QWidget;

namespace tour {

class ScreenTour
{
public:
    ScreenTour(const QString &folder, const QList<QSize> &sizes);

    void setWindow(QWidget *window) { m_window = window; }
    // From now on every picture's name has this word (the language's code, "de") as its last word
    // before the screen's size; empty for the first language's pictures.
    void setLanguageWord(const QString &word) { m_languageWord = word; }
    // The window at each size: <name>-<w>x<h>.png. On an X display the one size is the screen's.
    void shot(const QString &name, const QString &caption);
    // Runs open, which blocks while the dialog (or pop-up menu) it opens is shown. Once the dialog is
    // up: the dialog over the window at each size and the dialog (<name>-dialog[-<w>x<h>].png), then inside
    // (more pictures of the same dialog, nested dialogs), then finish (default: the dialog is closed). A
    // dialog that comes up after open returned is waited for laterMs. False, with a note on the index page,
    // when no dialog came up.
    using DialogAction = std::function<void(QWidget *dialog)>;
    bool dialog(const QString &name, const QString &caption, const std::function<void()> &open,
                const DialogAction &inside = {}, const DialogAction &finish = {}, int laterMs = 200);
    // Runs open and answers the dialog it opens with action, without pictures.
    bool answer(const std::function<void()> &open, const DialogAction &action);
    // One more picture of a dialog that is up (after inside changed it): <name>[-<w>x<h>].png.
    void dialogShot(QWidget *dialog, const QString &name, const QString &caption);
    // A picture the caller took (a frame of a start seen from outside): <name>[-<w>x<h>].png.
    void picture(const QString &name, const QString &caption, const QImage &image);
    // A line on the index page for something the tour could not show.
    void note(const QString &text);
    // Notes the captions the window's lists and status bar cut, a status bar taller than its text
    // and the window's texts not in the language chosen, each once.
    void checkCaptions(const QString &name);
    // Notes the windows that cover a dialog as it comes up (on an X display).
    void checkCovered(QWidget *dialog, const QString &name);
    // Notes the parts of a dialog (or window) that lie outside it or the screen, the texts its
    // controls cut, its texts not in the language chosen, and of a file dialog the columns its list
    // cuts and a start at the working folder.
    void checkFits(QWidget *dialog, const QString &name);
    // Writes index.html (index-<w>x<h>.html on an X display, one run per screen size); returns its path.
    QString writeIndex() const;

    // Lets the event loop run for the layout and the paint to settle.
    static void settle(int ms = 300);
    // Closes a dialog or pop-up as its Cancel (Escape) would.
    static void dismiss(QWidget *dialog);

private:
    struct Entry
    {
        QString name;
        QString caption;
        QStringList files;
    };
    QString save(QWidget *widget, const QString &file);
    // The picture's file for a name: with the screen's size on an X display (one size a run).
    QString fileName(const QString &name) const;
    // On an X display: the screen as it shows; false elsewhere.
    bool saveScreen(const QString &file);
    // The name with the language's word.
    QString named(const QString &name) const;
    // The language the program's texts come from now ("German").
    static QString language();
    // Runs open; the first dialog or pop-up that comes up meanwhile (or laterMs after) goes to onUp.
    bool watch(const std::function<void()> &open, const DialogAction &onUp, int laterMs);
    // The window at each size, with a dialog drawn over it centred as it comes up.
    void windowShots(Entry &entry, const QString &name, QWidget *dialog = nullptr);

    QString m_folder;
    QList<QSize> m_sizes;
    QPointer<QWidget> m_window;
    QList<Entry> m_entries;
    QStringList m_notes;
    QString m_languageWord;
    QStringList m_cutCaptions;
};

} // namespace tour
