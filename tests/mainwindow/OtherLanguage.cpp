/*
 * Reports texts in a window that belong to a language other than the chosen one. tellsBeside reads
 * every language file in the languages folder and builds three sets: words that only other files
 * use, whole texts that only other files have, and month names of other locales. A Reader starts
 * from those sets, with the receiver's own words taken out of the word set. otherLanguageTexts
 * walks each widget of the window that can be seen. It passes captions to Reader::caption and list
 * or combo entries to Reader::entry, and each finding becomes one line. receiverDataWords gathers
 * the words of a JSON data file so that channel and programme names are not reported.
 */
#include "tests/mainwindow/OtherLanguage.h"

#include "platform/language/LanguageResource.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTreeView>

namespace mainwindowtest {

namespace {

using ::platform::language::LanguageResource;

// The number of the text that names the toolkit's language ("de").
constexpr qint16 kLanguageCode = 4130;

// texts maps the number before '=' to the text after it. words holds each word of three letters or
// more from all texts, in lower case, with markup and mnemonics removed.
struct LanguageFile
{
    QHash<qint16, QString> texts;
    QSet<QString> words;
};

// Rich text is first turned into plain text. Then every '&' is removed, so "&Save" reads "Save"
// and a doubled "&&" disappears entirely.
QString plain(QString text)
{
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text.remove(QLatin1Char('&'));
}

// The words of a text that can tell a language: three letters or more, in lower case.
QSet<QString> wordsOf(const QString &text)
{
    // Matches runs of three or more letters in any script, so "TV" and digits never count, and
    // "Aufnahme2" yields "aufnahme".
    static const QRegularExpression word(QStringLiteral("\\p{L}{3,}"));
    QSet<QString> words;
    for (auto match = word.globalMatch(text); match.hasNext();)
        words.insert(match.next().captured().toLower());
    return words;
}

// A whole text as a list shows it: without mnemonics, a closing colon or dots, or a file type's
// patterns ("TS Files (*.ts)").
QString wholeText(const QString &text)
{
    // Removes a trailing parenthesised group that contains '*', together with the spaces before
    // it. Trailing colons and dots are then chopped one at a time, so "&Save as...:" becomes "save
    // as".
    static const QRegularExpression patterns(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)$"));
    QString whole = plain(text).remove(patterns).trimmed();
    while (whole.endsWith(QLatin1Char(':')) || whole.endsWith(QLatin1Char('.')))
        whole.chop(1);
    return whole.trimmed().toLower();
}

// An unreadable file yields an empty LanguageFile. Lines starting with '#', lines without '=' and
// lines with '=' first are skipped. Each "\n" sequence becomes a line break, and a repeated number
// keeps its last text.
LanguageFile readLanguage(const QString &path)
{
    LanguageFile language;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return language;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        bool number = false;
        // toShort fails for keys that are not numbers or lie outside the qint16 range, so those
        // lines are skipped too.
        const qint16 id = line.left(equals).toShort(&number);
        if (!number)
            continue;
        const QString text = line.mid(equals + 1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        language.texts.insert(id, text);
        language.words.unite(wordsOf(plain(text)));
    }
    return language;
}

// What gives another language away beside the language chosen.
struct Tells
{
    QSet<QString> words;           // only another language's file uses them
    QHash<QString, QString> whole; // whole texts only another language has, with their file
    QSet<QString> months;          // month names of another language, not of the one chosen
};

// Reads the chosen file once and compares every other file against it. Its month names are taken
// in long and short form, in lower case and without dots, so "Dez." and "dez" compare alike. A
// whole text found in several other files keeps the name of the last file read.
Tells tellsBeside(const QString &chosen)
{
    const QDir folder(LanguageResource::LanguagesFolder());
    const QString suffix = LanguageResource::FileSuffix();
    const LanguageFile own = readLanguage(folder.filePath(chosen + suffix));
    QSet<QString> ownWhole;
    for (const QString &text : own.texts)
        ownWhole.insert(wholeText(text));
    const QLocale ownLocale(own.texts.value(kLanguageCode));
    QSet<QString> ownMonths;
    for (int month = 1; month <= 12; ++month)
        for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat})
            ownMonths << ownLocale.monthName(month, format).toLower().remove(QLatin1Char('.'));
    Tells tells;
    for (const QString &file : folder.entryList({QLatin1Char('*') + suffix}, QDir::Files)) {
        const QString name = file.chopped(suffix.size());
        if (name == chosen)
            continue;
        const LanguageFile other = readLanguage(folder.filePath(file));
        // A set difference, so a word that both files use is never a tell.
        tells.words.unite(other.words - own.words);
        for (const QString &text : other.texts) {
            const QString whole = wholeText(text);
            // An empty text, a text the chosen file also has, or a text that is a single word of
            // the chosen language (such as "ok") is not kept.
            if (!whole.isEmpty() && !ownWhole.contains(whole) && !own.words.contains(whole))
                tells.whole.insert(whole, name);
        }
        const QLocale locale(other.texts.value(kLanguageCode));
        for (int month = 1; month <= 12; ++month)
            for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat}) {
                const QString monthName = locale.monthName(month, format).toLower().remove(QLatin1Char('.'));
                if (!ownMonths.contains(monthName))
                    tells.months << monthName;
            }
    }
    return tells;
}

// Names the part in a report line: its object name, or its class name when it has none.
QString partName(const QWidget *part)
{
    return part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className())
                                        : part->objectName();
}

// Shown with the window, or on a page of a tab strip or stack the user can turn to.
bool canBeSeen(const QWidget *part, const QWidget *window)
{
    // Walks up from the part to the window. A hidden ancestor rules the part out only if that
    // ancestor's parent is not a QStackedWidget, because pages of a stack other than the current
    // one are hidden yet a user can turn to them.
    for (const QWidget *up = part; up && up != window; up = up->parentWidget())
        if (up->isHidden() && !qobject_cast<const QStackedWidget *>(up->parentWidget()))
            return false;
    return true;
}

// Holds the tells and gathers report lines. The constructor removes the receiver's words from the
// word tells only; whole texts and month names stay as they are.
class Reader
{
public:
    Reader(const QString &language, const QSet<QString> &receiverWords) : m_tells(tellsBeside(language))
    {
        m_tells.words.subtract(receiverWords);
    }

    // A caption, label, button or tool tip: a word only another language uses.
    void caption(const QWidget *part, const QString &shown)
    {
        const QString text = plain(shown);
        // A web address is no text of a language.
        static const QRegularExpression address(QStringLiteral("\\b\\w+://\\S+"));
        for (const QString &word : wordsOf(QString(text).remove(address)))
            if (m_tells.words.contains(word)) {
                add(part, text, word);
                return;
            }
        date(part, text);
    }

    // A list entry or cell (which may hold the receiver's own texts): a whole text of another
    // language, or a date in it.
    void entry(const QWidget *part, const QString &shown)
    {
        // A code in capitals (the receiver's DVR, ZAP) is no text of a language.
        if (shown == shown.toUpper())
            return date(part, shown);
        // The shown text is normalised as the tells were: a cell "Aufnahme:" becomes "aufnahme"
        // and is reported with the file that alone has it.
        const auto found = m_tells.whole.constFind(wholeText(shown));
        if (found != m_tells.whole.cend())
            add(part, shown, found.value());
        else
            date(part, shown);
    }

    QStringList lines;

private:
    void date(const QWidget *part, const QString &text)
    {
        // Finds a word between digits ("17. Dezember 2026" gives "dezember") or a word followed by
        // a digit ("Dec 17" gives "dec"). The first match that is another locale's month adds the
        // line.
        static const QRegularExpression dated(
            QStringLiteral("\\d\\.?\\s*(\\p{L}+)\\.?\\s*\\d|(\\p{L}+)\\.?\\s+\\d"));
        for (auto match = dated.globalMatch(text); match.hasNext();) {
            const auto found = match.next();
            const QString month =
                (found.captured(1).isEmpty() ? found.captured(2) : found.captured(1)).toLower();
            if (m_tells.months.contains(month)) {
                add(part, text, month);
                return;
            }
        }
    }

    // Lines are kept without duplicates, so the same part and text found twice appear once.
    void add(const QWidget *part, const QString &text, const QString &tell)
    {
        const QString line = QStringLiteral("%1: \"%2\" (%3)").arg(partName(part), text.simplified(), tell);
        if (!lines.contains(line))
            lines << line;
    }

    // Each Reader owns its copy, so removing receiver words changes no other Reader.
    Tells m_tells;
};

// Reads depth first and passes every column's display text to entry. Children are read only under
// column 0. `left` is one budget shared through the recursion and is decreased once per row at any
// depth, so at most the starting number of rows is read in all.
void readModel(Reader &reader, const QAbstractItemView *view, const QAbstractItemModel *model,
               const QModelIndex &parent, int &left)
{
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows && left > 0; ++row, --left)
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            reader.entry(view, index.data(Qt::DisplayRole).toString());
            if (column == 0 && model->hasChildren(index))
                readModel(reader, view, model, index, left);
        }
}

} // namespace

QStringList otherLanguageTexts(const QWidget *window, const QString &language,
                               const QSet<QString> &receiverWords)
{
    // The window title is read first; later lines follow the order in which findChildren returns
    // the parts.
    Reader reader(language, receiverWords);
    reader.caption(window, window->windowTitle());
    for (const QWidget *part : window->findChildren<QWidget *>()) {
        // Skips parts that belong to another window, such as an open child dialog, and parts no
        // user can reach.
        if (part->window() != window || !canBeSeen(part, window))
            continue;
        // A part's tool tip is read in addition to its own text.
        if (!part->toolTip().isEmpty())
            reader.caption(part, part->toolTip());
        if (const auto *label = qobject_cast<const QLabel *>(part))
            reader.caption(part, label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(part))
            reader.caption(part, button->text());
        else if (const auto *group = qobject_cast<const QGroupBox *>(part))
            reader.caption(part, group->title());
        else if (const auto *tabs = qobject_cast<const QTabBar *>(part))
            for (int tab = 0; tab < tabs->count(); ++tab)
                reader.caption(part, tabs->tabText(tab));
        else if (const auto *box = qobject_cast<const QComboBox *>(part))
            for (int item = 0; item < box->count(); ++item)
                reader.entry(part, box->itemText(item));
        // A list's header is read with its list, which knows the columns it hides.
        else if (qobject_cast<const QHeaderView *>(part))
            continue;
        else if (const auto *view = qobject_cast<const QAbstractItemView *>(part)) {
            const QAbstractItemModel *model = view->model();
            // A view without a model, or a view whose parent is a combo box, is skipped; items in
            // the combo box were already read through the combo.
            if (!model || qobject_cast<const QComboBox *>(part->parentWidget()))
                continue;
            const auto *table = qobject_cast<const QTableView *>(part);
            const auto *tree = qobject_cast<const QTreeView *>(part);
            // Only table and tree views have a header checked for hidden columns; for any other
            // view every column's header text is read.
            const QHeaderView *header = table ? table->horizontalHeader() : tree ? tree->header() : nullptr;
            for (int column = 0; column < model->columnCount(); ++column)
                if (!header || !header->isSectionHidden(column))
                    reader.caption(part, model->headerData(column, Qt::Horizontal).toString());
            // The first rows tell; a long list is not read whole.
            int left = 200;
            readModel(reader, view, model, QModelIndex(), left);
        }
    }
    return reader.lines;
}

namespace {

// Strings add their words, while arrays and objects are read value by value. Object keys, numbers,
// booleans and null add nothing.
void collectWords(const QJsonValue &value, QSet<QString> &words)
{
    if (value.isString())
        words.unite(wordsOf(value.toString()));
    else if (value.isArray())
        for (const QJsonValue &item : value.toArray())
            collectWords(item, words);
    else if (value.isObject())
        for (const QJsonValue &item : value.toObject())
            collectWords(item, words);
}

} // namespace

// A missing or unreadable file gives an empty set. So does invalid JSON or a top-level array,
// since object() then returns an empty object.
QSet<QString> receiverDataWords(const QString &dataFile)
{
    QFile file(dataFile);
    QSet<QString> words;
    if (file.open(QIODevice::ReadOnly))
        collectWords(QJsonDocument::fromJson(file.readAll()).object(), words);
    return words;
}

} // namespace mainwindowtest
