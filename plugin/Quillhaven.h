#pragma once
// What the plugin's document builders share, and the library's exported entry points.
#include "plugin/firmware/eString.h"
#include "plugin/firmware/eSystem.h"

// Every document that carries a header starts with it.
inline constexpr const char *xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Escapes & < > ' " (the ampersand first, so no entity is escaped twice).
eString xmlEscape(eString text);

// The zap lists: index row * 6 + column, row 0 TV, row 1 radio; column 0 is the row's label.
extern const eString ManagerZap[12];

extern "C" {
// Runs the command in the command file, writes the result file, removes the command file; always 0.
int plugin_exec(PluginParam *par);
}

// A TCP connection to the address in /var/etc/quillhaven.conf ("ip", "port"), or -1.
int ConnectQuillhaven();
// Sends the text up to its first NUL byte; 0 when sent, 1 otherwise.
int SentoResultToQuillhaven(int socket, eString text);
