/*
 * Runs the message-box program from this program's folder, passing the application name, icon
 * word, title and text as arguments. It blocks in a local event loop until that process finishes
 * or fails to start. The helper's output goes to this process's channels; when it can't start, the
 * text goes to standard error instead.
 */
#include "platform/messagebox/HelperMessageBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <cstdio>

namespace qhs::platform {

void ShowMessageBoxInHelper(MessageIcon icon, const QString &title, const QString &text)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&helper, &QProcess::finished, &loop, &QEventLoop::quit);
    // Other process errors are followed by finished, so only a failed start needs a quit of its
    // own.
    QObject::connect(&helper, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    // Its standard input stays open while this process lives: the program ends at its end.
    helper.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(MessageBoxProgram),
                 {QCoreApplication::applicationName(), MessageIconName(icon), title, text});
    loop.exec();
    if (helper.error() == QProcess::FailedToStart)
        std::fprintf(stderr, "%s: the message box could not be shown (%s): %s\n",
                     qPrintable(QCoreApplication::applicationName()), qPrintable(helper.errorString()),
                     qPrintable(text));
}

} // namespace qhs::platform
