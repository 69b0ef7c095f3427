#pragma once
// Every dialog of the program, each made over a window the test gives: for the tests that look at
// all of them (on a small screen, in every language).
#include <functional>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

namespace mainwindowtest {

using MakeDialog = std::function<QDialog *(QWidget *)>;
const std::vector<std::pair<const char *, MakeDialog>> &everyDialog();

} // namespace mainwindowtest
