#pragma once
// Reads channel EPG pages on a thread of its own, so that a long page never stops the window: pages
// are read one after another in the order they were handed in, and each page's records come back
// on the thread of the reader object.
#include "tv/EpgRecords.h"

#include <QObject>
#include <QThread>

namespace qhs::tv {

class EpgRecordsReader : public QObject
{
    Q_OBJECT
public:
    explicit EpgRecordsReader(QObject *parent = nullptr);
    // Waits for the page being read, if any.
    ~EpgRecordsReader() override;

    // Starts reading a page (byte text); PageRead follows with the same tag.
    void Read(const QString &byteText, quint64 tag);

signals:
    void PageRead(const qhs::tv::ChannelEpg &page, quint64 tag);

private:
    QThread m_thread;
    QObject *m_worker = nullptr; // lives in m_thread
};

} // namespace qhs::tv
