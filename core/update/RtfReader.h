#pragma once
// A small reader of RTF documents for the update offer's description: it turns the document into
// runs of text with bold, italic and underline, or into plain text. Only text is taken; pictures,
// objects, field instructions and every other destination are skipped, so nothing in a document
// is executed, loaded or followed. It never fails: damaged input gives whatever text it holds.
#include <QString>
#include <vector>

namespace qhs {

struct RtfRun
{
    QString text; // paragraph breaks are "\n"
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class RtfReader
{
public:
    // True when the text is an RTF document ("{\rtf" after leading white space).
    static bool IsRtf(const QString &text);
    // The document's text in runs of equal formatting.
    static std::vector<RtfRun> Read(const QString &rtf);
    static QString ToPlainText(const QString &rtf);
    // An RTF document showing `text` as it is (CR LF, CR or LF each end a paragraph).
    static QString FromPlainText(const QString &text);
};

} // namespace qhs
