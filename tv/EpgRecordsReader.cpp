#include "tv/EpgRecordsReader.h"

namespace qhs::tv {

EpgRecordsReader::EpgRecordsReader(QObject *parent) : QObject(parent), m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("EpgRecordsReader"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

EpgRecordsReader::~EpgRecordsReader()
{
    m_thread.quit();
    m_thread.wait();
}

void EpgRecordsReader::Read(const QString &byteText, quint64 tag)
{
    // The result is posted back to this object; one that is gone by then receives nothing.
    QMetaObject::invokeMethod(m_worker, [this, byteText, tag] {
        ChannelEpg page = ReadChannelEpgPage(byteText);
        QMetaObject::invokeMethod(
            this, [this, page = std::move(page), tag] { emit PageRead(page, tag); }, Qt::QueuedConnection);
    });
}

} // namespace qhs::tv
