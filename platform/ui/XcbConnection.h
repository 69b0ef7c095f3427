#pragma once
// The program's own connection to the X server, for the few window-system requests the toolkit has no
// call for, and the ownership of the replies the X library hands out.
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qhs::ui {

// None where the program does not run on X.
inline xcb_connection_t *XcbConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

struct FreeXcbReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeXcbReply>;

} // namespace qhs::ui
