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
    // Fetches the key where a password is to be sealed: it may tell the user that it was replaced,
    // and one that can't be had raises its failure.
    explicit SealedProfiles(const cProfileSettings &profiles);

    const QByteArray &bytes() const { return m_bytes; }
    // Writes the file at `path`, owner-only.
    StoredFileError write(const QString &path) const;

private:
    QByteArray sealedWith(const QByteArray &key) const;

    std::vector<cProfiles> m_profiles;
    qint16 m_active = 0;
    QByteArray m_key; // the key the passwords are sealed with; empty where none is to be sealed
    QByteArray m_bytes;
};

} // namespace qhs
