/*
 * Wraps the recording download server component. Each method forwards its arguments under its own
 * name through QueryServerClient::call, and handleEvent turns the server's named events into
 * signals. Because calls return nothing, the client keeps the running row, the session-kept flag
 * and the touched flag itself. DownLoadFile resets all three, SetCurrentRow and CancelFTP update
 * them, and any event marks the row touched; DownloadStatus and Fertig carry the locally kept row.
 */
#include "recordings/TarnwellClient.h"

#include "transfer/tarnwell/cTarnwell.h"

namespace qhs::recordings {

std::unique_ptr<TarnwellClient> TarnwellClient::create(QObject *parent)
{
    // The server runs out of process under its registered name.
    return std::make_unique<TarnwellClient>(
        component::ComponentObject::createOutOfProcess(QStringLiteral("Tarnwell.cTarnwell")), parent);
}

std::unique_ptr<TarnwellClient> TarnwellClient::createInProcess(QObject *parent)
{
    // Hosts a cTarnwell object in this process, behind the same component interface.
    return std::make_unique<TarnwellClient>(
        component::ComponentObject::createInProcess(std::make_unique<tarnwell::cTarnwell>()), parent);
}

TarnwellClient::TarnwellClient(component::ComponentPtr object, QObject *parent)
    : QueryServerClient(std::move(object), parent)
{
}

void TarnwellClient::Connect(const QString &aIP, const QString &aLogin, const QString &aPassword,
                             const QString &aPort, qint16 aFTPBUFFERZIFE)
{
    call(QStringLiteral("Connect"), {aIP, aLogin, aPassword, aPort, aFTPBUFFERZIFE});
}

void TarnwellClient::DownLoadFile(const QString &aSourceFileName, const QString &aDestinationFileName,
                                  qint64 aBytes, qint16 aCount, qint16 iRow, const QList<qint64> &aPartBytes,
                                  qint64 aEventBytes)
{
    m_row = iRow;
    // A new row starts with no kept session and untouched, so SessionKept and RowTouched describe
    // this row alone.
    m_sessionKept = false;
    m_rowTouched = false;
    QVariantList args{aSourceFileName, aDestinationFileName, aBytes, aCount, iRow};
    // Sizes go only with part bytes, and event bytes only when at least -1. Parts {100, 200} with
    // -1 give seven arguments; no parts give five whatever aEventBytes is.
    if (!aPartBytes.isEmpty()) {
        QVariantList sizes;
        for (const qint64 size : aPartBytes)
            sizes.append(size);
        args.append(QVariant(sizes));
        if (aEventBytes >= -1)
            args.append(aEventBytes);
    }
    call(QStringLiteral("DownLoadFile"), args);
}

void TarnwellClient::SetFolderListing(const QByteArray &aListing)
{
    call(QStringLiteral("SetFolderListing"), {aListing});
}

void TarnwellClient::CancelFTP()
{
    // A cancel counts as touched before the server answers.
    m_rowTouched = true;
    call(QStringLiteral("CancelFTP"));
}

void TarnwellClient::KeepSession(bool aKeep)
{
    call(QStringLiteral("KeepSession"), {aKeep});
}

void TarnwellClient::SetCurrentRow(qint16 iRow)
{
    // The local row changes as well, so later events name the new row.
    m_row = iRow;
    call(QStringLiteral("SetCurrentRow"), {iRow});
}

void TarnwellClient::handleEvent(const QString &name, const QVariantList &args)
{
    // The server writes each event as it happens, and every reply of the receiver is one.
    m_rowTouched = true;
    // QList::value gives an empty QVariant for a missing argument, so short events yield empty
    // strings and false. An unknown name still marks the row touched.
    if (name == QLatin1String("DownloadStatus"))
        emit DownloadStatus(args.value(0).toString(), args.value(1).toString(), args.value(2).toString(),
                            args.value(3).toString(), args.value(4).toString(), m_row);
    else if (name == QLatin1String("Fertig"))
        emit Fertig(args.value(0).toBool(), args.value(1).toString(), args.value(2).toString(),
                    args.value(3).toString(), args.value(4).toBool(), m_row);
    else if (name == QLatin1String("ErrorMessage"))
        emit ErrorMessage(args.value(0).toString());
    else if (name == QLatin1String("LogMessage"))
        emit LogMessage(args.value(0).toString());
    else if (name == QLatin1String("Message"))
        emit Message(args.value(0).toString());
    else if (name == QLatin1String("Note"))
        emit Note(args.value(0).toString());
    else if (name == QLatin1String("SessionKept"))
        m_sessionKept = true;
    else if (name == QLatin1String("FolderListing"))
        emit FolderListing(args.value(0).toString(), args.value(1).toByteArray());
}

} // namespace qhs::recordings
