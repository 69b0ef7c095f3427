#pragma once
// profiles.dat as it is written: the profiles as they stood when it was made, their passwords sealed
// with the user's key. It is written only while that key is in place: where another copy of the
// program set the key aside and made a new one meanwhile, the passwords are sealed again with the key
// in place (those no key at hand opens stay as they were stored). Any thread may write it.
#include "core/profiles/cProfiles.h"
#include "core/settings/StoredFileError.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace qhs {

class cProfileSettings;

class SealedProfiles
{
public:
    // When the key is fetched where a password is to be sealed: now (it may tell the user that it
    // was replaced, and one that can't be had raises its failure), or only by write(), which may
    // then run on a worker (a key it has to make or replace is made there, telling no one).
    enum class KeyFetch { Now, AtWrite };
    explicit SealedProfiles(const cProfileSettings &profiles, KeyFetch fetch = KeyFetch::Now);

    // The file's bytes; empty where the key is fetched at the write and a password is to be sealed.
    const QByteArray &bytes() const { return m_bytes; }
    // Writes the file at `path`, owner-only.
    StoredFileError write(const QString &path) const;

private:
    QByteArray sealedWith(const QByteArray &key) const;

    std::vector<cProfiles> m_profiles;
    qint16 m_active = 0;
    bool m_sealing = false; // a password is to be sealed
    QByteArray m_key;       // the key m_bytes is sealed with; empty where it is fetched at the write
    QByteArray m_bytes;
};

} // namespace qhs
