#pragma once
// Text work of the TV-list server on receiver byte texts: the clean-up of DVB control codes; the
// zap page's script arrays come from the TV side's zap-page functions, the encoding of address
// values from the common query code.
#include "servers/common/QueryValue.h"
#include "tv/ZapPage.h"

#include <QString>

namespace qhs::fernlow {

// Removes the emphasis marks (bytes C2 86, C2 87) and turns the line-break mark (C2 8A) into a
// carriage return, in that order.
QString CleanReceiverText(const QString &byteText);
// Removes all three marks (the EPG search's form).
QString RemoveControlCodes(const QString &byteText);
// Removes every occurrence of each of `lines` and puts `declaration` in front.
QString ReplaceDeclaration(QString text, const QStringList &lines, const QString &declaration);

// The zap page's arrays are cut by the same function as the window's channel lists.
using tv::GetJsArray;
// The number of the bouquet whose "channelRefs[n]" array holds `reference`, escaped or not, or -1;
// the page is read once, whatever the number of bouquets.
qint16 FindServiceInBouquet(const QString &page, const QString &reference);

using servers::QueryValue;

} // namespace qhs::fernlow
