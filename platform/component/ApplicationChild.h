#pragma once
// The one object of a kind that the running application holds as a direct child of its own.
#include <QCoreApplication>
#include <QString>
#include <QThread>

namespace qhs::component {

// Found by `name`, made by `make(app)` on first use; on the application's thread only, null
// otherwise and once the application began to go.
template <class T, class Make>
T *applicationChild(const QString &name, Make make)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || QCoreApplication::closingDown())
        return nullptr;
    if (auto *found = app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return static_cast<T *>(found);
    T *made = make(app);
    made->setObjectName(name);
    return made;
}

} // namespace qhs::component
