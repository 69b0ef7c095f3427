#include "core/profiles/SealedProfiles.h"

#include "core/profiles/cProfileSettings.h"
#include "core/settings/BagFile.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/ProtectedData.h"
#include "core/settings/StoredFile.h"

#include <algorithm>

namespace qhs {

SealedProfiles::SealedProfiles(const cProfileSettings &profiles, KeyFetch fetch) : m_active(profiles.Active())
{
    for (const cProfileSettings::ProfilePtr &profile : profiles)
        m_profiles.push_back(*profile);
    m_sealing = std::any_of(m_profiles.begin(), m_profiles.end(),
                            [](const cProfiles &p) { return !p.Passwort.isEmpty(); });
    if (m_sealing && fetch == KeyFetch::AtWrite)
        return;
    // The key is fetched before the file is made: it may tell the user that it was replaced.
    if (m_sealing)
        m_key = ProtectedData::UserKey();
    m_bytes = sealedWith(m_key);
}

QByteArray SealedProfiles::sealedWith(const QByteArray &key) const
{
    const QString none;
    const auto name = [](const char *what, std::size_t i) {
        return QLatin1String(what) + QString::number(i + 1);
    };
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Count"), QString::number(m_profiles.size()), QStringLiteral("0"));
    bag.WriteProperty(QStringLiteral("Active"), QString::number(m_active), QStringLiteral("0"));
    for (std::size_t i = 0; i < m_profiles.size(); ++i) {
        const cProfiles &profile = m_profiles[i];
        const bool kept = profile.Passwort.isEmpty();
        bag.WriteProperty(name("Name", i), profile.ProfileName, none);
        bag.WriteProperty(name("IP", i), profile.IP, none);
        bag.WriteProperty(name("UserName", i), profile.UserName, none);
        bag.WriteProperty(name("Passwort", i),
                          kept ? profile.SealedPasswort : ProtectedData::Seal(profile.Passwort, key), none);
        bag.WriteProperty(name("HTTPPort", i), profile.HTTPPort, none);
        bag.WriteProperty(name("TelnetPort", i), profile.TelnetPort, none);
        bag.WriteProperty(name("PasswortTold", i),
                          kept && profile.SealedPasswortTold && !profile.SealedPasswort.isEmpty()
                              ? QStringLiteral("1")
                              : QString(),
                          none);
    }
    return BagFile::Frame(bag.Contents());
}

StoredFileError SealedProfiles::write(const QString &path) const
{
    StoredFile::Options options;
    options.ownerOnly = true;
    if (!m_sealing)
        return StoredFile::TryWrite(path, m_bytes, options);
    StoredFileError error = ProtectedData::WithUserKey([&](const QByteArray &key) {
        return StoredFile::TryWrite(path, !m_key.isEmpty() && key == m_key ? m_bytes : sealedWith(key),
                                    options);
    });
    // Where the key could not be had, the file not saved is this one, and the key is where it failed.
    if (error && error.path != path && error.aside.isEmpty()) {
        if (error.place.isEmpty())
            error.place = error.path;
        error.path = path;
    }
    return error;
}

} // namespace qhs
