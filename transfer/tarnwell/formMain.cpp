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

void formMain::askSizes()
{
    // SIZE is answered in binary mode only. All the questions go out at once, and their answers are
    // read with the first part's PORT: a receiver a few milliseconds away answers them in that wait.
    QStringList commands{QStringLiteral("TYPE I")};
    for (int n = 0; n <= aCount; ++n)
        commands.append(QStringLiteral("SIZE ") + remotePart(aSourceFileName, n));
    m_sizesAsked = FtpSendCommands(commands);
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
    return true;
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
        // data connection's PORT goes out with the questions, so its replies come in the same wait,
        // whether the first transfer or a fresh listing takes it; RETR goes out only after the answers.
        askSizes();
        m_sizesRead = true;
        FtpListenAhead();
        if (!EarlierRepliesHook())
            return true; // the session is gone: the transfers say so
        if (givenListingStands()) {
            m_measure->takeEarlierListing(aFolderListing);
            return true;
        }
    }
    QByteArray listing;
    if (FtpList(folder, listing, kListingWaitMs)) {
        m_measure->takeListing(listing);
        emit FolderListing(folder, listing);
        return true;
    }
    if (!ListingTimedOut())
        return true;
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

formMain::Next formMain::nextSlice(int n)
{
    // The slices that brought more than their measure are measured again now that they came, in
    // the same wait as the question for the next slice.
    QList<int> again;
    for (int k = PartMainFile; k < n; ++k)
        if (m_measure->toMeasureAgain(k))
            again.append(k);
    QStringList commands;
    for (const int k : std::as_const(again))
        commands.append(QStringLiteral("SIZE ") + remotePart(aSourceFileName, k));
    const QString remote = remotePart(aSourceFileName, n);
    commands.append(QStringLiteral("SIZE ") + remote);
    // Without the answers nobody can tell whether the recording came whole.
    const auto lost = [&] {
        m_reason = answeredOutOfStep() ? text(4400) : text(3112) + shownName(remote);
        return Next::Failed;
    };
    if (!FtpSendCommands(commands))
        return lost();
    QString reply;
    for (const int k : std::as_const(again)) {
        const qint16 code = FtpGetResultTo(ReplyTo::Size, reply);
        if (code == 0)
            return lost();
        m_measure->takeSizeAfter(k, code == 213 ? reply.trimmed() : QString());
    }
    const qint16 code = FtpGetResultTo(ReplyTo::Size, reply);
    if (code == 0)
        return lost();
    const QByteArray name = remoteName(remote);
    if (code == 213 && DownloadMeasure::SizeAnswer(reply.trimmed()).taken()) {
        m_measure->addSlice(name, reply.trimmed(), true);
        return Next::Found;
    }
    if (code == 550)
        return Next::None;
    // A receiver without SIZE: the row's own listing tells, else a RETR on the chance.
    if (!m_measure->hasListing())
        return Next::OnChance;
    if (!m_measure->listed(name))
        return Next::None;
    m_measure->addSlice(name, QString(), true);
    return Next::Found;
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
    const QString name =
        found.part < PartEventFile ? QString() : shownName(remotePart(aSourceFileName, found.part));
    // The receiver has more of it now than came: a recording still being recorded.
    if (found.later)
        return text(4401).arg(name, FormatByteSize(found.received), FormatByteSize(found.expected));
    // All the receiver has came: the file is smaller there now, nothing was cut off.
    if (found.now >= 0)
        return text(4281).arg(name, FormatByteSize(found.now), FormatByteSize(found.expected));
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
    const QString name = shownName(remote);
    if (lastPartShort())
        return shortReason(m_measure->partShort(m_partInHand));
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
    if (!eventReceived)
        return;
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
            emit ErrorMessage(text(3143) + QDir::toNativeSeparators(eventPart.target()));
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
    if (const QString number = DownloadMeasure::RowOutOfRange(aBytes, aPartBytes, aEventBytes);
        !number.isEmpty()) {
        // A size no recording can have measures nothing: the job is refused, and no total is shown.
        failed = true;
        gdblBytesTotal = 0;
        m_reason = text(4283).arg(number);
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
        if (!m_sizesRead)
            askSizes();
        // The row's count is where the slices begin: past it the receiver is asked for each next one.
        for (int n = 0; !failed && (n <= aCount || aCount >= PartMainFile); ++n) {
            if (gBoolFTPCancel)
                break;
            if (outOfRange()) {
                failed = true;
                break;
            }
            const Next next = n > aCount ? nextSlice(n) : Next::Found;
            if (next == Next::None)
                break;
            if (next == Next::Failed || outOfRange()) {
                failed = true;
                break;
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
                if (next == Next::OnChance)
                    m_measure->addSlice(remoteName(remote), QString(), false);
                continue;
            }
            if (gBoolFTPCancel)
                break;
            // Refused: the receiver has no such slice.
            if (next == Next::OnChance && !gboolFTPError && lastRetrCode() != 0 && !answeredOutOfStep())
                break;
            if (n == PartEventFile && !answeredOutOfStep()) {
                // A recording without an event file is normal; a broken one is told, the
                // recording goes on, and the job does not count as done.
                if (gboolFTPError || part.createErrno != 0 || part.writeErrno != 0) {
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
