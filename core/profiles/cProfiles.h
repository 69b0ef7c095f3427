#pragma once
// One connection profile: what the suite needs to reach one receiver. Values are kept exactly
// as set (no trimming, no checks); the ports are texts, converted by the requests.
#include <QString>

namespace qhs {

class cProfiles
{
public:
    QString ProfileName;
    QString IP;
    QString UserName;
    QString Passwort;
    // A stored password that could not be opened, as it was stored: written back as it is while no
    // new password is set.
    QString SealedPasswort;
    // The user was told that no key at hand opens SealedPasswort: said once, kept with it.
    bool SealedPasswortTold = false;
    QString HTTPPort;
    QString TelnetPort;
    // Who the profile is from run to run, whatever its name: what two copies of the program match
    // their changes by. Given when the profile is made, kept by every change.
    QString Id;
};

} // namespace qhs
