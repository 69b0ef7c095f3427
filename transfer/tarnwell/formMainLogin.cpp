// The row's login batch: the login with the questions asked before the transfers (the SIZE of every
// part and of the name after the last slice) and the first transfer's PORT, and the folder's
// listing where the row needs one of its own.
#include "transfer/tarnwell/formMain.h"

#include "platform/inet/FtpListing.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace qhs::tarnwell {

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

} // namespace qhs::tarnwell
