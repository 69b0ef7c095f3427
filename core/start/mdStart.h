#pragma once
// Start-up of the main program and the topmost-window helper.
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace qhs {

class cMainWindowBase;

namespace mdStart {

using MainWindowFactory = std::function<std::unique_ptr<cMainWindowBase>()>;

// Runs the start-up sequence and returns the shown main window, or null when a step failed (the
// error has been reported; the splash and any half-loaded window are closed).
std::unique_ptr<cMainWindowBase> Main(const MainWindowFactory &createMainWindow);

// Puts a window into or out of the topmost band without moving, resizing or activating it.
void AlwaysOnTop(QWidget *form, bool onTop);

// "QuillhavenSuite Version 2 (Build: M.m.0.r)".
QString MainWindowCaption();

} // namespace mdStart
} // namespace qhs
