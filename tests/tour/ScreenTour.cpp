/*
 * Takes screenshots of the main window and its dialogs into a folder, records every layout problem
 * it notices as a note, and writes an HTML index of both. The shot, dialogShot, picture and dialog
 * calls each append an Entry of name, caption and files to m_entries, and every problem goes
 * through note into m_notes; writeIndex reads both lists, so it belongs after the last shot. The
 * dialog and answer calls go through watch, which polls for a newly shown popup or modal widget
 * while the opening command runs, acts on it, then closes it so the command returns.
 */
#include "tests/tour/ScreenTour.h"

#include "core/settings/ProgramState.h"
#include "tests/mainwindow/OtherLanguage.h"
#include "tests/mainwindow/TextFit.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace tour {

ScreenTour::ScreenTour(const QString &folder, const QList<QSize> &sizes) : m_folder(folder), m_sizes(sizes)
{
    // The folder is created with any missing parents, and the result is not checked here. A
    // missing folder shows up later as "no picture" notes when saves fail.
    QDir().mkpath(m_folder);
}

void ScreenTour::settle(int ms)
{
    testsupport::settle(ms);
}

QString ScreenTour::save(QWidget *widget, const QString &file)
{
    // Grabs only the widget's own pixels, without window manager frames. A failed grab or write
    // becomes a note; the file name is still printed and returned, so the entry lists it anyway.
    const QPixmap picture = widget->grab();
    if (picture.isNull() || !picture.save(QDir(m_folder).filePath(file)))
        note(QStringLiteral("%1: no picture").arg(file));
    std::printf("tour: %s\n", qPrintable(file));
    // Flushing makes each progress line appear at once even when stdout is a pipe.
    std::fflush(stdout);
    return file;
}

bool ScreenTour::saveScreen(const QString &file)
{
    // Only on an X display with a main window is a whole-screen grab taken (window id 0), which
    // includes frames and any windows on top. Otherwise the call returns false without a note.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !m_window)
        return false;
    const QPixmap picture = m_window->screen()->grabWindow(0);
    if (picture.isNull() || !picture.save(QDir(m_folder).filePath(file)))
        note(QStringLiteral("%1: no picture").arg(file));
    std::printf("tour: %s\n", qPrintable(file));
    std::fflush(stdout);
    return true;
}

QString ScreenTour::named(const QString &name) const
{
    // With a language word, "main" becomes "main-" plus the word, which keeps runs in different
    // languages from overwriting each other's files.
    return m_languageWord.isEmpty() ? name : name + QLatin1Char('-') + m_languageWord;
}

// The demo receiver's own channel and programme texts, which are in whatever language they are.
static const QSet<QString> &demoReceiverWords()
{
    // Read once on first use and then shared. These words are exempt from the other-language check
    // because they come from the receiver's data, not from the program.
    static const QSet<QString> words = mainwindowtest::receiverDataWords(
        testsupport::sourceDir() + QStringLiteral("/tests/receiver/demo.json"));
    return words;
}

QString ScreenTour::language()
{
    // Every occurrence of "Resource." is removed from the language id.
    return QString(qhs::LanguageId).remove(QStringLiteral("Resource."));
}

// Runs several layout checks on a shown dialog. Each problem becomes a note and nothing stops the
// tour.
void ScreenTour::checkFits(QWidget *dialog, const QString &name)
{
    for (const QString &cut : mainwindowtest::cutTextsOnEveryTab(dialog))
        note(QStringLiteral("%1: a text is cut: %2").arg(name, cut));
    for (const QString &other : mainwindowtest::otherLanguageTexts(dialog, language(), demoReceiverWords()))
        note(QStringLiteral("%1: a text not in %2: %3").arg(name, language(), other));
    // Only file dialogs get the column check and the check of the folder they open at.
    if (const auto *files = qobject_cast<const QFileDialog *>(dialog)) {
        for (const QString &cut : mainwindowtest::cutColumns(dialog))
            note(QStringLiteral("%1: a column is cut: %2").arg(name, cut));
        // The folder the program was started from is no place of the user's files.
        if (files->directory() == QDir::current())
            note(QStringLiteral("%1: the file dialog opens at the working folder %2")
                     .arg(name, QDir::toNativeSeparators(QDir::currentPath())));
    }
    const QRect screen = dialog->screen()->geometry();
    // The frame geometry includes the window manager's frame, so a title bar off the screen is
    // also caught.
    const QRect outer = dialog->frameGeometry();
    if (!screen.contains(outer))
        note(QStringLiteral("%1: the dialog (%2,%3 %4x%5 with its frame) lies past the screen's edge")
                 .arg(name)
                 .arg(outer.x())
                 .arg(outer.y())
                 .arg(outer.width())
                 .arg(outer.height()));
    // The dialog's client area in global coordinates, compared against each control below.
    const QRect inside(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
    for (QWidget *part : dialog->findChildren<QWidget *>()) {
        // Only input-like widgets are checked. Labels and containers are skipped, and so are
        // hidden parts and parts that belong to a window other than this dialog.
        const bool control = qobject_cast<QAbstractButton *>(part) || qobject_cast<QLineEdit *>(part) ||
                             qobject_cast<QComboBox *>(part) || qobject_cast<QAbstractSpinBox *>(part) ||
                             qobject_cast<QTextEdit *>(part) || qobject_cast<QAbstractItemView *>(part);
        if (!control || !part->isVisible() || part->window() != dialog)
            continue;
        const QRect at(part->mapToGlobal(QPoint(0, 0)), part->size());
        // The part is named by its object name, or by its class name if it has none, along with a
        // button's text. The last argument reads "the screen" when the part is inside its dialog
        // but off the screen, and "its dialog" otherwise.
        if (!inside.contains(at) || !screen.contains(at))
            note(QStringLiteral("%1: \"%2\" (%3) lies outside %4")
                     .arg(name,
                          part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className())
                                                       : part->objectName(),
                          qobject_cast<QAbstractButton *>(part)
                              ? qobject_cast<QAbstractButton *>(part)->text()
                              : QString(),
                          inside.contains(at) ? QStringLiteral("the screen") : QStringLiteral("its dialog")));
    }
}

void ScreenTour::checkCovered(QWidget *dialog, const QString &name)
{
    // Stacking can only be asked of an X server, and only for a dialog that is actually shown.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !dialog->isVisible())
        return;
    for (const QString &over :
         mainwindowtest::windowsOver(qEnvironmentVariable("DISPLAY"), std::uint32_t(dialog->winId())))
        note(QStringLiteral("%1: another window covers it: %2").arg(name, over));
}

void ScreenTour::checkCaptions(const QString &name)
{
    if (!m_window)
        return;
    // m_cutCaptions lasts for the whole tour, so a problem line that recurs at every shot and size
    // is noted only once, under the name where it first appeared.
    const auto once = [&](const QString &line, const QString &what) {
        if (m_cutCaptions.contains(line))
            return;
        m_cutCaptions << line;
        note(QStringLiteral("%1: %2: %3").arg(name, what, line));
    };
    for (const QString &cut : mainwindowtest::cutCaptions(m_window))
        once(cut, QStringLiteral("a text is cut"));
    for (const QString &tall : mainwindowtest::tallStatusBars(m_window))
        once(tall, QStringLiteral("the status bar is taller than its text"));
    for (const QString &other : mainwindowtest::otherLanguageTexts(m_window, language(), demoReceiverWords()))
        once(other, QStringLiteral("a text not in %1").arg(language()));
}

// Pictures the main window, with the dialog if one is given, and adds each file to the entry.
void ScreenTour::windowShots(Entry &entry, const QString &name, QWidget *dialog)
{
    // On an X display the screen has the tour's one size and is pictured as the user sees it.
    if (m_window && m_sizes.size() == 1 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // In this branch the screen has the tour's one size, so the window is not resized. A
        // dialog's captions are checked by checkFits instead, which is why checkCaptions runs only
        // for window-only shots.
        settle();
        const QString file = fileName(name);
        saveScreen(file);
        if (!dialog)
            checkCaptions(name);
        entry.files << file;
        return;
    }
    for (const QSize &size : m_sizes) {
        // The window is restored before resizing so that a maximized or full-screen state does not
        // override the size.
        m_window->showNormal();
        m_window->resize(size);
        settle();
        // The size goes into the name, for example "main-1024x768.png", so the pictures for each
        // size sit side by side.
        const QString file = QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height());
        if (!dialog) {
            entry.files << save(m_window, file);
            checkCaptions(file);
            continue;
        }
        QPixmap picture = m_window->grab();
        const QPixmap over = dialog->grab();
        {
            QPainter painter(&picture);
            // Centres the dialog on the window grab, clamped to 0 when the dialog is the larger of
            // the two.
            const QPoint at(std::max(0, (picture.width() - over.width()) / 2),
                            std::max(0, (picture.height() - over.height()) / 2));
            // A thin frame where the window manager would draw the dialog's.
            painter.setPen(QColor(60, 60, 60));
            // The outline starts one pixel up and to the left and spans one pixel more than the
            // dialog, so it lies just outside the dialog on every side. The dialog drawn
            // afterwards covers anything inside.
            painter.drawRect(QRect(at, over.size()).adjusted(-1, -1, 0, 0));
            painter.drawPixmap(at, over);
        }
        if (!picture.save(QDir(m_folder).filePath(file)))
            note(QStringLiteral("%1: no picture").arg(file));
        std::printf("tour: %s\n", qPrintable(file));
        std::fflush(stdout);
        entry.files << file;
    }
}

void ScreenTour::shot(const QString &plainName, const QString &caption)
{
    // A window-only entry. The language suffix is applied here, once, and windowShots uses the
    // result as it is.
    const QString name = named(plainName);
    Entry entry{name, caption, {}};
    windowShots(entry, name);
    m_entries << entry;
}

QString ScreenTour::fileName(const QString &name) const
{
    // One run per screen size writes into the same folder: each keeps its own pictures.
    if (m_sizes.size() != 1)
        return name + QStringLiteral(".png");
    // With one size, for example 1280x800, "main" becomes "main-1280x800.png".
    return QStringLiteral("%1-%2x%3.png")
        .arg(name)
        .arg(m_sizes.first().width())
        .arg(m_sizes.first().height());
}

// For a dialog the caller already has on screen: it is only grabbed, with no layout checks and no
// window shots.
void ScreenTour::dialogShot(QWidget *dialog, const QString &plainName, const QString &caption)
{
    const QString name = named(plainName);
    settle();
    m_entries << Entry{name, caption, {save(dialog, fileName(name))}};
}

// Saves an image the caller has made. A null image or failed write becomes a note, but the entry
// still lists the file.
void ScreenTour::picture(const QString &plainName, const QString &caption, const QImage &image)
{
    const QString name = named(plainName);
    const QString file = fileName(name);
    if (image.isNull() || !image.save(QDir(m_folder).filePath(file)))
        note(QStringLiteral("%1: no picture").arg(file));
    std::printf("tour: %s\n", qPrintable(file));
    std::fflush(stdout);
    m_entries << Entry{name, caption, {file}};
}

void ScreenTour::dismiss(QWidget *dialog)
{
    // A menu is closed, a QDialog is rejected so that its exec returns, and any other widget is
    // closed.
    if (auto *menu = qobject_cast<QMenu *>(dialog))
        menu->close();
    else if (auto *box = qobject_cast<QDialog *>(dialog))
        box->reject();
    else
        dialog->close();
}

// The opening command may block in a nested event loop, for example a modal exec, so the new
// widget is found by a timer that runs inside that loop.
bool ScreenTour::watch(const std::function<void()> &open, const DialogAction &onUp, int laterMs)
{
    // What is up already (an outer dialog) is not the one this command opens.
    QWidget *const before = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                              : QApplication::activeModalWidget();
    // The flag and the timer are shared between the timer's lambda and this function, which reads
    // the flag after open returns.
    auto seen = std::make_shared<bool>(false);
    auto poll = std::make_shared<QTimer>();
    poll->setInterval(50);
    QObject::connect(poll.get(), &QTimer::timeout, [=, this] {
        QWidget *up = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                        : QApplication::activeModalWidget();
        // The seen flag makes the action run at most once, even if more ticks arrive while the
        // action is still processing events.
        if (!up || up == before || *seen)
            return;
        *seen = true;
        poll->stop();
        // Settling and the action both process events and can destroy the widget, so it is held by
        // a QPointer and checked before each use.
        QPointer<QWidget> shown(up);
        settle();
        if (shown && !qobject_cast<QMenu *>(shown))
            checkCovered(shown,
                         named(shown->objectName().isEmpty() ? shown->windowTitle() : shown->objectName()));
        if (shown)
            onUp(shown);
        // Whatever the action left open is closed, so that open returns.
        if (shown && shown->isVisible())
            dismiss(shown);
    });
    poll->start();
    open();
    // A non-blocking open returns at once, so the widget may come up later; this waits up to
    // laterMs for it. The timer is stopped afterwards in case nothing appeared.
    testsupport::waitFor([&] { return *seen; }, laterMs);
    poll->stop();
    return *seen;
}

bool ScreenTour::answer(const std::function<void()> &open, const DialogAction &action)
{
    // Acts on a follow-up dialog without a screenshot or a note, waiting up to 2000 ms for it to
    // come up.
    return watch(open, action, 2000);
}

bool ScreenTour::dialog(const QString &plainName, const QString &caption, const std::function<void()> &open,
                        const DialogAction &inside, const DialogAction &finish, int laterMs)
{
    const QString name = named(plainName);
    const bool seen = watch(
        open,
        [&](QWidget *shown) {
            QPointer<QWidget> guard(shown);
            if (!qobject_cast<QMenu *>(shown))
                checkFits(shown, name);
            Entry entry{name, caption, {save(shown, fileName(name + QStringLiteral("-dialog")))}};
            if (m_window && !qobject_cast<QMenu *>(shown))
                windowShots(entry, name, shown);
            m_entries << entry;
            if (guard && inside)
                inside(guard);
            if (guard)
                (finish ? finish : dismiss)(guard);
        },
        laterMs);
    // The tour goes on even if nothing came up; only a note is left.
    if (!seen)
        note(QStringLiteral("%1 (%2): no dialog came up").arg(name, caption));
    return seen;
}

void ScreenTour::note(const QString &text)
{
    // Kept for the index and printed at once, so problems can be seen while the tour runs.
    m_notes << text;
    std::printf("tour: NOTE %s\n", qPrintable(text));
    std::fflush(stdout);
}

QString ScreenTour::writeIndex() const
{
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Screen tour</title>"
                       "<style>body{font-family:sans-serif} img{max-width:48%;border:1px solid #888;"
                       "margin:4px;vertical-align:top} h2{margin-top:2em}</style></head><body>\n"
                       "<h1>Screen tour</h1>\n");
    // Notes come first, then a list linking to each entry's anchor, then one section per entry
    // with its pictures. Notes and captions are HTML-escaped.
    if (!m_notes.isEmpty()) {
        html += QStringLiteral("<h2>Notes</h2><ul>\n");
        for (const QString &text : m_notes)
            html += QStringLiteral("<li>%1</li>\n").arg(text.toHtmlEscaped());
        html += QStringLiteral("</ul>\n");
    }
    html += QStringLiteral("<ul>\n");
    for (const Entry &entry : m_entries)
        html += QStringLiteral("<li><a href=\"#%1\">%1</a>: %2</li>\n")
                    .arg(entry.name, entry.caption.toHtmlEscaped());
    html += QStringLiteral("</ul>\n");
    for (const Entry &entry : m_entries) {
        html +=
            QStringLiteral("<h2 id=\"%1\">%1</h2><p>%2</p>\n").arg(entry.name, entry.caption.toHtmlEscaped());
        for (const QString &file : entry.files)
            html += QStringLiteral("<a href=\"%1\"><img src=\"%1\" alt=\"%1\" title=\"%1\"></a>\n").arg(file);
    }
    html += QStringLiteral("</body></html>\n");
    // A single-size run names its index after the size, matching fileName, so runs for different
    // sizes can share the folder.
    const QString path = QDir(m_folder).filePath(
        m_sizes.size() == 1
            ? QStringLiteral("index-%1x%2.html").arg(m_sizes.first().width()).arg(m_sizes.first().height())
            : QStringLiteral("index.html"));
    QFile file(path);
    // A failed open is not reported, and the path is returned either way.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(html.toUtf8());
    return path;
}

} // namespace tour
