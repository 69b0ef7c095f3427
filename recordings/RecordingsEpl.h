#pragma once
// The text of the receiver's recordings list /hdd/movie/recordings.epl as the order dialog writes
// it: a header line, then per recording "#SERVICE: ", "#DESCRIPTION: " (the name in UTF-8),
// "#TYPE 16385" and its path, each line ended by LF.
//
// The receiver's own file knows more than the dialog's grid: recordings hidden by the parental lock,
// and each entry's resume position, begin and duration. Those are carried over from it, so a new
// order loses nothing: the kept lines follow the entry's "#TYPE" line, and entries the grid lacks
// follow the grid's rows, as the receiver wrote them.
#include <QByteArray>
#include <QList>
#include <QString>

namespace qhs::recordings {

struct EplRow
{
    QString reference; // byte text, as the receiver names the recording
    QString name;      // decoded text
};

// The new file's bytes for `rows` in this order, keeping what `receiverFile` (the receiver's current
// file, empty when there is none) holds beyond them. Each field is cleaned before its line is
// built: NUL bytes are removed and line ends become blanks. A row whose path is not on the disk
// (does not start with "/") is left out; the receiver's own entry for it, if any, is kept.
QByteArray BuildRecordingsEpl(const QList<EplRow> &rows, const QByteArray &receiverFile = {});

} // namespace qhs::recordings
