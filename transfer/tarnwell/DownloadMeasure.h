#pragma once
// How a download is measured: the size each file of a recording has to reach before the recording
// replaces the user's file, and which file fell short. A recording lies on the receiver in slices
// (x.ts, x.ts.001, ...) that the firmware cuts at one split size in whole 188-byte packets: every
// slice but the last has that size, the last is no longer.
//
//   the row came from      what measures a file                     what else holds
//   the recordings list    the sizes listed with the row; SIZE      no folder listing is read
//                          may raise them
//   a queue file, a drag   the row's own answers: the folder        the row's Bytes is a floor for the
//                          listing (given up after a few seconds    whole recording; a listing read for
//                          with the session it was asked on) and    an earlier row fills in only what
//                          SIZE; the larger wins                    the row's own answers leave open
//   nothing answered       only the row's Bytes                     the slices have the firmware's shape;
//                                                                   an unmeasured event file never
//                                                                   replaces the user's
//
// A size of 0 measures nothing. The slices are those the receiver has when the row runs: the row's
// count is where they begin, and the receiver is asked for the next one after the last. The row is
// judged once, after its last transfer, by the receiver's answers then (SIZE, or where SIZE is refused
// the listing read then): every slice and the event file must have arrived exactly as long as the
// receiver has them now, and there must be no next slice. Where nothing answers after the transfers,
// the measures from before must match what arrived, and the row could not be checked; a measure that
// less than arrived contradicts measures nothing. SIZE holds the event file to its size too, but only
// a listed size lets it replace the user's. A size beyond what any recording can have is a lie that no
// measure can rest on: it refuses the job.
#include "core/helpers/ByteSizeText.h"
#include "core/helpers/DecimalCount.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qhs::tarnwell {

class DownloadMeasure
{
public:
    // Where the row gives no size (for the event file: the row has no listing at all).
    static constexpr qint64 kNotGiven = -2;
    // The firmware cuts its slices in whole transport-stream packets.
    static constexpr qint64 kPacketBytes = 188;
    // No disk a receiver takes holds a file of 16 TiB: a larger size is no recording's.
    static constexpr qint64 kMostBytes = kMostRecordingBytes;
    // The receiver's answer to SIZE (the text after "213") as a count of bytes up to kMostBytes.
    static DecimalCount SizeAnswer(QStringView text);
    // A size the row gives (its total, a slice's, the event file's) that no recording can have, as
    // text; empty where all of them can be.
    static QString RowOutOfRange(qint64 rowBytes, const QList<qint64> &rowSlices, qint64 rowEvent);

    // `names`: the receiver's file name of each part, the event file first, then the slices. The
    // row's total, the listed size of each slice (the first first) and of the event file (-1: the row's
    // listing has none, kNotGiven: the row has no listing).
    DownloadMeasure(QList<QByteArray> names, qint64 rowBytes, QList<qint64> rowSlices, qint64 rowEvent);

    // The row carries what the folder listing would say: none is read.
    bool rowListed() const;
    // The receiver's folder listing ("ls -l" form), once it came on the row's own session.
    void takeListing(const QByteArray &listing);
    bool hasListing() const { return m_hasListing; }
    // Whether the row's own listing names `name` as a plain file.
    bool listed(const QByteArray &name) const { return m_listed.contains(name); }
    // A listing of the folder read for an earlier row of the run.
    void takeEarlierListing(const QByteArray &listing);
    // The receiver's answer to SIZE for each part, the event file first: the text after "213", empty
    // where it answered otherwise.
    void takeSizeAnswers(const QStringList &answers);
    // A slice past the last one known, found on the receiver, with its SIZE answer (as above), and
    // whether the receiver's answers showed it (not a RETR tried on the chance).
    void addSlice(const QByteArray &name, const QString &sizeAnswer, bool answered);
    // The bytes part n brought.
    void received(int n, qint64 bytes);
    int slices() const { return lastSlice(); }
    // Whether a SIZE answer before the transfers gave a part a size that measures.
    bool sizeAnswered() const;
    // Whether a part that came has no SIZE answer before the transfers that measures it: the listing
    // after the transfers is read for it.
    bool sizeMissing() const;
    // The transfers ended at part n, which came shorter than its measure.
    void stoppedShort(int n) { m_stoppedAt = n; }
    // The receiver's answers after the transfers: SIZE for each part (the event file first, as above),
    // the parts it answered with "no such file", and whether the name after the last slice is there now.
    enum class NextAfter { None, There, Unknown };
    void takeSizesAfter(const QStringList &answers, const QList<int> &gone, NextAfter next);
    // The same from the folder's listing read after the transfers, `next` the name after the last,
    // for what SIZE after the transfers left open.
    void takeListingAfter(const QByteArray &listing, const QByteArray &next);

    // What part n has to reach by what is known now, -1 when nothing measures it.
    qint64 partMeasure(int n) const;
    // Whether the row or the listing gave the event file a size: only then may it replace the user's.
    bool eventMeasured() const;

    // A size the receiver gave (by SIZE or in the listing) that no recording can have: the part and
    // the number as it was written. False while there is none.
    bool outOfRange(int &part, QString &number) const;

    // A file or the whole recording that fell short: the part (0 the event file), or -1 for the whole
    // recording against the row's Bytes; what came and what it had to reach. `why` tells how: cut
    // short; shrunk since it was measured (`expected` the size then, `now` all it has now and all that
    // came); longer on the receiver now than what came (still being recorded); smaller on the receiver
    // now than what came; longer than the measure before it with no answer after the transfers to
    // check it by; missing on the receiver after it came (answers that contradict what arrived); or a
    // next slice on the receiver (the part that one's number).
    enum class Why { Cut, Shrank, Later, Smaller, Unconfirmed, Gone, NextSlice };
    struct Short
    {
        int part = -1;
        qint64 received = 0;
        qint64 expected = 0;
        qint64 now = -1;
        Why why = Why::Cut;
    };
    // Part n as it fell short of its measure.
    Short partShort(int n) const;

    // The row's judgement, from what the receiver answered before and after the transfers and what
    // arrived: a size no recording can have, the event file or the recording that fell short, and
    // what the row says beside a recording in place.
    struct Verdict
    {
        int outOfRangePart = -1;
        QString outOfRangeNumber;
        bool eventShort = false;
        Short event;
        bool recordingShort = false;
        Short recording;
        bool grew = false;
        bool unchecked = false;
    };
    Verdict judge() const;

private:
    // The event file, when it came other than its measure (or the receiver's size after).
    bool eventShort(Short &found) const;
    // The first slice that differs from the receiver's answer after the transfers, or without one
    // from its measure before; else a next slice on the receiver; else the whole recording short of
    // the row's Bytes; else, for the slices nothing measured, the first before the last that holds
    // less than the split size (the size most slices before the last have; where none is shorter than
    // that, the longest slice in whole packets).
    bool recordingShort(Short &found) const;
    // The receiver's answers after the transfers confirm every slice, and show that the recording grew
    // since it was first measured: a slice larger than a size read before its transfer (with the list,
    // for an earlier row, or by the row's own answers), or a slice past those the row was listed with.
    bool grew() const;
    // A slice, or whether a next one follows, that no answer after the transfers confirmed: a cut
    // there, made up for by a later slice, looks like a whole recording.
    bool unchecked() const;

    bool sliceMeasured(int n) const;
    // The receiver's size of slice n after the transfers, -1 where none came.
    qint64 after(int n) const { return m_after.value(n, -1); }
    // The sizes a listing gives the plain files beside the recording, by name; a name listed twice
    // is left out. A size no recording can have is noted.
    QHash<QByteArray, qint64> listedSizes(const QByteArray &listing);
    qint64 sizeAnswer(int part, const QString &answer);
    // The part's size on the receiver now, where it shrank to it since it was measured; else -1.
    qint64 shrunkTo(int n, qint64 got, qint64 measure) const;
    int lastSlice() const { return int(m_names.size()) - 1; }

    QList<QByteArray> m_names;
    qint64 m_rowBytes;
    QList<qint64> m_rowSlices;
    qint64 m_rowEvent;
    // The row's own folder listing's size of each plain file beside the recording, and an earlier
    // row's.
    QHash<QByteArray, qint64> m_listed;
    bool m_hasListing = false;
    QHash<QByteArray, qint64> m_earlier;
    bool m_hasEarlier = false;
    QList<qint64> m_sizeAnswers;
    // The receiver's sizes after the transfers, by part (-1: none), the parts it said it has not, and
    // whether a next slice is there.
    QList<qint64> m_after;
    QList<int> m_goneAfter;
    NextAfter m_nextAfter = NextAfter::Unknown;
    // The row's own count of slices, and whether a slice past it was shown by an answer.
    int m_rowLastSlice;
    bool m_answeredPast = false;
    // The first size no recording can have, and its part.
    int m_outOfRangePart = -1;
    QString m_outOfRangeNumber;
    // The bytes each part brought, by part number; -1 where it did not come; the part that came short
    // and ended the transfers.
    QList<qint64> m_received;
    int m_stoppedAt = -1;
};

} // namespace qhs::tarnwell
