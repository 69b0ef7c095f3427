#pragma once
// Shared fixture of the core tests: a fresh data folder (XDG_DATA_HOME/XDG_CACHE_HOME in a
// temporary folder), fresh program-wide state, and an answerer for modal dialogs.
#include "core/errors/basErrorHandling.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace coretest {

// Answers modal dialogs as they open: each one is handed to the next action in the queue.
// Unexpected dialogs are recorded and closed, so a test never hangs.
class ModalAnswerer
{
public:
    using Action = std::function<void(QWidget *dialog)>;
    ModalAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(10);
    }
    void then(Action action) { m_actions.push_back(std::move(action)); }
    // Presses the button with this objectName, or a message-box button of this role.
    static void click(QWidget *dialog, const QString &name)
    {
        if (auto *button = dialog->findChild<QPushButton *>(name))
            button->click();
    }
    // Answers the frmError dialog with Continue, keeping its report.
    void continueErrors() { m_continueErrors = true; }
    QStringList reports;
    QStringList seen; // objectName or window title of every dialog answered
    int unexpected = 0;

private:
    void poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // A dialog is answered once; one that is still closing must not count as a new one.
        for (const QPointer<QWidget> &known : m_known)
            if (known == dialog)
                return;
        m_known.append(dialog);
        seen << (dialog->objectName().isEmpty() ? dialog->windowTitle() : dialog->objectName());
        if (dialog->objectName() == QLatin1String("frmError") && m_continueErrors) {
            reports << dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtError"))->toPlainText();
            QTimer::singleShot(0, dialog, [dialog] { click(dialog, QStringLiteral("Command1")); });
            return;
        }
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
    QList<QPointer<QWidget>> m_known; // pointers clear when a dialog is gone: its address may recur
    bool m_continueErrors = false;
};

class CoreTest : public ::testing::Test
{
protected:
    // A save a test handed to the write queue lands in its own data folder, before that goes.
    ~CoreTest() override { qhs::StoredFileWriteQueue::WaitUntilWritten(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
        QDir().mkpath(m_home.filePath(QStringLiteral("data")));
        QDir().mkpath(m_home.filePath(QStringLiteral("cache")));
        qhs::UserSettings = qhs::cUserSettings();
        qhs::CurrentProfile = std::make_shared<qhs::cProfiles>();
        qhs::ProfileList = std::make_shared<qhs::cProfileSettings>();
        qhs::LanguageId = QStringLiteral("Resource.German");
        qhs::FirstTVListPending = true;
        qhs::EndProgramRequested = false;
    }
    QString dataFolder() const { return qhs::mdFolder::GetProgramDataFolder(); }
    void makeDataFolder() const { QDir().mkpath(dataFolder()); }
    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
};

} // namespace coretest
