#pragma once
// Sets up the host implementation of the firmware: a folder that stands for the receiver's file
// system and a data set that stands for its services, lists and EPG.
//
// Data set: a text file, one fact per line, fields separated by tabs; empty lines and lines starting
// with "#" are skipped. In values, \n, \t and \\ stand for a line feed, a tab and a backslash.
//   model <name>                   hwtype <integer>
//   running <ref>                  the running service (also its service controller)
//   state <integer>                main controller state (2 standby, 8 recording; add them)
//   dolby 1 | crypt 1 | widescreen 1   flags of the running service
//   freespace <MB>                 free recording space (missing: none to report)
//   pids <video pid> <audio pid>   hexadecimal
//   timeoffset <seconds>           added to the system time
//   config <key> <integer>         configtext <key> <text>   (e.g. /extras/epglanguage deu)
//   parentallock <active> <pin>    locked <ref>
//   serviceinterface 0             the firmware has no service interface
//   zap <zapMode> <zapSubMode>
//   service <ref> <name>           a service record, also known to the transponder list
//   entry <list ref> <entry ref> [<name the reference carries>]   one list entry, in list order
//   event <service ref> <field=value>...   an EPG cache event of a service
//   pfevent <field=value>...       an event of the running service's present/following table;
//                                  "pfevent empty" is an empty slot
// Event fields: id, start (seconds since 1970, 0 none), duration (seconds), running, freeca, lang
// (3 letters, default "deu"), name, text (short event text), extended (long text), component
// (<stream content>/<component type>, repeatable), linkage (<tsid>/<onid>/<sid>/<type>/<name>,
// hexadecimal numbers, repeatable). Texts are stored as UTF-8.
#include <string>

namespace hostfirmware {

// Resets the whole firmware state to the given root folder and data set (no data set file when
// empty). Throws std::runtime_error with the line number when the data set cannot be read.
void configure(const std::string &rootFolder, const std::string &dataSetFile);
// The same from the data set's text.
void configureFromText(const std::string &rootFolder, const std::string &dataSetText);
// The root folder; empty means the real file system (as on the receiver).
const std::string &root();

} // namespace hostfirmware
