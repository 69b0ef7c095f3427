#pragma once
// profiles.dat as this run writes it: the profiles it changed (edited, added, removed, the active
// one chosen), taken as they stood when it was made, written onto the file as it is on the disk at
// the write, so that what another copy of the program saved meanwhile stays. Every password is
// sealed with the user's key in place then: where another copy set the key aside and made a new one,
// that new key seals them (those no key at hand opens stay as they were stored). Any thread may write.
#include "core/profiles/cProfileSettings.h"
#include "core/profiles/cProfiles.h"
#include "core/settings/StoredFileError.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace qhs {

class PropertyBag;

class SealedProfiles
{
public:
    // When the key is fetched where a password is to be sealed: now (it may tell the user that it
    // was replaced, and one that can't be had raises its failure), or only by write(), which may
    // then run on a worker (a key it has to make or replace is made there, telling no one).
    enum class KeyFetch { Now, AtWrite };
    explicit SealedProfiles(const cProfileSettings &profiles, KeyFetch fetch = KeyFetch::Now);

    // False where this run changed nothing in the file: then a save writes nothing.
    bool changed() const { return m_changed; }
    // False where write() has nothing to do: nothing changed, and no password is held in clear that
    // could seal one anew which the key in place no longer opens.
    bool mayWrite() const { return m_changed || m_holdsPasswords; }
    // Writes this run's changes onto the file at `path`, owner-only, under the data folder's lock;
    // a file with nothing to change is not written.
    StoredFileError write(const QString &path) const;
    // Once write() succeeded, on the window's thread: what it wrote is what `profiles` has stored.
    void stored(cProfileSettings &profiles) const;

    // The profiles a file's bag holds, each password as stored (in SealedPasswort), the active one's
    // identity and its place: 0 where no profile has that identity (another copy removed it). A file
    // of an earlier build names the active one by its place only, and holds no identities: each
    // profile gets one made of its name, the same in every copy that reads that file. A count or an
    // index that is no number raises.
    static std::vector<cProfiles> Read(const PropertyBag &bag, qint16 &active, QString &activeId);
    // A new profile's identity.
    static QString NewId();

    // A profile as the file holds it: the password as stored (sealed, or in clear where written by
    // hand) in SealedPasswort, or in clear in Passwort where it is to be sealed at the write.
    struct Row
    {
        cProfiles profile;
        QString rescue; // this run's password of the profile, where it left the profile as it was
    };

private:
    std::vector<Row> merged(const PropertyBag &now, QString &activeId) const;
    // This run's profiles as they are, for a file of none but them.
    std::vector<Row> wholeRows(QString &activeId) const;

    struct Current
    {
        cProfileSettings::ProfilePtr item;
        cProfiles profile;
        int stored = -1; // its place among the stored profiles; -1 for one added by this run
    };
    std::vector<Current> m_current;
    std::vector<cProfiles> m_stored; // as this run read or saved them last
    bool m_storedKnown = false;
    // The active profile's identity, as this run has it and as it read or saved it last.
    QString m_activeId;
    QString m_storedActiveId;
    bool m_changed = true;
    bool m_holdsPasswords = false;
};

} // namespace qhs
