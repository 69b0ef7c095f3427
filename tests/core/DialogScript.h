#pragma once
// Answers the modal dialogs that come up while a test runs: each new dialog is handed to the next
// scripted action; dialogs named as ignored (the window under test) are left alone. A dialog that
// comes back to the front after a nested one closed is not answered twice. Unexpected dialogs are
// counted and closed, so a test never hangs.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

namespace dialogtest {

class DialogScript
{
public:
    using Action = std::function<void(QWidget *dialog)>;
    DialogScript()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(10);
    }
    void then(Action action) { m_actions.push_back(std::move(action)); }
    void ignore(const QString &objectName) { m_ignored << objectName; }
    static void click(QWidget *dialog, const QString &name)
    {
        if (auto *button = dialog->findChild<QPushButton *>(name))
            button->click();
    }
    QStringList seen; // objectName of every dialog answered
    int unexpected = 0;

private:
    void poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || m_ignored.contains(dialog->objectName()))
            return;
        for (const QPointer<QWidget> &handled : m_handled)
            if (handled == dialog)
                return;
        m_handled.emplace_back(dialog);
        seen << dialog->objectName();
        if (m_actions.empty()) {
            ++unexpected;
            QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
            return;
        }
        Action action = std::move(m_actions.front());
        m_actions.erase(m_actions.begin());
        QTimer::singleShot(0, dialog, [dialog, action] { action(dialog); });
    }
    QTimer m_timer;
    std::vector<Action> m_actions;
    std::vector<QPointer<QWidget>> m_handled;
    QStringList m_ignored;
};

} // namespace dialogtest
