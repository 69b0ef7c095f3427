#pragma once
// Text work of the TV-list server on receiver byte texts: the clean-up of DVB control codes, the
// zap page's script arrays; the encoding of address values comes from the common query code.
#include "servers/common/QueryValue.h"

#include <QString>

namespace qhs::fernlow {

// Removes the emphasis marks (bytes C2 86, C2 87) and turns the line-break mark (C2 8A) into a
// carriage return, in that order.
QString CleanReceiverText(const QString &byteText);
// Removes all three marks (the EPG search's form).
QString RemoveControlCodes(const QString &byteText);
// Removes every occurrence of each of `lines` and puts `declaration` in front.
QString ReplaceDeclaration(QString text, const QStringList &lines, const QString &declaration);

// The argument list of the script array named by `key`: from the key's first occurrence, what
// follows the first "(" and comes before the first ");". A missing marker skips its step.
QString GetJsArray(const QString &page, const QString &key);
// The number of the bouquet whose "channelRefs[n]" array holds `reference`, or -1.
qint16 FindServiceInBouquet(const QString &page, const QString &reference);

using servers::QueryValue;

} // namespace qhs::fernlow
