// The reference of the server programs' start: a minimal Qt program that creates its application
// object and ends.
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
