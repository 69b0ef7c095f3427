#pragma once
// What start-up needs of the main window: a window with the public Initialisieren. The main
// window (mainwindow/frmQuillhavenSuite) derives from it; start-up gets it from a factory so the
// core does not depend on the main window's library.
#include <QMainWindow>

namespace qhs {

class cMainWindowBase : public QMainWindow
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
    // Hands over to the main window once start-up has shown it.
    virtual void Initialisieren() = 0;
};

} // namespace qhs
