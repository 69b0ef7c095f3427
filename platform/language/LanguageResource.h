#pragma once
// Language components "Resource.<Name>": the numbered texts of one language, read from
// languages/<Name>.lang.
//
// File format (UTF-8, one text per line):
//     # a comment            blank lines and lines starting with '#' are ignored
//     563=Sprache wählen     <number>=<text>; the text runs to the end of the line
// Escapes in the text: \n newline, \r carriage return, \t tab, \\ backslash. When a number
// appears twice, the later line wins. A number the file lacks gives the empty text.
//
// To add texts, append lines to every languages/*.lang file.
//
// A process reads the file of a language once and keeps its texts; it reads again only when a
// component of another language (or another languages folder) is created.
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <stdexcept>

namespace platform::language {

// Raised when a component can't be created (no such language file).
class LanguageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class LanguageResource
{
public:
    using Texts = QHash<qint16, QString>;

    // Creates the component named by a ProgID "Resource.<Name>"; raises LanguageError when there
    // is none. The texts of the language last created come from memory.
    static std::unique_ptr<LanguageResource> Create(const QString &progId);

    QString LoadStringRes(qint16 id) const;

    // The folder holding the .lang files: $QHS_LANGUAGES_DIR, else "languages" beside the
    // program's folder (build/bin/../languages), else inside it.
    static QString LanguagesFolder();
    static QString FileSuffix() { return QStringLiteral(".lang"); }

private:
    explicit LanguageResource(std::shared_ptr<const Texts> texts) : m_texts(std::move(texts)) {}
    static std::shared_ptr<const Texts> ReadTexts(const QString &path);
    std::shared_ptr<const Texts> m_texts;
};

// Decodes the escapes of one text.
QString unescapeText(const QString &raw);

} // namespace platform::language
