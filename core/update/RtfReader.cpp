/*
 * Turns RTF text into runs of text, each carrying its bold, italic and underline flags, and turns
 * plain text back into RTF. Parser reads the input in one pass and keeps a stack of GroupState:
 * '{' pushes a copy of the top state and '}' drops it. Control words change the top state or emit
 * characters through put, which extends the last run or opens a new one when the formatting
 * differs. Skipped destinations and \* groups mark their group so nothing in it is emitted, and
 * ToPlainText joins the runs' text.
 */
#include "core/update/RtfReader.h"

#include "core/helpers/ByteText.h"

#include <QSet>

namespace qhs {

namespace {

// Per-group state: each '{' copies it, so changes made inside a group end at its '}'.
struct GroupState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool skip = false; // inside a destination whose text is not shown
    int uc = 1;        // characters to skip after \u
};

// Destinations whose contents are never text of the document.
const QSet<QString> &skippedDestinations()
{
    // Built once; a match sets skip on the current group, so the whole group, together with its
    // nested groups that copy the flag, shows nothing until its '}'.
    static const QSet<QString> names = {QStringLiteral("fonttbl"),    QStringLiteral("colortbl"),
                                        QStringLiteral("stylesheet"), QStringLiteral("info"),
                                        QStringLiteral("pict"),       QStringLiteral("object"),
                                        QStringLiteral("fldinst"),    QStringLiteral("header"),
                                        QStringLiteral("footer"),     QStringLiteral("headerl"),
                                        QStringLiteral("headerr"),    QStringLiteral("headerf"),
                                        QStringLiteral("footerl"),    QStringLiteral("footerr"),
                                        QStringLiteral("footerf"),    QStringLiteral("footnote"),
                                        QStringLiteral("themedata"),  QStringLiteral("colorschememapping"),
                                        QStringLiteral("datastore"),  QStringLiteral("latentstyles"),
                                        QStringLiteral("listtable"),  QStringLiteral("listoverridetable"),
                                        QStringLiteral("rsidtbl"),    QStringLiteral("generator"),
                                        QStringLiteral("xmlnstbl"),   QStringLiteral("filetbl"),
                                        QStringLiteral("revtbl"),     QStringLiteral("pgdsctbl"),
                                        QStringLiteral("bkmkstart"),  QStringLiteral("bkmkend")};
    return names;
}

class Parser
{
public:
    explicit Parser(const QString &rtf) : m_in(rtf) {}

    // The base state stays at the bottom of the stack, because '}' never pops the last entry;
    // surplus closing braces are ignored. m_groupStart is true only directly after '{', so \*
    // counts only as a group's first token.
    std::vector<RtfRun> run()
    {
        m_stack.push_back(GroupState());
        while (m_pos < m_in.size()) {
            const QChar c = m_in.at(m_pos++);
            if (c == QLatin1Char('{')) {
                m_stack.push_back(m_stack.back());
                m_groupStart = true;
                continue;
            }
            if (c == QLatin1Char('}')) {
                if (m_stack.size() > 1)
                    m_stack.pop_back();
                m_groupStart = false;
                continue;
            }
            if (c == QLatin1Char('\\')) {
                controlSequence();
                m_groupStart = false;
                continue;
            }
            m_groupStart = false;
            // Raw line breaks are not text in RTF; breaks come only from \par and the like.
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                continue;
            put(c);
        }
        return std::move(m_runs);
    }

private:
    GroupState &state() { return m_stack.back(); }

    void put(QChar c)
    {
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        if (state().skip)
            return;
        const GroupState &s = state();
        // A new run starts only where the formatting changes: "a{\b b}c" gives "a", then bold "b",
        // then "c".
        if (m_runs.empty() || m_runs.back().bold != s.bold || m_runs.back().italic != s.italic ||
            m_runs.back().underline != s.underline)
            m_runs.push_back(RtfRun{QString(), s.bold, s.italic, s.underline});
        m_runs.back().text += c;
    }

    void controlSequence()
    {
        // A backslash at the very end of the input does nothing.
        if (m_pos >= m_in.size())
            return;
        const QChar c = m_in.at(m_pos);
        if (!c.isLetter() || c.unicode() > 127) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        QString word;
        while (m_pos < m_in.size() && m_in.at(m_pos).unicode() < 128 && m_in.at(m_pos).isLetter())
            word += m_in.at(m_pos++);
        bool hasParam = false;
        qint64 param = 0;
        bool negative = false;
        if (m_pos < m_in.size() && m_in.at(m_pos) == QLatin1Char('-')) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && m_in.at(m_pos).isDigit() && m_in.at(m_pos).unicode() < 128) {
            hasParam = true;
            if (param < 1000000)
                param = param * 10 + m_in.at(m_pos).digitValue();
            ++m_pos;
        }
        if (negative)
            param = -param;
        if (m_pos < m_in.size() && m_in.at(m_pos) == QLatin1Char(' '))
            ++m_pos;
        controlWord(word, hasParam, param);
    }

    void controlSymbol(QChar c)
    {
        switch (c.unicode()) {
        case '\\':
        case '{':
        case '}':
            put(c);
            break;
        case '~':
            put(QChar(0x00A0));
            break;
        case '_':
            put(QLatin1Char('-'));
            break;
        case '*':
            // Optional destination: shown only when the reader knows it, and it knows none.
            if (m_groupStart)
                state().skip = true;
            break;
        case '\'': {
            // \'xx needs two hex digits, which ByteText::CharFromByte maps to a character;
            // otherwise nothing is emitted and the characters after the quote are read as ordinary
            // text.
            const QString hex = m_in.mid(m_pos, 2);
            bool ok = false;
            const uint value = hex.toUInt(&ok, 16);
            if (ok && hex.size() == 2) {
                m_pos += 2;
                put(ByteText::CharFromByte(static_cast<unsigned char>(value)));
            }
            break;
        }
        // A backslash followed by a raw line break is a paragraph break.
        case '\r':
        case '\n':
            put(QLatin1Char('\n'));
            break;
        default:
            break; // \- (optional hyphen), \| and the like show nothing
        }
    }

    void controlWord(const QString &word, bool hasParam, qint64 param)
    {
        // Flags without a parameter switch on, zero switches off: \b sets bold, \b0 clears it, \b1
        // sets it.
        const bool on = !hasParam || param != 0;
        if (skippedDestinations().contains(word)) {
            state().skip = true;
        } else if (word == QLatin1String("par") || word == QLatin1String("line") ||
                   word == QLatin1String("sect") || word == QLatin1String("page")) {
            put(QLatin1Char('\n'));
        } else if (word == QLatin1String("tab")) {
            put(QLatin1Char('\t'));
        } else if (word == QLatin1String("b")) {
            state().bold = on;
        } else if (word == QLatin1String("i")) {
            state().italic = on;
        } else if (word == QLatin1String("ul")) {
            state().underline = on;
        } else if (word == QLatin1String("ulnone")) {
            state().underline = false;
        } else if (word == QLatin1String("plain")) {
            state().bold = state().italic = state().underline = false;
        } else if (word == QLatin1String("uc") && hasParam && param >= 0) {
            state().uc = int(param);
        } else if (word == QLatin1String("u") && hasParam) {
            const qint64 code = param < 0 ? param + 65536 : param;
            put(QChar(char16_t(code & 0xFFFF)));
            m_skipChars = state().uc;
        } else if (word == QLatin1String("emdash")) {
            put(QChar(0x2014));
        } else if (word == QLatin1String("endash")) {
            put(QChar(0x2013));
        } else if (word == QLatin1String("bullet")) {
            put(QChar(0x2022));
        } else if (word == QLatin1String("lquote")) {
            put(QChar(0x2018));
        } else if (word == QLatin1String("rquote")) {
            put(QChar(0x2019));
        } else if (word == QLatin1String("ldblquote")) {
            put(QChar(0x201C));
        } else if (word == QLatin1String("rdblquote")) {
            put(QChar(0x201D));
        } else if (word == QLatin1String("bin") && hasParam && param > 0) {
            // Jumps over param characters, clamped to the end of the input.
            m_pos = std::min<qsizetype>(m_in.size(), m_pos + param); // binary data is never text
        }
    }

    // A reference, so the input must outlive the Parser; Read builds and runs the Parser in one
    // expression.
    const QString &m_in;
    qsizetype m_pos = 0;
    std::vector<GroupState> m_stack;
    std::vector<RtfRun> m_runs;
    int m_skipChars = 0;
    bool m_groupStart = false;
};

} // namespace

bool RtfReader::IsRtf(const QString &text)
{
    // Only the prefix is checked, after leading whitespace is trimmed.
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

std::vector<RtfRun> RtfReader::Read(const QString &rtf)
{
    return Parser(rtf).run();
}

QString RtfReader::ToPlainText(const QString &rtf)
{
    QString text;
    for (const RtfRun &run : Read(rtf))
        text += run.text;
    return text;
}

QString RtfReader::FromPlainText(const QString &text)
{
    QString body;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            body += QStringLiteral("\\par\r\n");
        } else if (c == QLatin1Char('\n')) {
            body += QStringLiteral("\\par\r\n");
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            body += QLatin1Char('\\');
            body += c;
        } else if (c == QLatin1Char('\t')) {
            body += QStringLiteral("\\tab ");
        } else if (c.unicode() < 128) {
            body += c;
        } else {
            const int byte = ByteText::ByteFromChar(c);
            if (byte >= 0)
                body += QStringLiteral("\\'%1").arg(byte, 2, 16, QLatin1Char('0'));
            else
                body += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        }
    }
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil MS Sans Serif;}}\r\n"
                          "\\viewkind4\\uc1\\pard\\f0\\fs17 ") +
           body + QStringLiteral("\r\n}\r\n");
}

} // namespace qhs
