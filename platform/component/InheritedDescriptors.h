#pragma once
// What a server process inherits of this program: its standard input, output and error, and no other
// descriptor, whatever a library opened here without close-on-exec.
#include <functional>

namespace qhs::component {

// A child-process step (QProcess::setChildProcessModifier) that marks every descriptor but the
// standard three close-on-exec, so the exec closes them (Qt's own pipe that reports a failed exec
// stays usable until then). Made in the parent for one start: the step runs in a vfork child on a
// stack of a few KiB, where it makes system calls only and uses no heap but what was made here.
std::function<void()> closeOnExecAllButStandard();

} // namespace qhs::component
