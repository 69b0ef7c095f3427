// The download server against receivers drawn from seeds: every row either stores the recording
// exactly as the receiver holds it at the row's end and says it was received, or leaves the user's
// files byte for byte as they were, with nothing else, and says why.
//
// QHS_SEED=n runs that seed alone; QHS_SEEDS=n runs n seeds (the default a few hundred);
// QHS_ROWS_AT_ONCE=n how many rows run side by side.
#include "tests/transfer/TarnwellReceiverModel.h"

#include <QRegularExpression>

#include <cstdio>

namespace tarnwelltest {
namespace {

int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// One row of the run: the receiver, the user's folder and the server program that runs it.
struct Row
{
    explicit Row(quint64 seed) : scenario(drawScenario(seed)), receiver(scenario) {}

    Scenario scenario;
    DrawnReceiver receiver;
    QTemporaryDir folder;
    std::unique_ptr<ScriptedPeer> peer;
    ComponentPtr object;
    QList<Event> events;
    QElapsedTimer started;
    bool cancelled = false;
    bool ended = false;
    QByteArray oldCopy, oldEvent;

    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
};

QStringList texts(const QList<Event> &events, const char *name)
{
    QStringList found;
    for (const Event &e : events)
        if (e.name == QLatin1String(name))
            found.append(e.args.value(0).toString());
    return found;
}

// The user's file as it is now: its bytes, or "absent".
QByteArray now(const QString &path)
{
    return QFileInfo::exists(path) ? readAll(path) : QByteArray("absent");
}

// What a text of the language holds before its first argument.
QString lead(int number)
{
    return text(number).section(QStringLiteral("%1"), 0, 0);
}

// The rule for one ended row; empty where it holds.
QString judge(const Row &row)
{
    const Scenario &s = row.scenario;
    if (!row.ended)
        return QStringLiteral("the row never ended");
    QStringList left = QDir(row.folder.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("y.ts"));
    left.removeAll(QStringLiteral("y.eit"));
    if (!left.isEmpty())
        return QStringLiteral("left behind: ") + left.join(u' ');
    const QVariantList fertig = row.events.last().args;
    const bool received = !fertig[0].toBool() && !fertig[4].toBool();
    const QStringList errors = texts(row.events, "ErrorMessage");
    const QStringList notes = texts(row.events, "Note");
    const QByteArray copy = now(row.path("y.ts"));
    const QByteArray event = now(row.path("y.eit"));
    const QString said = errors.join(QStringLiteral(" | "));
    const QByteArray whole = s.recordingAtEnd();
    if (fertig[0].toBool()) {
        // Cancelled: the user's files stay; where the user had no recording, the start of what the
        // receiver sent is kept and named, its event file beside it only in a free place.
        if (copy != row.oldCopy &&
            (row.oldCopy != "absent" || !s.recordingSent().startsWith(copy) || copy.isEmpty() ||
             !errors.contains(text(3115) + QDir::toNativeSeparators(row.path("y.ts")))))
            return QStringLiteral("cancelled, and the recording is not the user's nor what arrived, named "
                                  "(%1 B): %2")
                .arg(copy.size())
                .arg(said);
        if (event != row.oldEvent &&
            (row.oldEvent != "absent" || copy == row.oldCopy || !s.files[0].bytes.startsWith(event)))
            return QStringLiteral("cancelled, and the event file is not the user's nor what arrived: ") +
                   said;
        return {};
    }
    // The recording in place and an event file that is not: the row says so and is no success.
    const bool eventAlone = !fertig[0].toBool() && !errors.isEmpty() && event == row.oldEvent &&
                            std::all_of(errors.cbegin(), errors.cend(),
                                        [](const QString &e) { return e.startsWith(text(3114)); });
    if (!received && !eventAlone) {
        if (copy != row.oldCopy)
            return QStringLiteral("not received, but the user's recording changed (%1 B): %2")
                .arg(copy.size())
                .arg(said);
        if (event != row.oldEvent)
            return QStringLiteral("not received, but the user's event file changed: ") + said;
        if (!fertig[0].toBool() && said.isEmpty())
            return QStringLiteral("not received, and the row says nothing");
        // A further slice is named only where the receiver has one.
        const QString further = lead(4701);
        for (const QString &e : errors) {
            if (!e.startsWith(further))
                continue;
            const QString name = e.mid(further.size()).section(QLatin1Char(','), 0, 0).trimmed();
            bool there = false;
            for (const RemoteFile &f : s.files)
                there = there || (!f.name.isEmpty() && f.name.endsWith("/" + name.toLatin1()));
            if (!there)
                return QStringLiteral("names a further slice the receiver does not have: ") + e;
        }
        // A part the receiver sent whole is not said to be cut short where its answers after the
        // transfers tell.
        for (const RemoteFile &f : s.files)
            if (s.confirmsAfter() && !s.nothingMeasuresAfter() && !f.name.isEmpty() && f.sent == f.after &&
                f.after < f.listed &&
                said.contains(text(3113) + QString::fromLatin1(f.name.mid(f.name.lastIndexOf('/') + 1)) +
                              " ("))
                return QStringLiteral("says cut short where the receiver sent all it has: ") + said;
        // The receiver that answered its QUIT, the listing it was asked for, is not said to have
        // been silent.
        if (said.contains(text(4700)) && s.quit != QuitAnswer::Never && s.quirk != ReplyQuirk::SessionLost &&
            s.quirk != ReplyQuirk::NeverEnds)
            return QStringLiteral("says the receiver did not answer where it did: ") + said;
        if (said.contains(text(4400)) && s.quirk == ReplyQuirk::None && s.quit != QuitAnswer::Twice &&
            s.greeting != Greeting::Two220Lines)
            return QStringLiteral("says out of step where every reply fitted: ") + said;
        return {};
    }
    const bool unchecked = notes.contains(text(4284));
    if (s.nothingMeasuresAfter() && !unchecked)
        return QStringLiteral("received where nothing could measure, without saying so");
    if (copy != whole && !(s.nothingMeasuresAfter() && unchecked))
        return QStringLiteral("received %1 B, the receiver holds %2 B").arg(copy.size()).arg(whole.size());
    const RemoteFile &eit = s.files[0];
    // An event file nothing measured takes only a free place.
    const bool eventUnmeasured =
        !s.fromList && row.oldEvent == "absent" &&
        (s.sizeRefusal.isEmpty() ? s.oddSize == 0 && s.oddSizeKind == 2 : s.oddSize != 0) &&
        s.shape != Listing::AsListed && s.shape != Listing::Halved;
    if (event != row.oldEvent && (eit.name.isEmpty() || event != eit.bytes.left(eit.after)) &&
        !(s.nothingMeasuresAfter() && unchecked) && !eventUnmeasured)
        return QStringLiteral("the event file is %1 B, the receiver holds %2 B")
            .arg(event.size())
            .arg(eit.after);
    return {};
}

class TarnwellReceiversTest : public TarnwellServerTest
{
protected:
    void start(Row &row)
    {
        const Scenario &s = row.scenario;
        row.oldCopy = s.userHasCopy ? pattern(700 + qsizetype(s.seed % 300), 'u') : QByteArray("absent");
        row.oldEvent = s.userHasEvent ? pattern(90, 'v') : QByteArray("absent");
        for (const auto &[name, bytes] : {std::pair{"y.ts", row.oldCopy}, std::pair{"y.eit", row.oldEvent}}) {
            if (bytes == "absent")
                continue;
            QFile file(row.path(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                FAIL() << "cannot write the user's copy";
        }
        DrawnReceiver *receiver = &row.receiver;
        row.peer = std::make_unique<ScriptedPeer>([receiver](ScriptedPeer &p) { receiver->session(p); }, 4);
        row.object = ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell"));
        Row *r = &row;
        QObject::connect(row.object.get(), &ComponentObject::event, row.object.get(),
                         [r](const QString &name, const QVariantList &args) {
                             r->events.append({name, args});
                             if (name == QLatin1String("Fertig"))
                                 r->ended = true;
                         });
        QObject::connect(row.object.get(), &ComponentObject::failed, row.object.get(),
                         [r] { r->ended = true; });
        row.object->call(QStringLiteral("Connect"), connectArgs(row.peer->port()));
        QVariantList args{QStringLiteral("/hdd/movie/x.ts"), row.path("y.ts"), s.rowBytes(), s.rowCount, 1};
        if (s.fromList) {
            QVariantList parts;
            for (int n = 1; n <= s.rowCount; ++n)
                parts.append(s.files[n].listed);
            args.append(QVariant(parts));
            args.append(s.files[0].name.isEmpty() ? qint64(-1) : s.files[0].listed);
        }
        row.object->call(QStringLiteral("DownLoadFile"), args);
        row.started.start();
    }
};

// A receiver drawn from a seed, one row against it in the server program; the rule on what is stored.
TEST_F(TarnwellReceiversTest, EveryRowStoresTheRecordingAsTheReceiverHoldsItOrLeavesTheUsersFiles)
{
    QList<quint64> seeds;
    if (const int one = envNumber("QHS_SEED", -1); one >= 0) {
        seeds.append(quint64(one));
    } else {
        for (int n = 1; n <= envNumber("QHS_SEEDS", 240); ++n)
            seeds.append(quint64(n));
    }
    const int atOnce = std::max(1, envNumber("QHS_ROWS_AT_ONCE", 8));
    // The longest a row may take: a late listing and a new login before the transfers, a late one after.
    constexpr qint64 kRowBoundMs = 25000;
    std::vector<std::unique_ptr<Row>> running;
    qsizetype nextSeed = 0;
    int failures = 0;
    // Cancelled rows that kept what had arrived: the meeting the cancel draws are weighted for.
    int keptOnCancel = 0;
    while (nextSeed < seeds.size() || !running.empty()) {
        while (nextSeed < seeds.size() && int(running.size()) < atOnce) {
            running.push_back(std::make_unique<Row>(seeds[nextSeed++]));
            start(*running.back());
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (auto it = running.begin(); it != running.end();) {
            Row &row = **it;
            // A reply that never ends is the user's to end, as any the user cancels at: the row's Cancel.
            if (!row.ended && !row.cancelled && (row.receiver.neverEnding || row.receiver.cancelNow)) {
                row.cancelled = true;
                row.object->call(QStringLiteral("CancelFTP"));
            }
            if (!row.ended && row.started.elapsed() < kRowBoundMs) {
                ++it;
                continue;
            }
            row.receiver.stop = true;
            row.object.reset();
            row.peer->finish();
            keptOnCancel += !row.events.isEmpty() && row.events.last().args.value(0).toBool() &&
                            texts(row.events, "ErrorMessage").join(u' ').contains(text(3115));
            if (const QString why = judge(row); !why.isEmpty()) {
                ++failures;
                ADD_FAILURE() << "QHS_SEED=" << row.scenario.seed
                              << " ctest -R TarnwellReceiversTest --output-on-failure\n  "
                              << why.toStdString() << "\n  " << row.scenario.describe().toStdString();
                // A seed run alone shows the whole conversation.
                if (seeds.size() == 1)
                    for (const Event &e : row.events)
                        std::printf("%s: %s\n", qPrintable(e.name), qPrintable(e.args.value(0).toString()));
            }
            it = running.erase(it);
        }
    }
    std::printf("%lld rows, %d broke the rule; %d cancelled rows kept what had arrived\n",
                static_cast<long long>(seeds.size()), failures, keptOnCancel);
}

} // namespace
} // namespace tarnwelltest
