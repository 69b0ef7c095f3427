/*
 * Finds the languages folder, turns a ProgID "Resource.<Name>" into the path of that language's
 * file, reads the file into a table of numbered texts and hands out components that share the
 * table. Create keeps one cached table for the process under a mutex. ReadTexts parses number=text
 * lines and passes each text through unescapeText, and LoadStringRes looks a number up in the
 * shared table. The file is read again only when the path asked for differs from the cached one.
 */
#include "platform/language/LanguageResource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextStream>

namespace platform::language {

namespace {
const QString kPrefix = QStringLiteral("Resource.");
}

QString LanguageResource::LanguagesFolder()
{
    // The environment variable wins over both folders; it is cleaned but not checked to exist.
    const QString fromEnv = qEnvironmentVariable("QHS_LANGUAGES_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    const QString appDir = QCoreApplication::applicationDirPath();
    // Taken only when it is an existing folder; otherwise the inner folder is returned without a
    // check.
    const QString beside = QDir::cleanPath(appDir + QStringLiteral("/../languages"));
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(appDir + QStringLiteral("/languages"));
}

std::unique_ptr<LanguageResource> LanguageResource::Create(const QString &progId)
{
    if (!progId.startsWith(kPrefix))
        throw LanguageError("Can't create the language component '" + progId.toStdString() + "'.");
    // "Resource.German" gives the name "German" and the path <folder>/German.lang.
    const QString name = progId.mid(kPrefix.size());
    const QString path = LanguagesFolder() + QLatin1Char('/') + name + FileSuffix();
    // The texts of the language in use, kept for the process; the server programs look texts up
    // from more than one thread.
    static QMutex mutex;
    static QString cachedPath;
    static std::shared_ptr<const Texts> cachedTexts;
    const QMutexLocker lock(&mutex);
    // The same path reuses the table, so a file edited since it was read is not seen; another path
    // reads its file.
    if (!cachedTexts || cachedPath != path) {
        // The name must not lead out of the languages folder.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
            name.startsWith(QLatin1Char('.')) || !QFileInfo(path).isFile())
            throw LanguageError("Can't create the language component '" + progId.toStdString() +
                                "': no file " + QDir::toNativeSeparators(path).toStdString() + ".");
        cachedTexts = ReadTexts(path);
        cachedPath = path;
    }
    // Each component holds a share of the table, so one created earlier keeps its texts after the
    // cache moves to another language.
    return std::unique_ptr<LanguageResource>(new LanguageResource(cachedTexts));
}

std::shared_ptr<const LanguageResource::Texts> LanguageResource::ReadTexts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LanguageError("Can't read " + QDir::toNativeSeparators(path).toStdString() + ".");
    auto texts = std::make_shared<Texts>();
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // No '=' (-1) or nothing before it (0) skips the line.
        if (eq <= 0)
            continue;
        // Only the number as written plainly ("563", not "0563" or "+563") names a text.
        const QString key = line.left(eq).trimmed();
        bool ok = false;
        // Keys outside the qint16 range, such as "70000", fail here; " 563 " is trimmed and
        // accepted.
        const qint16 id = key.toShort(&ok);
        if (!ok || QString::number(id) != key)
            continue;
        QString raw = line.mid(eq + 1);
        // Lines of a file with CR LF line ends keep no carriage return in the text.
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        texts->insert(id, unescapeText(raw)); // a later line wins
    }
    return texts;
}

QString LanguageResource::LoadStringRes(qint16 id) const
{
    // A number the table lacks gives an empty QString.
    return m_texts->value(id);
}

QString unescapeText(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A backslash at the very end is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            out.append(c);
            continue;
        }
        const QChar next = raw.at(++i);
        switch (next.unicode()) {
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        // An unknown escape keeps both characters, so "\x" stays "\x"; "a\nb" gives a line break
        // between a and b.
        default:
            out.append(c);
            out.append(next);
        }
    }
    return out;
}

} // namespace platform::language
