#include "core/profiles/SealedProfiles.h"

#include "core/settings/BagFile.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/ProtectedData.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileWriteBack.h"

#include <QUuid>
#include <algorithm>

namespace qhs {

namespace {

QString indexed(const char *key, std::size_t i)
{
    return QLatin1String(key) + QString::number(i);
}

// Where a file of an earlier build holds no identities: made of the name and which of that name it
// is, so that every copy reading that file gives a profile the same one.
const QUuid kEarlierBuildProfiles =
    QUuid::fromString(QStringLiteral("{5d0c8a8e-5f43-4c39-9c1e-2b7f6a0d4e11}"));

bool same(const cProfiles &a, const cProfiles &b)
{
    return a.ProfileName == b.ProfileName && a.IP == b.IP && a.UserName == b.UserName &&
           a.Passwort == b.Passwort && a.SealedPasswort == b.SealedPasswort &&
           a.SealedPasswortTold == b.SealedPasswortTold && a.HTTPPort == b.HTTPPort &&
           a.TelnetPort == b.TelnetPort;
}

// `active` names the active profile by its place, as earlier builds read it: where the profile of
// `activeId` is no longer there, the first (as the next start takes it).
QByteArray bytesOf(const std::vector<SealedProfiles::Row> &rows, const QString &activeId,
                   const QByteArray &key)
{
    const QString none;
    qint16 active = 0;
    for (std::size_t i = 0; i < rows.size() && !activeId.isEmpty(); ++i)
        if (rows[i].profile.Id == activeId) {
            active = qint16(i + 1);
            break;
        }
    if (active == 0 && !activeId.isEmpty() && !rows.empty())
        active = 1;
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Count"), QString::number(rows.size()), QStringLiteral("0"));
    bag.WriteProperty(QStringLiteral("Active"), QString::number(active), QStringLiteral("0"));
    bag.WriteProperty(QStringLiteral("ActiveId"), activeId, none);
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
        bag.WriteProperty(indexed("Id", i + 1), profile.Id, none);
    }
    return BagFile::Frame(bag.Contents());
}

} // namespace

QString SealedProfiles::NewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::vector<cProfiles> SealedProfiles::Read(const PropertyBag &bag, qint16 &active, QString &activeId)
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
        profile.Id = text("Id", i);
        if (profile.Id.isEmpty()) {
            const auto before = std::count_if(profiles.begin(), profiles.end(), [&](const cProfiles &p) {
                return p.ProfileName == profile.ProfileName;
            });
            profile.Id = QUuid::createUuidV5(kEarlierBuildProfiles, profile.ProfileName + QLatin1Char('\n') +
                                                                        QString::number(before))
                             .toString(QUuid::WithoutBraces);
        }
        profiles.push_back(std::move(profile));
    }
    activeId = PropertyBag::toText(bag.ReadProperty(QStringLiteral("ActiveId"), QString()));
    if (activeId.isEmpty()) {
        if (active >= 1 && std::size_t(active) <= profiles.size())
            activeId = profiles[std::size_t(active - 1)].Id;
        return profiles;
    }
    const auto found = std::find_if(profiles.begin(), profiles.end(),
                                    [&](const cProfiles &profile) { return profile.Id == activeId; });
    active = found == profiles.end() ? qint16(0) : qint16(found - profiles.begin() + 1);
    return profiles;
}

SealedProfiles::SealedProfiles(const cProfileSettings &profiles, KeyFetch fetch)
    : m_storedKnown(profiles.m_stored.known), m_storedActiveId(profiles.m_stored.activeId)
{
    for (const auto &[item, values] : profiles.m_stored.profiles)
        m_stored.push_back(values);
    const qint16 active = profiles.Active();
    if (active >= 1 && active <= profiles.Count())
        m_activeId = profiles.Item(active)->Id;
    bool changed = !m_storedKnown || m_activeId != m_storedActiveId;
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

std::vector<SealedProfiles::Row> SealedProfiles::wholeRows(QString &activeId) const
{
    std::vector<Row> rows;
    for (const Current &current : m_current)
        rows.push_back({current.profile, {}});
    activeId = m_activeId;
    return rows;
}

std::vector<SealedProfiles::Row> SealedProfiles::merged(const PropertyBag &now, QString &activeId) const
{
    // Nothing read here: the file is this run's profiles.
    if (!m_storedKnown)
        return wholeRows(activeId);
    qint16 nowActive = 0;
    QString nowActiveId;
    std::vector<Row> rows;
    for (cProfiles &profile : Read(now, nowActive, nowActiveId)) {
        // One in clear (a file written by hand) is sealed by this write.
        if (!ProtectedData::IsProtected(profile.SealedPasswort))
            std::swap(profile.Passwort, profile.SealedPasswort);
        rows.push_back({std::move(profile), {}});
    }
    // A profile this run read is the row of its identity there now, whatever either copy named it.
    const auto rowOf = [&rows](const QString &id) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].profile.Id == id)
                return int(r);
        return -1;
    };

    std::vector<bool> gone(rows.size());
    std::vector<bool> kept(m_stored.size());
    std::vector<Row> added;
    for (const Current &current : m_current) {
        const cProfiles &ours = current.profile;
        if (current.stored < 0) {
            added.push_back({ours, {}});
            continue;
        }
        const cProfiles &stored = m_stored[std::size_t(current.stored)];
        kept[std::size_t(current.stored)] = true;
        const int r = rowOf(stored.Id);
        if (r < 0) {
            // Another copy removed it: so be it, unless this run changed it.
            if (!same(ours, stored))
                added.push_back({ours, {}});
            continue;
        }
        // Only the fields this run changed: another copy's change of another one stays.
        Row &row = rows[std::size_t(r)];
        cProfiles &there = row.profile;
        for (QString cProfiles::*field : {&cProfiles::ProfileName, &cProfiles::IP, &cProfiles::UserName,
                                          &cProfiles::HTTPPort, &cProfiles::TelnetPort})
            if (ours.*field != stored.*field)
                there.*field = ours.*field;
        if (ours.Passwort != stored.Passwort || ours.SealedPasswort != stored.SealedPasswort) {
            there.Passwort = ours.Passwort;
            there.SealedPasswort = ours.SealedPasswort;
            there.SealedPasswortTold = ours.SealedPasswortTold;
            continue;
        }
        // A password this run did not change stays as stored now: another copy may have changed it,
        // or sealed it with a new key. Where that key is not the one in place, this run's password
        // may seal it anew.
        if (!there.Passwort.isEmpty())
            continue;
        row.rescue = ours.Passwort;
        if (ours.SealedPasswortTold != stored.SealedPasswortTold &&
            there.SealedPasswort == stored.SealedPasswort)
            there.SealedPasswortTold = ours.SealedPasswortTold;
    }
    for (std::size_t s = 0; s < m_stored.size(); ++s)
        if (const int r = rowOf(m_stored[s].Id); !kept[s] && r >= 0)
            gone[std::size_t(r)] = true;

    // The active profile: this run's choice where it made one, else the one active there now.
    activeId = m_activeId != m_storedActiveId ? m_activeId : nowActiveId;
    std::vector<Row> result;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!gone[r])
            result.push_back(rows[r]);
    result.insert(result.end(), added.begin(), added.end());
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
        QString active;
        // No file now (another copy set it aside and has not written its own yet, or was killed
        // before it could): nothing to merge with, so this run's profiles are written whole, changed
        // or not, rather than leave none.
        const bool anew = whole || !now;
        try {
            rows = anew ? wholeRows(active) : merged(there, active);
        } catch (const RunTimeError &) {
            return StoredFileError::damaged(path);
        }
        const bool sealing = std::any_of(rows.begin(), rows.end(), [](const Row &row) {
            return !row.profile.Passwort.isEmpty() || !row.rescue.isEmpty();
        });
        if (!sealing) {
            if (m_changed || anew)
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
            if (m_changed || anew || rescued)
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
    stored.activeId = m_activeId;
    stored.known = true;
    profiles.m_stored = std::move(stored);
}

} // namespace qhs
