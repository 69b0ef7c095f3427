#pragma once
// The ordered collection of connection profiles, with the 1-based index of the active one and
// the file profiles.dat in the program data folder.
#include "core/profiles/cProfiles.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace qhs {

class cProfileSettings
{
public:
    using ProfilePtr = std::shared_ptr<cProfiles>;

    qint16 Active() const { return m_active; }
    void setActive(qint16 value) { m_active = value; }

    // Appends a profile (note: telnet port before HTTP port) and makes it the active one.
    ProfilePtr Add(const QString &ProfileName, const QString &IP, const QString &UserName,
                   const QString &Passwort, const QString &TelnetPort, const QString &HTTPPort,
                   const QString &sKey = QString());
    // A 1-based position (number) or a key (text); anything else raises an error.
    ProfilePtr Item(const QVariant &vntIndexKey) const;
    qint32 Count() const { return static_cast<qint32>(m_items.size()); }
    // Active is not changed.
    void Remove(const QVariant &vntIndexKey);
    std::vector<ProfilePtr>::const_iterator begin() const { return m_items.begin(); }
    std::vector<ProfilePtr>::const_iterator end() const { return m_items.end(); }

    void LoadProfiles();
    // Saves what this run changed in the profiles onto profiles.dat as it is then, through the write
    // queue, so that the dialogs' window goes on while it is flushed; what could not be saved (also a
    // file left in place) is said afterwards.
    void QueueSaveProfiles();

    static QString FilePath();

private:
    friend class SealedProfiles;
    // The profiles as this run read them from profiles.dat or handed them over to be saved last,
    // each with its item: what a save compares with to find what this run changed.
    struct Stored
    {
        std::vector<std::pair<ProfilePtr, cProfiles>> profiles;
        QString activeId;   // the active profile's identity, also where no profile has it
        bool known = false; // false until this run read or saved the file
    };

    std::size_t indexOf(const QVariant &vntIndexKey) const;

    std::vector<ProfilePtr> m_items;
    std::vector<QString> m_keys;
    qint16 m_active = 0;
    Stored m_stored;
};

} // namespace qhs
