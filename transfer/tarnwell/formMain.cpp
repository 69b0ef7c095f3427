#include "transfer/tarnwell/formMain.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/mdUTF8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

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

bool formMain::servesAgain(const QString &ip, const QString &login, const QString &password,
                           const QString &port) const
{
    return !m_running && sessionKept() && ip == aIP && login == aLogin && password == aPassword &&
           port.trimmed().toUShort() == aPort.trimmed().toUShort();
}

bool formMain::OpenSession()
{
    if (sessionKept()) {
        const bool askWithLogin = m_askWithLogin;
        if (ResumeSession())
            return true;
        if (gBoolFTPCancel) {
            emit Message(text(2304));
            return false;
        }
        // The questions go out again with the new login.
        m_askWithLogin = askWithLogin;
        m_sizesAsked = false;
    }
    return SockConnect();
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

} // namespace

QByteArray formMain::remoteName(const QString &remote)
{
    return qhs::ByteText::ToBytes(remote.mid(remote.lastIndexOf(u'/') + 1));
}

QString formMain::shownName(const QString &remote)
{
    // The receiver's path is its bytes: the user reads the name they encode.
    return mdUTF8::DecodeUTF8(QFileInfo(remote).fileName());
}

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

// One row, as it speaks to the receiver: each step's writes, and the replies each waits for.
//  1. The login batch: the greeting is waited for; USER goes out, PASS once USER's reply asked for it,
//     and behind PASS the questions before the transfers (TYPE I, the SIZE of the event file, of every
//     slice and of the name after the last) and the first transfer's PORT and TYPE I: the login's
//     replies are waited for, the questions' are read in the first transfer's wait. A row without the
//     list's sizes first reads the folder's listing (PORT, TYPE I, LIST; at most kListingWaitMs, else a
//     new login) and sends its questions with the first transfer's PORT. Where the last row of this
//     worker kept its session, NOOP takes the login's place in the same write, and its 200 is waited
//     for (kResumeReplyMs at most); a session gone, answering otherwise or silent is closed, and the
//     row logs in as above.
//  2. Each transfer: RETR; its reply, the data connection and the data, then its final reply are
//     waited for. As a part's data ends, the next transfer's PORT and TYPE I (and the SIZE of the
//     slice after the next) go out, so their replies come in the same wait.
//  3. The batch after: where a part that came had no SIZE answer before, the folder's listing (as
//     before the transfers); then the SIZE of the event file, of every slice that came and of the
//     name after the last, and QUIT (NOOP where another row follows), in one write. Each reply is
//     waited for in turn, QUIT's last: its own (221, NOOP's 200) or its refusal (4xx, 5xx) confirms
//     that every reply was paired with its command. Behind NOOP the session stays open for the next
//     row only where the row was received and NOOP's own 200 came with nothing behind it.
//  4. The judgement: what the receiver answered before and after and what arrived, in one table.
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
    m_sizeAnswers.clear();
    QList<QByteArray> names;
    for (int n = 0; n <= aCount; ++n)
        names.append(remoteName(remotePart(aSourceFileName, n)));
    m_measure = std::make_unique<DownloadMeasure>(names, aBytes, aPartBytes, aEventBytes);
    PartFile eventPart(localEventFile(aDestinationFileName));
    PartFile recording(aDestinationFileName);
    m_parts = {&eventPart, &recording};
    bool eventReceived = false;
    bool eventBroken = false;
    bool failed = false;
    QStringList notes;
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
    } else if (!OpenSession()) {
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
        failed = !transferParts(eventPart, recording, eventReceived, eventBroken);
        // The row is judged by the receiver's answers after its last transfer.
        if (!failed && !gBoolFTPCancel) {
            failed = !askAfter() || judgeRow(eventReceived, eventBroken, notes);
            if (!eventReceived)
                eventPart.discard();
        }
        eventPart.close();
        recording.close();
    }
    Timer2.stop();
    const bool eventMeasured = m_measure->eventMeasured();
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
    // A session is kept only behind a row received whole; the next row logs in afresh otherwise.
    if (sessionKept() && (failed || gBoolFTPCancel || m_abandoned))
        SockDisconnect();
    m_parts.clear();
    m_running = false;
    emit Fertig(gBoolFTPCancel,
                text(471) + FormatByteSize(gdblBytesDone) + text(472) + FormatByteSize(gdblBytesTotal),
                rateText(), strTimeElapsed, failed, iRow);
}

} // namespace qhs::tarnwell
