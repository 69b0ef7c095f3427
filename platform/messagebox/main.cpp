// The message-box program: shows one box for a windowless server program and ends when the user
// closes it, or when the program that started it ends (its standard input closes).
//   qhs-messagebox <program name> <none|critical> <title> <text>
#include "platform/messagebox/WidgetMessageBox.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "%s: started by the suite's server programs to show a message box.\n", argv[0]);
        return 2;
    }
    // The texts are read here; Qt sees the program name only, since it takes any argument that reads
    // like one of its options ("-reverse", "-platform") as that option.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // Titled as the box of the server program was.
    QCoreApplication::setApplicationName(arguments.at(0));
    QSocketNotifier parentGone(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&parentGone, &QSocketNotifier::activated, [] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            std::_Exit(0);
    });
    qhs::platform::ShowMessageBoxHere(qhs::platform::MessageIconFromName(arguments.at(1)), arguments.at(2),
                                      arguments.at(3));
    return 0;
}
