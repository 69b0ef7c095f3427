// The timer commands as they go to the receiver.
#include "tv/TimerRequests.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace R = qhs::tv::TimerRequests;

namespace {

// A query value as the receiver reads it: %-decoded, "+" a blank; `times` decodings.
QString decoded(const QString &value, int times)
{
    // Each pass turns '+' into a blank before %-decoding, so a "%2B" that the first pass turns
    // into '+' is read as a blank by the second, as a receiver that decodes twice would.
    QByteArray bytes = value.toLatin1();
    for (int i = 0; i < times; ++i)
        bytes = QByteArray::fromPercentEncoding(bytes.replace('+', ' '));
    // Only after all passes are the bytes read as UTF-8, so multi-byte characters survive any
    // number of passes.
    return QString::fromUtf8(bytes);
}

// Returns the still-encoded value of the first parameter named `name`; section('=', 1) keeps
// everything after the first '=', so a value ends only at '&'.
QString param(const QString &request, const QString &name)
{
    // Without a '?' indexOf gives -1 and mid(0) takes the whole string as the query.
    const QString query = request.mid(request.indexOf('?') + 1);
    for (const QString &pair : query.split('&')) {
        if (pair.section('=', 0, 0) == name)
            return pair.section('=', 1);
    }
    // A marker that no expected value equals, so a missing parameter fails the comparison instead
    // of matching an empty value.
    return QStringLiteral("<missing>");
}

// A one-time DVR timer that every case copies and changes in one field.
R::AddTimer addTimer()
{
    R::AddTimer t;
    t.channelRef = "1:0:1:6dca:44d:1:c00000:0:0:0:";
    t.channelName = "Das Erste";
    t.start = 1200000000;
    t.duration = 5400;
    t.description = "Tagesschau";
    t.action = "DVR";
    return t;
}

} // namespace

TEST(TimerRequestsTest, AddTimerParts)
{
    // A one-time timer is type=regular, the blank in the channel name is sent as "%20", the action
    // is lower-cased and after_event stays empty at the default index.
    const QString request = R::AddTimerEvent(addTimer());
    EXPECT_EQ(request, "/addTimerEvent?type=regular&ref=1:0:1:6dca:44d:1:c00000:0:0:0:"
                       "&channel=Das%20Erste&start=1200000000&duration=5400&descr=Tagesschau&action=dvr"
                       "&after_event=");
    R::AddTimer recurring = addTimer();
    recurring.recurring = true;
    recurring.afterEventIndex = 1;
    recurring.days = {true, false, false, false, true, false, false};
    // afterEventIndex 1 is sent as 134217728, 2 as 67108864 and 0 as an empty value; days[0] is
    // Monday and days[4] Friday, appended after timer=repeating at the end.
    EXPECT_TRUE(R::AddTimerEvent(recurring).endsWith("&after_event=134217728&timer=repeating&mo=on&fr=on"));
    recurring.afterEventIndex = 0;
    EXPECT_TRUE(R::AddTimerEvent(recurring).contains("&after_event=&timer=repeating"));
    recurring.afterEventIndex = 2;
    EXPECT_TRUE(R::AddTimerEvent(recurring).contains("&after_event=67108864&"));
    R::AddTimer empty = addTimer();
    empty.description.clear();
    // An empty description is replaced by a fixed text, checked after the two decodings the
    // receiver applies to descr.
    EXPECT_EQ(decoded(param(R::AddTimerEvent(empty), "descr"), 2), "No description available");
    R::AddTimer zap = addTimer();
    zap.action = "NGRAB";
    EXPECT_EQ(param(R::AddTimerEvent(zap), "action"), "ngrab");
}

TEST(TimerRequestsTest, ValuesArriveAsTyped)
{
    // The typed text holds every character with a meaning in a query or URL (quote, '&', '+', '%',
    // '#', '=', '?') plus a non-ASCII letter.
    const QString typed = QString::fromUtf8("Tom's A & B + 100% #1 K\xC3\xA4se = ?");
    R::AddTimer t = addTimer();
    t.description = typed;
    t.channelName = QString::fromUtf8("S\xC3\xBC"
                                      "d & West #2");
    t.channelRef = "1:0:1:a b&c:";
    const QString request = R::AddTimerEvent(t);
    // Nothing in a value can start another parameter, cut the request or leave the URL's characters.
    EXPECT_FALSE(request.contains('#'));
    EXPECT_FALSE(request.contains(' '));
    EXPECT_FALSE(request.contains('+'));
    EXPECT_EQ(request.count('?'), 1);
    // Every character must be ASCII, so the ä in the description and the ü in the channel name
    // must leave as %-encoded UTF-8 bytes.
    for (QChar ch : request)
        EXPECT_LT(ch.unicode(), 128);
    // The receiver decodes the description twice, reference and channel once (as UTF-8 bytes).
    EXPECT_EQ(decoded(param(request, "descr"), 2), typed);
    EXPECT_EQ(decoded(param(request, "channel"), 1), t.channelName);
    EXPECT_EQ(decoded(param(request, "ref"), 1), t.channelRef);
}

// A NUL is dropped from each value: it appears neither raw, nor encoded once ("%00") nor twice
// ("%2500"), and the description reads "abc".
TEST(TimerRequestsTest, NoNulReachesTheWire)
{
    R::AddTimer t = addTimer();
    t.description = QString("ab") + QChar(0) + "c";
    t.channelName = QString("X") + QChar(0);
    const QString request = R::AddTimerEvent(t);
    EXPECT_FALSE(request.contains(QChar(0)));
    EXPECT_FALSE(request.contains("%00"));
    EXPECT_FALSE(request.contains("%2500"));
    EXPECT_EQ(decoded(param(request, "descr"), 2), "abc");
}

// Day and month are padded to two digits, hour and minute are not; the parameters keep a fixed
// order, and an empty description is sent as an empty descr.
TEST(TimerRequestsTest, ChangeTimerOrderAndPadding)
{
    R::ChangeTimer t;
    t.channelRef = "1:0:1:6dca:44d:1:c00000:0:0:0:";
    t.sday = 5, t.smonth = 3, t.syear = 2026, t.shour = 7, t.smin = 5;
    t.eday = 5, t.emonth = 3, t.eyear = 2026, t.ehour = 8, t.emin = 30;
    t.description = "";
    t.action = "DVR";
    t.oldType = "44";
    t.oldStart = "1772690700";
    EXPECT_EQ(R::ChangeTimerEvent(t),
              "/changeTimerEvent?type=regular&ref=1:0:1:6dca:44d:1:c00000:0:0:0:"
              "&sday=05&smonth=03&syear=2026&shour=7&smin=5&eday=05&emonth=03&eyear=2026&ehour=8&emin=30"
              "&descr=&after_event=&action=dvr&old_type=44&old_stime=1772690700");
    t.recurring = true;
    t.days = {true, false, true, false, false, false, false};
    t.afterEventIndex = 2;
    t.description = "A & B";
    const QString request = R::ChangeTimerEvent(t);
    // In a changed recurring timer the day flags follow type=repeating straight away, before ref,
    // unlike AddTimerEvent, which puts them last; days[2] is Wednesday.
    EXPECT_TRUE(request.startsWith("/changeTimerEvent?type=repeating&mo=on&we=on&ref="))
        << request.toStdString();
    EXPECT_TRUE(request.contains("&after_event=67108864&action=dvr&old_type=44&old_stime=1772690700"));
    EXPECT_EQ(decoded(param(request, "descr"), 2), "A & B");
}

TEST(TimerRequestsTest, DeleteTimer)
{
    // Compared after one decoding, so the reference may be %-encoded in the raw request; force
    // comes last, "no" for false and "yes" for true.
    const QString request = R::DeleteTimerEvent("1:0:1:6dca:44d:1:0:0:0:0:", "900", "1", false);
    EXPECT_EQ(decoded(request, 1),
              "/deleteTimerEvent?ref=1:0:1:6dca:44d:1:0:0:0:0:&start=900&type=1&force=no");
    EXPECT_TRUE(R::DeleteTimerEvent("r", "900", "1", true).endsWith("&force=yes"));
}
