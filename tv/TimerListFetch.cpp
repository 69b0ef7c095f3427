/*
 * Reads the receiver's /xml/timers page with one HTTP client and turns each parsed timer into a
 * list entry with its start and end cells. A shared atomic flag ties the steps together: the
 * client polls it while waiting, a set flag turns even a received answer into "no answer", and the
 * worker variant sets it through CallInWorker's second callback.
 */
#include "tv/TimerListFetch.h"

#include "core/helpers/WorkerCall.h"
#include "servers/http/clsPlumweb.h"
#include "tv/TimerTimes.h"

namespace qhs::tv {

TimerListRead ReadTimerListPage(const TimerListSource &source, const QTimeZone &zone,
                                const std::shared_ptr<std::atomic_bool> &cancelled)
{
    clsPlumweb web(source.settings);
    web.setIP(source.ip + QStringLiteral("/xml/timers"));
    web.setPort(source.port);
    web.setUsername(source.userName);
    web.setPassword(source.password);
    // The client asks this lambda while the request waits; the lambda holds its own copy of the
    // shared pointer.
    web.setCancelCheck([cancelled] { return cancelled->load(); });
    const QString answer = web.GetUrlText();
    TimerListRead read;
    // The flag is checked again after the answer arrives, so a cancelled read never goes on to
    // parse or return timers.
    read.answered = !answer.isEmpty() && !cancelled->load();
    if (!read.answered)
        return read;
    read.refused = answer.contains(QLatin1String("Error 401"));
    if (read.refused)
        return read;
    const QList<TimerRecord> records = ReadTimerList(answer, read.parsed);
    read.timers.reserve(records.size());
    for (const TimerRecord &record : records) {
        // Single timers show date and time, others only the time. The start cell passes a null
        // QString so no duration is added, while the end cell passes the duration so ListTimeText
        // adds it to the start.
        const bool single = record.type == QLatin1String("SINGLE");
        read.timers.append({record, TimerTimes::ListTimeText(record.start, QString(), single, zone),
                            TimerTimes::ListTimeText(record.start, record.duration, single, zone)});
    }
    return read;
}

TimerListRead ReadTimerListInWorker(const TimerListSource &source, const QTimeZone &zone,
                                    const std::shared_ptr<std::atomic_bool> &cancelled)
{
    return CallInWorker([&] { return ReadTimerListPage(source, zone, cancelled); },
                        [&] { cancelled->store(true); });
}

} // namespace qhs::tv
