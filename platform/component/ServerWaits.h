#pragma once
// The servers the program waits on: a server at work that has sent nothing more of a message it
// began for a second or longer. The window says so until the server goes on, or is given up
// (noProgressLimitMs) and ended.
#include <QHash>
#include <QObject>
#include <QString>

namespace qhs::component {

class ServerWaits : public QObject
{
    Q_OBJECT
public:
    struct Wait
    {
        QString program;  // the server program waited on ("fernlow")
        int silentMs = 0; // how long it has sent nothing more
        int limitMs = 0;  // when it is given up
    };

    // The application's one record, on its thread.
    static ServerWaits &instance();
    // The wait that has lasted longest; an empty program when the program waits on none.
    Wait longest() const;

    // Kept by the server's handle (`server` is the handle's own key).
    void waiting(const void *server, const Wait &wait);
    // The server went on, was released or failed.
    void ended(const void *server);
    // The server is given up: gaveUpOn, then its wait ends.
    void gaveUp(const void *server, const Wait &wait);

signals:
    void changed();
    void gaveUpOn(const QString &program, int limitMs);

private:
    QHash<const void *, Wait> m_waits;
};

} // namespace qhs::component
