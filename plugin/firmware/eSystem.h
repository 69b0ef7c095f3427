#pragma once
// Receiver state: system information, the main controller, the decoder and a few helpers.
#include "plugin/firmware/eString.h"

#include <map>

class eSystemInfo
{
public:
    static eSystemInfo *instance();
    int getHwType() const { return hwType; }
    const char *getModel() const { return model.c_str(); }

    // Host data set.
    int hwType = 0;
    eString model;
};

class eZapMain
{
public:
    enum { stateSleeping = 2, stateRecording = 8 };
    static eZapMain *instance();

    int getState() const { return state; }
    // Flags of the running service.
    int isDolby() const { return dolby; }
    int isCrypted() const { return crypted; }
    int isWidescreen() const { return widescreen; }

    // Host data set.
    int state = 0;
    int dolby = 0;
    int crypted = 0;
    int widescreen = 0;
};

struct decoderParameters
{
    int vpid = -1;
    int apid = -1;
};

class Decoder
{
public:
    static decoderParameters current;
};

// The zap page's list choice: zapMode 0 TV, 1 radio; zapSubMode the list column.
extern int zapMode;
extern int zapSubMode;

// Free recording space in megabytes, or -1 when there is none to report.
int freeRecordSpace();
// The name of the running service.
eString getCurService();
// A text without the firmware's control characters (the UTF-8 emphasis marks).
eString filter_string(const eString &text);
// The firmware level text of an image version text.
eString firmwareLevel(const eString &version);
// A whole file as text, empty when it cannot be read.
eString readFile(const eString &fileName);
// The value of key in a file of key=value lines, empty when the file or the key is missing.
eString getAttribute(const eString &fileName, const eString &key);
// Splits "name=value<delimiter>name=value..." into a map; values and names are percent-decoded.
std::map<eString, eString> getRequestOptions(const eString &options, char delimiter);
// Where a receiver path is on this machine (the receiver's file system may be a folder of the host).
eString receiverPath(const eString &path);

// The plugin loader's argument to plugin_exec.
struct PluginParam;
