#include "servers/tvlist/ReceiverText.h"

#include "core/helpers/ByteText.h"

#include <QStringList>

namespace qhs::fernlow {

namespace {
// The byte pairs C2 86, C2 87 and C2 8A as byte text.
const QString EmphasisOn = QStringLiteral(u"\u00C2\u2020");
const QString EmphasisOff = QStringLiteral(u"\u00C2\u2021");
const QString LineBreak = QStringLiteral(u"\u00C2\u0160");
} // namespace

QString CleanReceiverText(const QString &byteText)
{
    QString text = byteText;
    text.remove(EmphasisOn);
    text.remove(EmphasisOff);
    text.replace(LineBreak, QStringLiteral("\r"));
    return text;
}

QString RemoveControlCodes(const QString &byteText)
{
    QString text = byteText;
    text.remove(EmphasisOn);
    text.remove(EmphasisOff);
    text.remove(LineBreak);
    return text;
}

QString ReplaceDeclaration(QString text, const QStringList &lines, const QString &declaration)
{
    for (const QString &line : lines)
        text.remove(line);
    return declaration + text;
}

} // namespace qhs::fernlow
