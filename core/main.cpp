// QuillhavenSuite: the main program. Start-up runs the sequence of mdStart::Main, then the event
// loop runs until the main window closes.
#include "core/frmNewProfiles.h"
#include "core/mdStart.h"
#include "mainwindow/frmQuillhavenSuite.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillhavenSuite"));

    auto mainWindow = qhs::mdStart::Main([] { return std::make_unique<qhs::frmQuillhavenSuite>(); });
    if (!mainWindow)
        return 1;
    return QApplication::exec();
}
