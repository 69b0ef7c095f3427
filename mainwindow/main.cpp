// QuillhavenSuite: the main program. Start-up runs the sequence of mdStart::Main, then the event
// loop runs until the main window closes.
#include "core/profiles/frmNewProfiles.h"
#include "core/start/mdStart.h"
#include "mainwindow/ClosingSaves.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "servers/http/clsPlumweb.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillhavenSuite"));

    // The profile editor's connection test goes through the suite's HTTP client.
    qhs::frmNewProfiles::setPageFetcher(&qhs::clsPlumweb::FetchPage);

    auto mainWindow = qhs::mdStart::Main([] { return std::make_unique<qhs::frmQuillhavenSuite>(); });
    if (!mainWindow)
        return 1;
    const int code = QApplication::exec();
    // The window is gone; its files reach the disk before the process ends.
    qhs::ClosingSaves::Finish(mainWindow.get());
    return code;
}
