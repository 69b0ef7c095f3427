#include "transfer/tarnwell/formMain.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/mdUTF8.h"
#include "platform/inet/FtpListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs::tarnwell {

formMain::formMain(TextLookup texts) : RawFtpEngine(std::move(texts))
{
    // A row of the queue waits for its login once, not for USER and PASS each.
    loginInOneWrite = true;
    Timer1.setInterval(0);
    Timer1.setSingleShot(true);
    Timer2.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &formMain::Timer1_Timer);
    connect(&Timer2, &QTimer::timeout, this, &formMain::Timer2_Timer);
    // The session's and the data connection's last words give a failed job its reason.
    connect(this, &RawFtpEngine::Message, this, [this](const QString &t) { m_lastMessage = t; });
    connect(this, &RawFtpEngine::ErrorMessage, this, [this](const QString &t) { m_lastError = t; });
}

formMain::~formMain() = default;

QString formMain::remotePart(const QString &source, int n)
{
    if (n == PartEventFile)
        return localEventFile(source);
    if (n == PartMainFile)
        return source;
    return source + QStringLiteral(".%1").arg(n - 1, 3, 10, QLatin1Char('0'));
}

QString formMain::localEventFile(const QString &destination)
{
    // Only a trailing ".ts", in any case, is replaced: any other name keeps its whole self
    // (".../sub/ab" must not become ".../sub.eit").
    if (destination.endsWith(QLatin1String(".ts"), Qt::CaseInsensitive))
        return destination.chopped(3) + QStringLiteral(".eit");
    return destination + QStringLiteral(".eit");
}

QString formMain::remoteFolder(const QString &source)
{
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : source.left(qMax<qsizetype>(slash, 1));
}

void formMain::Timer1_Timer()
{
    Timer1.stop();
    if (iAction == 1) {
        iAction = 0;
        DownLoadFile();
    }
}

void formMain::Timer2_Timer()
{
    emit DownloadStatus(gstrPercent, gstrBytes, rateText(), strTimeRemain, strTimeElapsed, iRow);
}

QString formMain::rateText() const
{
    return QLocale().toString(sngRate, 'f', 2) + QStringLiteral(" KB/s");
}

void formMain::LogMessageHook(const QString &piece)
{
    emit LogMessage(QString(piece).remove(QStringLiteral("\r\n")));
}

void formMain::StatusTimerHook(bool enabled)
{
    if (enabled)
        Timer2.start();
    else
        Timer2.stop();
}

namespace {

QString folderOf(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

// The file name of a receiver's path, as the receiver's listing names it.
QByteArray remoteName(const QString &remote)
{
    return qhs::ByteText::ToBytes(remote.mid(remote.lastIndexOf(u'/') + 1));
}

// The receiver's path is its bytes: the user reads the name they encode.
QString shownName(const QString &remote)
{
    return mdUTF8::DecodeUTF8(QFileInfo(remote).fileName());
}

} // namespace

QString formMain::fileFailure(int error, const QString &target) const
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return text(3103) + folderOf(target);
    case EFBIG:
        return text(3111) + folderOf(target);
    case ENAMETOOLONG:
        return text(3110) + QDir::toNativeSeparators(target);
    case EACCES:
    case EPERM:
        // In a folder this user may write, the file itself refuses: another user's file in a shared
        // folder (sticky, as /tmp) can be replaced by its owner only.
        if (QFileInfo(target).exists() &&
            ::access(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), W_OK) == 0)
            return text(3160) + QDir::toNativeSeparators(target);
        return text(3101) + folderOf(target);
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        return text(3101) + folderOf(target);
    default:
        return text(3117) + QDir::toNativeSeparators(target);
    }
}

bool formMain::OpenLocalFileHook(QFile &file)
{
    return m_opening && &file == m_opening && m_opening->create();
}

QStringList formMain::sizeQuestions() const
{
    // SIZE is answered in binary mode only. All the questions go out at once, and their answers are
    // read with the first part's PORT: a receiver a few milliseconds away answers them in that wait.
    // The name after the row's last slice is asked with them: a recording still being recorded has it.
    QStringList commands{QStringLiteral("TYPE I")};
    const int asked = aCount >= PartMainFile ? std::min(aCount + 1, kLastPart) : aCount;
    for (int n = 0; n <= asked; ++n)
        commands.append(QStringLiteral("SIZE ") + remotePart(aSourceFileName, n));
    return commands;
}

void formMain::askSizes()
{
    m_sizesAsked = FtpSendCommands(sizeQuestions());
}

QStringList formMain::LoginBatchHook()
{
    // The questions and the first data connection's PORT go out with the login, so that their
    // answers come in its wait; a name that can't be sent is left to the questions' own write,
    // which says so.
    if (!std::exchange(m_askWithLogin, false))
        return {};
    const QStringList questions = sizeQuestions();
    if (!std::all_of(questions.cbegin(), questions.cend(), &IsSafeCommand))
        return {};
    const QStringList port = FtpPortAhead();
    if (port.isEmpty())
        return {};
    m_sizesAsked = true;
    return questions + port;
}

bool formMain::EarlierRepliesHook()
{
    if (!m_sizesAsked)
        return true;
    m_sizesAsked = false;
    QStringList answers;
    const auto take = qScopeGuard([&] {
        m_sizeAnswers.clear();
        for (const QString &answer : answers) {
            const DecimalCount size = DownloadMeasure::SizeAnswer(answer);
            m_sizeAnswers.append(size.taken() ? size.value : -1);
        }
        m_measure->takeSizeAnswers(answers);
        m_partSize = m_measure->partMeasure(m_partInHand);
    });
    QString reply;
    if (FtpGetResultTo(ReplyTo::Type, reply) == 0)
        return false;
    for (int n = 0; n <= aCount; ++n) {
        const qint16 code = FtpGetResultTo(ReplyTo::Size, reply);
        if (code == 0)
            return false;
        answers.append(code == 213 ? reply.trimmed() : QString());
    }
    if (aCount >= PartMainFile && aCount + 1 <= kLastPart) {
        const qint16 code = FtpGetResultTo(ReplyTo::Size, reply);
        if (code == 0)
            return false;
        // Judged once the row's own listing, where it reads one, is in.
        m_nextCode = code;
        m_nextAnswer = reply;
        m_nextLine = lastReplyLine();
    }
    // Read with the first transfer's PORT: the row's listing, where it reads one, is in.
    if (!m_sizesRead)
        judgeFirstNext();
    return true;
}

void formMain::judgeFirstNext()
{
    if (m_nextCode < 0)
        return;
    // judgeNext sets m_nextAnswer itself: the answer goes in as a copy.
    const QString answer = m_nextAnswer;
    judgeNext(aCount + 1, std::exchange(m_nextCode, -1), answer, m_nextLine);
}

qint64 formMain::PartSizeHook(qint64)
{
    return m_partSize;
}

bool formMain::readListing()
{
    // Read before the transfers, where the row lacks it. A listing not answered in time ends its
    // session, so its late bytes and replies never meet a transfer: the job goes on on a new login.
    const QString folder = remoteFolder(aSourceFileName);
    if (aFolderListingGiven) {
        // A running recording grows every second, so no age makes an earlier row's listing current:
        // this row's SIZE answers are read first to tell whether it may still measure. The first
        // data connection's PORT goes out with the questions (with the login, where they went out
        // with it), so its replies come in the same wait, whether the first transfer or a fresh
        // listing takes it; RETR goes out only after the answers.
        if (!m_sizesAsked) {
            askSizes();
            FtpListenAhead();
        }
        m_sizesRead = true;
        if (!EarlierRepliesHook())
            return true; // the session is gone: the transfers say so
        // It fills in what the row's own answers leave open, a fresh listing read or not.
        m_measure->takeEarlierListing(aFolderListing);
        if (givenListingStands())
            return true;
    }
    QByteArray listing;
    if (FtpList(folder, listing, kListingWaitMs)) {
        m_measure->takeListing(listing);
        emit FolderListing(folder, listing);
        return true;
    }
    if (!ListingTimedOut())
        return true;
    m_listingLate = true;
    // That the download goes on without the listing is said once it can.
    if (!relogin())
        return false;
    emit Message(text(3144));
    return true;
}

bool formMain::givenListingStands() const
{
    // A part the listing sizes but SIZE did not is measured by the old size alone; a receiver that
    // answers no SIZE at all leaves every part to it.
    QSet<QByteArray> listed;
    for (const qhs::inet::FtpEntry &entry : qhs::inet::ParseFtpListing(aFolderListing))
        if (!entry.isDirectory && !entry.isLink && entry.size > 0)
            listed.insert(entry.name);
    bool answered = false;
    for (int n = 0; n <= aCount; ++n) {
        if (m_sizeAnswers.value(n, -1) > 0) {
            answered = true;
            continue;
        }
        const QString remote = remotePart(aSourceFileName, n);
        if (listed.contains(remoteName(remote)))
            return false;
    }
    return answered;
}

void formMain::judgeNext(int n, qint16 code, const QString &reply, const QString &line)
{
    m_nextPart = n;
    m_nextAnswer.clear();
    m_nextBySize = false;
    if (n > kLastPart) {
        m_next = Next::None;
        return;
    }
    const QString name = shownName(remotePart(aSourceFileName, n));
    if (code == 0) {
        m_next = Next::Failed;
        m_nextReason =
            answeredOutOfStep() ? text(4400) : text(4704).arg(shownName(remotePart(aSourceFileName, n - 1)));
        return;
    }
    const DecimalCount size = DownloadMeasure::SizeAnswer(reply.trimmed());
    if (code == 213 && (size.taken() || size.outOfRange())) {
        // An empty name is where a recording's slices end; a size out of range refuses the row.
        m_nextBySize = true;
        m_next = size.taken() && size.value == 0 ? Next::None : Next::Found;
        m_nextAnswer = reply.trimmed();
        return;
    }
    if (code == 550) {
        m_nextBySize = true;
        m_next = Next::None;
        return;
    }
    // Busy or a local error: nobody can tell whether it is there.
    if (code >= 400 && code <= 499) {
        m_next = Next::Failed;
        m_nextReason = text(4703).arg(QStringLiteral("SIZE ") + name, line);
        return;
    }
    nextWithoutSize(n);
}

void formMain::nextWithoutSize(int n)
{
    // A receiver without SIZE: the row's own listing tells, else a RETR on the chance.
    m_nextPart = n;
    m_nextAnswer.clear();
    m_nextBySize = false;
    if (n > kLastPart)
        m_next = Next::None;
    else if (!m_measure->hasListing())
        m_next = Next::OnChance;
    else
        m_next = m_measure->listed(remoteName(remotePart(aSourceFileName, n))) ? Next::Found : Next::None;
}

void formMain::DataEndedHook()
{
    const int n = m_partInHand;
    bool another = n < aCount;
    QStringList ahead;
    if (n >= aCount && m_nextPart == n + 1) {
        another = m_next == Next::Found || m_next == Next::OnChance;
        // The question for the slice after it goes with the PORT: its answer comes in this wait.
        if (m_next == Next::Found && m_nextBySize && n + 2 <= kLastPart) {
            ahead.append(QStringLiteral("SIZE ") + remotePart(aSourceFileName, n + 2));
            m_nextAsked = true;
        }
    }
    if (another && !FtpListenAhead(ahead))
        m_nextAsked = false;
}

bool formMain::askAfter()
{
    const int last = m_measure->slices();
    if (aCount < PartMainFile) {
        if (FtpQuit())
            return true;
        m_reason = text(answeredOutOfStep() ? 4400 : 4700);
        return false;
    }
    const QByteArray nextName = remoteName(remotePart(aSourceFileName, last + 1));
    // A receiver that refused SIZE before the transfers is asked by its listing, where the row reads one
    // and it came in time then.
    if (!m_measure->rowListed() && !m_measure->sizeAnswered() && !m_listingLate) {
        QByteArray listing;
        if (FtpList(remoteFolder(aSourceFileName), listing, kListingWaitMs))
            m_measure->takeListingAfter(listing, last + 1 <= kLastPart ? nextName : QByteArray());
        if (!ListingTimedOut() && FtpQuit())
            return true;
        m_reason = text(answeredOutOfStep() ? 4400 : 4700);
        return false;
    }
    QStringList commands;
    for (int n = PartMainFile; n <= last + 1 && n <= kLastPart; ++n)
        commands.append(QStringLiteral("SIZE ") + remotePart(aSourceFileName, n));
    commands.append(QStringLiteral("QUIT"));
    QStringList answers;
    using NextAfter = DownloadMeasure::NextAfter;
    NextAfter next = NextAfter::None;
    const auto lost = [&] {
        m_reason = text(answeredOutOfStep() ? 4400 : 4700);
        return false;
    };
    if (!FtpSendCommands(commands))
        return lost();
    QString reply;
    for (int n = PartMainFile; n <= last + 1 && n <= kLastPart; ++n) {
        const qint16 code = FtpGetResultTo(ReplyTo::Size, reply);
        if (code == 0)
            return lost();
        const QString answer = code == 213 ? reply.trimmed() : QString();
        if (n <= last) {
            answers.append(answer);
            continue;
        }
        const DecimalCount size = DownloadMeasure::SizeAnswer(answer);
        next = size.taken()  ? (size.value > 0 ? NextAfter::There : NextAfter::None)
               : code == 550 ? NextAfter::None
                             : NextAfter::Unknown;
    }
    if (!FtpQuit(true))
        return lost();
    m_measure->takeSizesAfter(answers, next);
    return true;
}

bool formMain::relogin()
{
    // A receiver that serves one session at a time may still hold the late one and greet nobody:
    // the new login is not given the control connection's whole time, and gets a second try.
    const int whole = controlTimeoutMs;
    controlTimeoutMs = qMin(reloginTimeoutMs, whole);
    const bool in = SockConnect() || SockConnect();
    controlTimeoutMs = whole;
    sockCmd.setTimeout(whole);
    return in;
}

bool formMain::receivePart(PartFile &part, const QString &remote, int n)
{
    m_partInHand = n;
    m_partSize = m_measure->partMeasure(n);
    m_opening = &part;
    const bool received = FTPGetFile(part.target(), remote, part, aBytes, n, m_partSize);
    m_opening = nullptr;
    m_measure->received(n, lastPartBytes());
    return received;
}

QString formMain::shortReason(const QString &name, qint64 received, qint64 expected) const
{
    const QString numbers = FormatByteSize(received) + text(472) + FormatByteSize(expected);
    // The whole recording short of the row's total names no part: none of them may be short.
    if (name.isEmpty())
        return text(4070).arg(numbers);
    return text(3113) + name + QStringLiteral(" (") + numbers + QLatin1Char(')');
}

QString formMain::shortReason(const DownloadMeasure::Short &found) const
{
    using Why = DownloadMeasure::Why;
    const QString name =
        found.part < PartEventFile ? QString() : shownName(remotePart(aSourceFileName, found.part));
    switch (found.why) {
    case Why::Later: // the receiver has more of it now than came: a recording still being recorded
        return text(4401).arg(name, FormatByteSize(found.received), FormatByteSize(found.expected));
    case Why::NextSlice:
        return text(4701).arg(name);
    case Why::Smaller:
        return text(4702).arg(name, FormatByteSize(found.expected), FormatByteSize(found.received));
    case Why::Unconfirmed:
        return text(4706).arg(name, FormatByteSize(found.received), FormatByteSize(found.expected));
    case Why::Shrank: // all the receiver has came: the file is smaller there now, nothing was cut off
        return text(4281).arg(name, FormatByteSize(found.now), FormatByteSize(found.expected));
    case Why::Cut:
        break;
    }
    return shortReason(name, found.received, found.expected);
}

bool formMain::outOfRange()
{
    int part = 0;
    QString number;
    if (!m_measure->outOfRange(part, number))
        return false;
    m_reason = text(4282).arg(shownName(remotePart(aSourceFileName, part)), number);
    return true;
}

QString formMain::partFailure(const PartFile &part, const QString &remote) const
{
    if (part.createErrno != 0)
        return fileFailure(part.createErrno, part.target());
    if (part.writeErrno != 0)
        return fileFailure(part.writeErrno, part.target());
    // Every reply after it would have been read as another command's.
    if (answeredOutOfStep())
        return text(4400);
    // The receiver serves the session no further: it is busy, whatever became of the part.
    if (turnedAway())
        return text(4421);
    const QString name = shownName(remote);
    if (lastPartShort())
        return shortReason(m_measure->partShort(m_partInHand));
    // Busy or a local error: the part may well be there.
    if (lastRetrCode() >= 400 && lastRetrCode() <= 499)
        return text(4703).arg(name, lastReplyLine());
    // The receiver kept the data connection silent for its whole time-out.
    if (dataTimedOut())
        return m_lastError + QLatin1Char(' ') + name;
    // No answer to RETR at all: the session is gone, the part may well be there.
    if (lastRetrCode() == 0 && !gboolFTPError)
        return text(3112) + name;
    if (!gboolFTPError) // the receiver does not have this part
        return text(3102) + name;
    if (!sockCmd.isConnected())
        return text(3112) + name;
    return (m_lastError.isEmpty() ? text(2305) : m_lastError) + QLatin1Char(' ') + name;
}

bool formMain::judgeReceived(bool &eventReceived, bool &eventBroken)
{
    DownloadMeasure::Short found;
    if (eventReceived && m_measure->eventShort(found)) {
        eventReceived = false;
        eventBroken = true;
        emit ErrorMessage(text(3114) + shortReason(found));
    }
    if (aCount >= PartMainFile && m_measure->recordingShort(found)) {
        m_reason = shortReason(found);
        return true;
    }
    return false;
}

QString formMain::discard(std::initializer_list<PartFile *> parts)
{
    QStringList removed;
    for (PartFile *part : parts) {
        const QString name = QDir::toNativeSeparators(part->path());
        if (part->discard())
            removed.append(name);
    }
    return removed.isEmpty() ? QString() : text(3104) + removed.join(QStringLiteral(", "));
}

void formMain::Abandon()
{
    m_abandoned = true;
    gBoolFTPCancel = true;
    for (PartFile *part : std::as_const(m_parts))
        part->discard();
}

void formMain::finishCancelled(PartFile &eventPart, PartFile &recording, bool eventReceived)
{
    // What arrived becomes the recording where the user had none; a file of the user's stays.
    const bool arrived = recording.created() && QFileInfo(recording.path()).size() > 0;
    if (arrived && recording.commit(false) == 0) {
        if (!eventReceived || eventPart.commit(false) != 0)
            eventPart.discard();
        emit ErrorMessage(text(3115) + QDir::toNativeSeparators(aDestinationFileName));
        return;
    }
    discard({&eventPart, &recording});
    if (arrived)
        emit ErrorMessage(text(3116));
}

void formMain::finishReceived(PartFile &eventPart, PartFile &recording, bool eventReceived,
                              bool eventMeasured, bool &failed, bool &eventBroken)
{
    // The recording first, its event file only after it: never a new event file beside an old
    // recording.
    if (aCount >= PartMainFile) {
        if (const int error = recording.commit(true)) {
            failed = true;
            m_reason = fileFailure(error, aDestinationFileName);
            return;
        }
    }
    if (!eventReceived) {
        // A row of the event file alone that brought none stored nothing.
        if (aCount < PartMainFile) {
            failed = true;
            m_reason = text(3102) + shownName(remotePart(aSourceFileName, PartEventFile));
        }
        return;
    }
    struct stat there
    {
    };
    const bool taken = ::lstat(QFile::encodeName(eventPart.target()).constData(), &there) == 0;
    int error = taken && !S_ISREG(there.st_mode) ? EISDIR : 0;
    if (error == 0) {
        // An event file that nothing measured may be cut short: it takes only a free place.
        error = eventPart.commit(eventMeasured);
        if (error == EEXIST && !eventMeasured) {
            eventPart.discard();
            const QString kept = text(3143) + QDir::toNativeSeparators(eventPart.target());
            // A row of the event file alone stored nothing.
            if (aCount < PartMainFile) {
                failed = true;
                m_reason = kept;
            } else {
                emit ErrorMessage(kept);
            }
            return;
        }
    }
    if (error != 0) {
        eventPart.discard();
        eventBroken = true;
        emit ErrorMessage(text(3114) + fileFailure(error, eventPart.target()));
    }
}

void formMain::DownLoadFile()
{
    m_running = true;
    gdblBytesTotal = aBytes;
    m_reason.clear();
    m_sizesRead = false;
    m_sizesAsked = false;
    m_nextCode = -1;
    m_nextPart = 0;
    m_nextAsked = false;
    m_listingLate = false;
    m_sizeAnswers.clear();
    QList<QByteArray> names;
    for (int n = 0; n <= aCount; ++n) {
        const QString remote = remotePart(aSourceFileName, n);
        names.append(remoteName(remote));
    }
    m_measure = std::make_unique<DownloadMeasure>(names, aBytes, aPartBytes, aEventBytes);
    PartFile eventPart(localEventFile(aDestinationFileName));
    PartFile recording(aDestinationFileName);
    m_parts = {&eventPart, &recording};
    bool eventReceived = false;
    bool eventBroken = false;
    bool failed = false;
    // A row that reads a listing of its own reads it before its questions.
    m_askWithLogin = m_measure->rowListed() || aFolderListingGiven;
    if (const QString number = DownloadMeasure::RowOutOfRange(aBytes, aPartBytes, aEventBytes);
        !number.isEmpty()) {
        // A size no recording can have measures nothing: the job is refused, and no total is shown.
        failed = true;
        gdblBytesTotal = 0;
        m_reason = text(4283).arg(number);
    } else if (aCount < 0) {
        failed = true;
        gdblBytesTotal = 0;
        m_reason = text(4705).arg(aCount);
    } else if (NameTooLong(aDestinationFileName)) {
        failed = true;
        m_reason = fileFailure(ENAMETOOLONG, aDestinationFileName);
    } else if (!SockConnect()) {
        failed = true;
        m_reason = m_lastMessage; // no answer, or the login refused
    } else if (!m_measure->rowListed() && !readListing()) {
        failed = true;
        // The late listing first: it is why a new login was needed at all.
        m_reason = text(4260) + m_lastMessage;
    } else if (answeredOutOfStep()) {
        failed = true;
        m_reason = text(4400);
    } else {
        if (!m_sizesRead && !m_sizesAsked)
            askSizes();
        // The row's count is where the slices begin: past it the receiver is asked for each next one.
        judgeFirstNext();
        for (int n = 0; !failed && (n <= aCount || aCount >= PartMainFile); ++n) {
            if (gBoolFTPCancel)
                break;
            if (outOfRange()) {
                failed = true;
                break;
            }
            Next next = Next::Found;
            if (n > aCount) {
                judgeFirstNext();
                if (m_nextPart != n)
                    nextWithoutSize(n);
                next = m_next;
                if (next == Next::None)
                    break;
                if (next == Next::Failed) {
                    failed = true;
                    m_reason = m_nextReason;
                    break;
                }
                if (next == Next::Found)
                    m_measure->addSlice(remoteName(remotePart(aSourceFileName, n)), m_nextAnswer, true);
                // The question for the slice after it came back with the last transfer's end.
                if (std::exchange(m_nextAsked, false)) {
                    QString reply;
                    const qint16 code = FtpGetResultTo(ReplyTo::Size, reply);
                    judgeNext(n + 1, code, reply, lastReplyLine());
                    if (code == 0) { // the session is gone with the question
                        failed = true;
                        m_reason = m_nextReason;
                        break;
                    }
                }
                if (outOfRange()) {
                    failed = true;
                    break;
                }
            }
            const QString remote = remotePart(aSourceFileName, n);
            PartFile &part = n == PartEventFile ? eventPart : recording;
            // A recording's name of 254 or 255 bytes leaves no room for its event file's name.
            if (n == PartEventFile && NameTooLong(eventPart.target())) {
                emit ErrorMessage(text(3114) + fileFailure(ENAMETOOLONG, eventPart.target()));
                continue;
            }
            if (receivePart(part, remote, n)) {
                eventReceived = eventReceived || n == PartEventFile;
                if (next == Next::OnChance) {
                    // An empty transfer of a name on the chance is where the slices end.
                    if (lastPartBytes() == 0)
                        break;
                    m_measure->addSlice(remoteName(remote), QString(), false);
                    nextWithoutSize(n + 1);
                }
                continue;
            }
            if (gBoolFTPCancel)
                break;
            // Refused as missing: the receiver has no such slice.
            if (next == Next::OnChance && !gboolFTPError && lastRetrCode() == 550 && !answeredOutOfStep())
                break;
            const bool transient = lastRetrCode() >= 400 && lastRetrCode() <= 499;
            if (n == PartEventFile && !answeredOutOfStep()) {
                // A recording without an event file is normal; a broken or refused one is told, the
                // recording goes on, and the job does not count as done.
                if (gboolFTPError || transient || part.createErrno != 0 || part.writeErrno != 0) {
                    eventBroken = true;
                    emit ErrorMessage(text(3114) + partFailure(part, remote));
                }
                eventPart.discard();
                continue;
            }
            // Any part missing or broken ends the job: a recording with a hole is no recording.
            failed = true;
            m_reason = partFailure(part, remote);
        }
        // The row is judged by the receiver's answers after its last transfer.
        if (!failed && !gBoolFTPCancel && !askAfter())
            failed = true;
        const bool eventCame = eventReceived;
        if (!failed && !gBoolFTPCancel && (outOfRange() || judgeReceived(eventReceived, eventBroken)))
            failed = true;
        if (eventCame && !eventReceived)
            eventPart.discard();
        eventPart.close();
        recording.close();
    }
    Timer2.stop();
    const bool eventMeasured = m_measure->eventMeasured();
    QStringList notes;
    if (aCount >= PartMainFile && m_measure->grew())
        notes.append(text(3130));
    if (aCount >= PartMainFile && m_measure->unchecked())
        notes.append(text(4284));
    m_measure.reset();

    if (m_abandoned) {
        discard({&eventPart, &recording});
    } else if (gBoolFTPCancel) {
        finishCancelled(eventPart, recording, eventReceived);
    } else {
        if (!failed)
            finishReceived(eventPart, recording, eventReceived, eventMeasured, failed, eventBroken);
        // What the row says beside its state, once the recording is in place.
        if (!failed) {
            for (const QString &note : std::as_const(notes))
                emit Note(note);
        }
        if (failed) {
            const QString removed = discard({&eventPart, &recording});
            emit ErrorMessage(removed.isEmpty() ? m_reason : m_reason + QLatin1Char(' ') + removed);
        } else if (eventBroken) {
            // The recording is in place, its event file is not: told already, and no success.
            failed = true;
        } else {
            // Said once the whole recording is in place, not after each of its parts.
            emit Message(text(2303));
        }
    }
    m_parts.clear();
    m_running = false;
    emit Fertig(gBoolFTPCancel,
                text(471) + FormatByteSize(gdblBytesDone) + text(472) + FormatByteSize(gdblBytesTotal),
                rateText(), strTimeElapsed, failed, iRow);
}

} // namespace qhs::tarnwell
