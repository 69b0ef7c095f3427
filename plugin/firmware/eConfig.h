#pragma once
// The firmware's configuration keys.
#include "plugin/firmware/eString.h"

#include <map>

class eConfig
{
public:
    static eConfig *instance();

    // 0 when the key exists (value set), -1 otherwise (value left as it is).
    int getKey(const char *key, int &value) const;
    int getKey(const char *key, eString &value) const;

    // The parental lock counts as active when both are non-zero.
    int pLockActive() const { return parentalLockActive; }
    int getParentalPin() const { return parentalPin; }

    // Host data set.
    std::map<eString, int> intKeys;
    std::map<eString, eString> stringKeys;
    int parentalLockActive = 0;
    int parentalPin = 0;
};
