#pragma once
// Runs a command line as a child process and reports its output and its end through signals, which
// arrive while the firmware's main loop runs (a modal eWidget::exec, for instance).
#include "plugin/firmware/eString.h"

#include <sigc++/sigc++.h>
#include <sys/types.h>

class eConsoleAppContainer : public sigc::trackable
{
public:
    explicit eConsoleAppContainer(const eString &command);
    ~eConsoleAppContainer();
    eConsoleAppContainer(const eConsoleAppContainer &) = delete;
    eConsoleAppContainer &operator=(const eConsoleAppContainer &) = delete;

    bool running() const { return pid > 0; }

    // Each piece of output (standard output and standard error), in order.
    sigc::signal<void, eString> dataAvail;
    // Once, when the command has ended or could not be started; the exit code or -1.
    sigc::signal<void, int> appClosed;

private:
    void poll(int timeoutMs);
    void finish();
    friend class eMainloop;

    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    bool closedPending = false;
    int exitCode = -1;
};

class eWidget
{
public:
    virtual ~eWidget() = default;
    void show() { visible = true; }
    void hide() { visible = false; }
    bool isVisible() const { return visible; }
    // Runs the firmware's main loop until accept or close is called; returns the result code.
    int exec();
    void accept() { close(0); }
    void close(int result);

private:
    bool visible = false;
    bool inLoop = false;
    int result = 0;
};

class eWindow : public eWidget
{
public:
    explicit eWindow(int takeFocus = 0) : takeFocus(takeFocus) {}

private:
    int takeFocus;
};
