#include "core/profiles/SealedProfiles.h"

#include "core/settings/BagFile.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/ProtectedData.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileWriteBack.h"

#include <algorithm>

namespace qhs {

namespace {

QString indexed(const char *key, std::size_t i)
{
    return QLatin1String(key) + QString::number(i);
}

bool same(const cProfiles &a, const cProfiles &b)
{
    return a.ProfileName == b.ProfileName && a.IP == b.IP && a.UserName == b.UserName &&
           a.Passwort == b.Passwort && a.SealedPasswort == b.SealedPasswort &&
           a.SealedPasswortTold == b.SealedPasswortTold && a.HTTPPort == b.HTTPPort &&
           a.TelnetPort == b.TelnetPort;
}

QByteArray bytesOf(const std::vector<SealedProfiles::Row> &rows, qint16 active, const QByteArray &key)
{
    const QString none;
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Count"), QString::number(rows.size()), QStringLiteral("0"));
    bag.WriteProperty(QStringLiteral("Active"), QString::number(active), QStringLiteral("0"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const cProfiles &profile = rows[i].profile;
        const bool kept = profile.Passwort.isEmpty();
        bag.WriteProperty(indexed("Name", i + 1), profile.ProfileName, none);
        bag.WriteProperty(indexed("IP", i + 1), profile.IP, none);
        bag.WriteProperty(indexed("UserName", i + 1), profile.UserName, none);
        bag.WriteProperty(indexed("Passwort", i + 1),
                          kept ? profile.SealedPasswort : ProtectedData::Seal(profile.Passwort, key), none);
        bag.WriteProperty(indexed("HTTPPort", i + 1), profile.HTTPPort, none);
        bag.WriteProperty(indexed("TelnetPort", i + 1), profile.TelnetPort, none);
        bag.WriteProperty(indexed("PasswortTold", i + 1),
                          kept && profile.SealedPasswortTold && !profile.SealedPasswort.isEmpty()
                              ? QStringLiteral("1")
                              : QString(),
                          none);
    }
    return BagFile::Frame(bag.Contents());
}

} // namespace

std::vector<cProfiles> SealedProfiles::Read(const PropertyBag &bag, qint16 &active)
{
    const auto text = [&](const char *key, std::size_t i) {
        return PropertyBag::toText(bag.ReadProperty(indexed(key, i), QString()));
    };
    const qint16 count = PropertyBag::toInt16(bag.ReadProperty(QStringLiteral("Count"), qint16(0)));
    active = PropertyBag::toInt16(bag.ReadProperty(QStringLiteral("Active"), qint16(0)));
    std::vector<cProfiles> profiles;
    for (std::size_t i = 1; i <= std::size_t(std::max<qint16>(count, 0)); ++i) {
        cProfiles profile;
        profile.ProfileName = text("Name", i);
        profile.IP = text("IP", i);
        profile.UserName = text("UserName", i);
        profile.SealedPasswort = text("Passwort", i);
        profile.SealedPasswortTold = text("PasswortTold", i) == QLatin1String("1");
        profile.HTTPPort = text("HTTPPort", i);
        profile.TelnetPort = text("TelnetPort", i);
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

SealedProfiles::SealedProfiles(const cProfileSettings &profiles, KeyFetch fetch)
    : m_storedKnown(profiles.m_stored.known), m_active(profiles.Active()),
      m_storedActive(profiles.m_stored.active)
{
    for (const auto &[item, values] : profiles.m_stored.profiles)
        m_stored.push_back(values);
    bool changed = !m_storedKnown || m_active != m_storedActive;
    std::vector<bool> kept(m_stored.size());
    for (const cProfileSettings::ProfilePtr &item : profiles) {
        Current current{item, *item, -1};
        const auto &list = profiles.m_stored.profiles;
        const auto stored =
            std::find_if(list.begin(), list.end(), [&](const auto &entry) { return entry.first == item; });
        if (stored != list.end()) {
            current.stored = int(stored - list.begin());
            kept[std::size_t(current.stored)] = true;
            changed = changed || !same(current.profile, stored->second);
        } else {
            changed = true;
        }
        m_current.push_back(std::move(current));
    }
    m_changed = changed || std::find(kept.begin(), kept.end(), false) != kept.end();
    const bool sealing = std::any_of(m_current.begin(), m_current.end(),
                                     [](const Current &c) { return !c.profile.Passwort.isEmpty(); });
    m_holdsPasswords = sealing;
    // The key is fetched here where asked: it may tell the user that it was replaced.
    if (m_changed && sealing && fetch == KeyFetch::Now)
        ProtectedData::UserKey();
}

std::vector<SealedProfiles::Row> SealedProfiles::wholeRows(qint16 &active) const
{
    std::vector<Row> rows;
    for (const Current &current : m_current)
        rows.push_back({current.profile, {}});
    active = m_active;
    return rows;
}

std::vector<SealedProfiles::Row> SealedProfiles::merged(const PropertyBag &now, qint16 &active) const
{
    // Nothing read here: the file is this run's profiles.
    if (!m_storedKnown)
        return wholeRows(active);
    qint16 nowActive = 0;
    std::vector<Row> rows;
    for (cProfiles &profile : Read(now, nowActive)) {
        // One in clear (a file written by hand) is sealed by this write.
        if (!ProtectedData::IsProtected(profile.SealedPasswort))
            std::swap(profile.Passwort, profile.SealedPasswort);
        rows.push_back({std::move(profile), {}});
    }
    // A profile this run read is the row of its name there now (the n-th of that name, as read).
    std::vector<int> rowOf(m_stored.size(), -1);
    std::vector<bool> matched(rows.size());
    for (std::size_t s = 0; s < m_stored.size(); ++s)
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (!matched[r] && rows[r].profile.ProfileName == m_stored[s].ProfileName) {
                rowOf[s] = int(r);
                matched[r] = true;
                break;
            }

    std::vector<bool> gone(rows.size());
    std::vector<bool> kept(m_stored.size());
    std::vector<Row> added;
    std::vector<std::pair<bool, std::size_t>> placeOf; // each current profile's row: (added, index)
    for (const Current &current : m_current) {
        if (current.stored < 0) {
            placeOf.emplace_back(true, added.size());
            added.push_back({current.profile, {}});
            continue;
        }
        const cProfiles &stored = m_stored[std::size_t(current.stored)];
        kept[std::size_t(current.stored)] = true;
        const int r = rowOf[std::size_t(current.stored)];
        if (same(current.profile, stored)) {
            // Unchanged here: the row stays as the disk has it (where another copy removed it, so be
            // it); a password this run holds may seal it anew where the key in place can't open it.
            placeOf.emplace_back(r < 0, r < 0 ? std::size_t(-1) : std::size_t(r));
            if (r >= 0 && rows[std::size_t(r)].profile.Passwort.isEmpty())
                rows[std::size_t(r)].rescue = current.profile.Passwort;
            continue;
        }
        Row ours{current.profile, {}};
        if (r >= 0) {
            // A password this run could not open and did not change stays as stored now: another
            // copy may have sealed it with a new key meanwhile.
            const cProfiles &there = rows[std::size_t(r)].profile;
            if (ours.profile.Passwort.isEmpty() && ours.profile.SealedPasswort == stored.SealedPasswort &&
                (there.SealedPasswort != stored.SealedPasswort || !there.Passwort.isEmpty())) {
                ours.profile.Passwort = there.Passwort;
                ours.profile.SealedPasswort = there.SealedPasswort;
                ours.profile.SealedPasswortTold = there.SealedPasswortTold;
            }
            rows[std::size_t(r)] = ours;
            placeOf.emplace_back(false, std::size_t(r));
        } else {
            placeOf.emplace_back(true, added.size());
            added.push_back(ours);
        }
    }
    for (std::size_t s = 0; s < m_stored.size(); ++s)
        if (!kept[s] && rowOf[s] >= 0)
            gone[std::size_t(rowOf[s])] = true;

    // The active profile: this run's choice where it made one, else the one active there now.
    std::pair<bool, std::size_t> activeRow{false, std::size_t(-1)};
    if (m_active != m_storedActive) {
        if (m_active >= 1 && std::size_t(m_active) <= placeOf.size())
            activeRow = placeOf[std::size_t(m_active - 1)];
    } else if (nowActive >= 1 && std::size_t(nowActive) <= rows.size()) {
        activeRow = {false, std::size_t(nowActive - 1)};
    }
    active = m_active != m_storedActive ? m_active : nowActive;
    std::vector<Row> result;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (gone[r])
            continue;
        if (!activeRow.first && activeRow.second == r)
            active = qint16(result.size() + 1);
        result.push_back(rows[r]);
    }
    for (std::size_t a = 0; a < added.size(); ++a) {
        if (activeRow.first && activeRow.second == a)
            active = qint16(result.size() + 1);
        result.push_back(added[a]);
    }
    return result;
}

StoredFileError SealedProfiles::write(const QString &path) const
{
    if (!mayWrite())
        return {};
    StoredFile::Options options;
    options.ownerOnly = true;
    const auto merge = [&](const QByteArray *now, bool whole, std::optional<QByteArray> &bytes) {
        PropertyBag there;
        if (now && BagFile::Parse(path, *now, there))
            return StoredFileError::damaged(path);
        std::vector<Row> rows;
        qint16 active = 0;
        try {
            rows = whole ? wholeRows(active) : merged(there, active);
        } catch (const RunTimeError &) {
            return StoredFileError::damaged(path);
        }
        const bool sealing = std::any_of(rows.begin(), rows.end(), [](const Row &row) {
            return !row.profile.Passwort.isEmpty() || !row.rescue.isEmpty();
        });
        if (!sealing) {
            if (m_changed || whole)
                bytes = bytesOf(rows, active, {});
            return StoredFileError();
        }
        return ProtectedData::WithUserKey([&](const QByteArray &key) {
            // A stored password that no longer opens (another copy replaced a damaged key) is sealed
            // anew where this run holds it.
            bool rescued = false;
            for (Row &row : rows)
                if (!row.rescue.isEmpty() && !ProtectedData::Open(row.profile.SealedPasswort, key)) {
                    row.profile.Passwort = row.rescue;
                    rescued = true;
                }
            if (m_changed || whole || rescued)
                bytes = bytesOf(rows, active, key);
            return StoredFileError();
        });
    };
    StoredFileError error = StoredFile::WriteBack(path, options, merge);
    // Where the key could not be had, the file not saved is this one, and the key is where it failed.
    if (error && error.path != path && error.aside.isEmpty()) {
        if (error.place.isEmpty())
            error.place = error.path;
        error.path = path;
    }
    return error;
}

void SealedProfiles::stored(cProfileSettings &profiles) const
{
    cProfileSettings::Stored stored;
    for (const Current &current : m_current)
        stored.profiles.emplace_back(current.item, current.profile);
    stored.active = m_active;
    stored.known = true;
    profiles.m_stored = std::move(stored);
}

} // namespace qhs
