// The steps a seed draws for the copies, and what each save must leave in the files.
#include "tests/core/CopiesRun.h"
#include "tests/support/FileBytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace storetest {

namespace model {

bool Run::command(Copy &copy, const QString &line)
{
    step(copy.process->name() + QStringLiteral(": ") + line);
    if (copy.process->run(line))
        return true;
    fault(copy.process->name() + QStringLiteral(" did not end \"") + line + QStringLiteral("\""));
    copy.alive = false;
    return false;
}

// The first copy makes the files every other copy starts from.
void Run::bootstrap()
{
    Copy first;
    first.process = std::make_unique<CopyProcess>(m_home, QStringLiteral("setup"));
    command(first, QStringLiteral("start"));
    addProfile(first);
    addProfile(first);
    for (const QString &key : kKeys) {
        first.settings[key] = 1 + draw(900);
        command(first, QStringLiteral("set %1 %2").arg(key).arg(first.settings[key]));
        first.dirtySettings.insert(key);
    }
    command(first, QStringLiteral("language Resource.English"));
    m_language = QStringLiteral("Resource.English");
    closeCopy(first);
}

Copy &Run::someCopy()
{
    std::vector<std::size_t> alive;
    for (std::size_t i = 0; i < m_copies.size(); ++i)
        if (m_copies[i].alive)
            alive.push_back(i);
    return m_copies[alive[std::size_t(draw(int(alive.size())))]];
}

Profile *Run::someProfile(Copy &copy)
{
    return copy.profiles.empty() ? nullptr : &copy.profiles[std::size_t(draw(int(copy.profiles.size())))];
}

void Run::addProfile(Copy &copy)
{
    Profile profile{++m_counter, QStringLiteral("P%1").arg(m_counter),
                    QStringLiteral("10.0.%1.%2").arg(m_seed % 200).arg(m_counter), freshName("pw")};
    command(copy, QStringLiteral("add %1 %2 %3").arg(profile.name, profile.ip, profile.pw));
    copy.profiles.push_back(profile);
    copy.changedIds.insert(profile.id);
    copy.renamedIds.insert(profile.id);
    copy.editedIds.insert(profile.id);
    copy.activeId = profile.id;
    m_chosen.insert(profile.id);
}

void Run::editProfile(Copy &copy, Profile &profile)
{
    profile.ip = QStringLiteral("10.1.%1.%2").arg(m_seed % 200).arg(++m_counter);
    profile.pw = freshName("pw");
    command(copy, QStringLiteral("edit %1 %2 %3").arg(profile.name, profile.ip, profile.pw));
    copy.changedIds.insert(profile.id);
    copy.editedIds.insert(profile.id);
}

// A change that the next save of that file writes.
void Run::change(Copy &copy, bool profiles)
{
    if (profiles) {
        if (Profile *profile = someProfile(copy))
            editProfile(copy, *profile);
        else
            addProfile(copy);
        return;
    }
    const QString key = kKeys[draw(int(kKeys.size()))];
    const auto stored = copy.storedSettings.find(key);
    do
        copy.settings[key] = 1 + draw(900);
    while (stored != copy.storedSettings.end() && copy.settings[key] == stored->second);
    copy.dirtySettings.insert(key);
    command(copy, QStringLiteral("set %1 %2").arg(key).arg(copy.settings[key]));
}

// A setting set back to the value the copy read or saved last: no change for its close to write.
void Run::setBack(Copy &copy)
{
    const QString key = kKeys[draw(int(kKeys.size()))];
    copy.settings[key] = copy.storedSettings.at(key);
    copy.dirtySettings.insert(key);
    command(copy, QStringLiteral("set %1 %2").arg(key).arg(copy.settings[key]));
}

void Run::doKind(int kind)
{
    Copy &copy = someCopy();
    Profile *profile = someProfile(copy);
    switch (Kind(kind)) {
    case Add:
        addProfile(copy);
        break;
    case Rename:
        if (!profile)
            return addProfile(copy);
        {
            const QString old = profile->name;
            profile->name = freshName("R");
            command(copy, QStringLiteral("rename %1 %2").arg(old, profile->name));
        }
        copy.changedIds.insert(profile->id);
        copy.renamedIds.insert(profile->id);
        break;
    case Edit:
        if (!profile)
            return addProfile(copy);
        editProfile(copy, *profile);
        break;
    case Remove: {
        if (copy.profiles.size() < 2)
            return addProfile(copy);
        const auto place = std::size_t(profile - copy.profiles.data());
        qsizetype active = 0;
        for (std::size_t i = 0; i < copy.profiles.size(); ++i)
            if (copy.profiles[i].id == copy.activeId)
                active = qsizetype(i) + 1;
        command(copy, QStringLiteral("remove %1").arg(profile->name));
        copy.removedIds.insert(profile->id);
        copy.changedIds.erase(profile->id);
        copy.profiles.erase(copy.profiles.begin() + qsizetype(place));
        // The dialog keeps the active one, else takes the one before: a choice of its own.
        if (qsizetype(place) + 1 <= active)
            --active;
        active = std::clamp<qsizetype>(active, 1, qsizetype(copy.profiles.size()));
        copy.activeId = copy.profiles[std::size_t(active - 1)].id;
        m_chosen.insert(copy.activeId);
        break;
    }
    case Choose:
        if (!profile)
            return addProfile(copy);
        command(copy, QStringLiteral("choose %1").arg(profile->name));
        copy.activeId = profile->id;
        m_chosen.insert(profile->id);
        break;
    case Setting:
        if (draw(5) == 0)
            setBack(copy);
        else
            change(copy, false);
        break;
    case Language: {
        const QString language =
            draw(2) ? QStringLiteral("Resource.German") : QStringLiteral("Resource.English");
        if (command(copy, QStringLiteral("language ") + language))
            m_language = language;
        break;
    }
    case Decline: {
        const QString guid = QStringLiteral("{%1-%2}").arg(m_seed).arg(++m_counter);
        if (command(copy, QStringLiteral("decline ") + guid))
            m_declined << guid;
        break;
    }
    case SaveProfiles:
        if (command(copy, QStringLiteral("saveprofiles")))
            profilesSaved(copy);
        break;
    case BarLayout: {
        // A band's grip dragged sideways, now and then up or down a row as well.
        const int dy = draw(3) == 0 ? (draw(2) ? 30 : -30) : 0;
        if (command(copy, QStringLiteral("drag %1 %2 %3").arg(1 + draw(2)).arg(10 + draw(150)).arg(dy))) {
            copy.layout = copy.process->layout;
            copy.layoutChanged = true;
            step(copy.process->name() + QStringLiteral(": the layout is now ") + copy.layout.left(8));
        }
        break;
    }
    case Stop:
    case Kill:
        stopOrKill(kind == Stop);
        break;
    case Damage: {
        const QString file = draw(2) ? kUserFile : kProfilesFile;
        DamagedFile &damage = m_damage[file];
        damage.pending = true;
        damage.asideByKilled = false;
        damage.bytes = "not a file of this program " + QByteArray::number(++m_counter);
        step(QStringLiteral("damage ") + file);
        testsupport::writeRaw(dataFolder() + QLatin1Char('/') + file, damage.bytes);
        break;
    }
    }
}

// A copy saves a file that it merged already, and stops (past the lock's bound, while another copy
// saves the same values and others) or is killed just before its replace.
void Run::stopOrKill(bool stop)
{
    Copy &copy = someCopy();
    const bool profiles = draw(2) != 0;
    const QString file = profiles ? kProfilesFile : kUserFile;
    // The close writes profiles.dat before user.dat: saved first, it is not what stops.
    if (!profiles && command(copy, QStringLiteral("saveprofiles")))
        profilesSaved(copy);
    change(copy, profiles);
    if (!command(copy, (stop ? QStringLiteral("stopat ") : QStringLiteral("killat ")) + file))
        return;
    const QString save = profiles ? QStringLiteral("saveprofiles") : QStringLiteral("close");
    step(copy.process->name() + QStringLiteral(": ") + save + (stop ? " (stops)" : " (is killed)"));
    if (!stop) {
        // A damaged file is set aside before the new one is made, where the kill comes.
        if (m_damage[file].pending) {
            m_damage[file].asideByKilled = true;
            m_damage[file].unsaid << m_damage[file].bytes;
        }
        // So is a damaged profiles.dat that the close wrote before it: the close says so only at its
        // end.
        const bool profilesAside = !profiles && m_damage[kProfilesFile].pending;
        if (!copy.process->runUntilKilled(save)) {
            fault(copy.process->name() + QStringLiteral(" was not killed at its replace"));
        } else if (!profiles) {
            closeSavedUpToSettings(copy);
            if (profilesAside && !m_damage[kProfilesFile].pending)
                m_damage[kProfilesFile].unsaid << m_damage[kProfilesFile].bytes;
        }
        copy.alive = false;
        return;
    }
    if (!copy.process->runUntilStopped(save)) {
        fault(copy.process->name() + QStringLiteral(" did not stop at its replace"));
        copy.alive = false;
        return;
    }
    if (!profiles)
        closeSavedUpToSettings(copy);
    // Another copy changes the same value and another one, and saves them past the bound.
    copy.alive = false;
    std::vector<Copy *> others;
    for (Copy &other : m_copies)
        if (other.alive)
            others.push_back(&other);
    if (!others.empty()) {
        Copy &other = *others[std::size_t(draw(int(others.size())))];
        if (profiles) {
            auto same = std::find_if(other.profiles.begin(), other.profiles.end(), [&](const Profile &p) {
                return !copy.changedIds.empty() && p.id == *copy.changedIds.begin();
            });
            if (same != other.profiles.end())
                editProfile(other, *same);
            addProfile(other);
            if (command(other, QStringLiteral("saveprofiles")))
                profilesSaved(other);
        } else {
            for (const QString &key : copy.dirtySettings) {
                other.settings[key] = 1 + draw(900);
                other.dirtySettings.insert(key);
                command(other, QStringLiteral("set %1 %2").arg(key).arg(other.settings[key]));
            }
            // And one the stopped copy left alone.
            for (const QString &key : kKeys)
                if (!copy.dirtySettings.count(key)) {
                    other.settings[key] = 1 + draw(900);
                    other.dirtySettings.insert(key);
                    command(other, QStringLiteral("set %1 %2").arg(key).arg(other.settings[key]));
                    break;
                }
            closeCopy(other);
        }
    }
    step(copy.process->name() + QStringLiteral(" goes on"));
    copy.alive = true;
    if (!copy.process->resume(30000)) {
        fault(copy.process->name() + QStringLiteral(" did not end its save after it went on"));
        copy.alive = false;
        return;
    }
    if (profiles) {
        profilesSaved(copy);
    } else {
        settingsSaved(copy);
        ended(copy);
    }
}

// The close writes the layout and profiles.dat before it comes to user.dat.
void Run::closeSavedUpToSettings(Copy &copy)
{
    layoutSaved(copy);
    profilesSaved(copy, true);
}

void Run::closeCopy(Copy &copy)
{
    if (command(copy, QStringLiteral("close"))) {
        closeSavedUpToSettings(copy);
        settingsSaved(copy);
    }
    ended(copy);
}

// After its close a copy ends of itself, and cleanly.
void Run::ended(Copy &copy)
{
    if (!copy.process->endedCleanly())
        fault(copy.process->name() + QStringLiteral(" did not end cleanly after its close"));
    copy.alive = false;
}

// A save from the dialogs writes where the copy changed something; the close also where it holds
// passwords (every copy here does), which a damaged file has them written whole.
void Run::profilesSaved(Copy &copy, bool atClose)
{
    const bool changed =
        !copy.changedIds.empty() || !copy.removedIds.empty() || copy.activeId != copy.storedActiveId;
    DamagedFile &damage = m_damage[kProfilesFile];
    if (!changed && !(atClose && damage.pending))
        return;
    if (damage.pending) {
        // Set aside: this run's profiles are written whole.
        damage.pending = false;
        damage.overwritten << damage.bytes;
        for (auto &[id, expected] : m_profiles)
            expected.state = Expected::Absent;
        for (const Profile &profile : copy.profiles)
            m_profiles[profile.id] = {Expected::Present, profile};
    } else {
        // Only the fields the copy changed; one another copy removed comes back as this copy has it,
        // with its identity, so that later saves of other copies change it field by field again.
        for (const Profile &profile : copy.profiles) {
            if (!copy.changedIds.count(profile.id))
                continue;
            const auto known = m_profiles.find(profile.id);
            if (known == m_profiles.end() || known->second.state != Expected::Present) {
                m_profiles[profile.id] = {Expected::Present, profile};
                continue;
            }
            Profile &values = known->second.values;
            if (copy.renamedIds.count(profile.id))
                values.name = profile.name;
            if (copy.editedIds.count(profile.id)) {
                values.ip = profile.ip;
                values.pw = profile.pw;
            }
        }
        for (const int id : copy.removedIds)
            m_profiles[id].state = Expected::Absent;
    }
    copy.changedIds.clear();
    copy.removedIds.clear();
    copy.renamedIds.clear();
    copy.editedIds.clear();
    copy.storedActiveId = copy.activeId;
}

// The close writes user.dat where a value is not the one the copy read or saved last: one set back
// to that is no change.
void Run::settingsSaved(Copy &copy)
{
    std::set<QString> changed;
    for (const QString &key : copy.dirtySettings) {
        const auto stored = copy.storedSettings.find(key);
        if (stored == copy.storedSettings.end() || stored->second != copy.settings.at(key))
            changed.insert(key);
    }
    copy.dirtySettings.clear();
    if (changed.empty())
        return;
    copy.storedSettings = copy.settings;
    DamagedFile &damage = m_damage[kUserFile];
    const bool whole = damage.pending;
    if (whole) {
        damage.pending = false;
        damage.overwritten << damage.bytes;
    }
    for (const QString &key : kKeys)
        if (whole || changed.count(key))
            m_settings[key] = copy.settings.at(key);
}

// A layout is written whole, and only where the copy moved a band: the last such close stands.
void Run::layoutSaved(Copy &copy)
{
    if (copy.layoutChanged)
        m_layout = copy.layout;
    copy.layoutChanged = false;
}

QString Run::layoutOnDisk() const
{
    const QString path = dataFolder() + QLatin1Char('/') + kLayoutFile;
    return QFileInfo::exists(path)
               ? QString::fromLatin1(
                     QCryptographicHash::hash(testsupport::readAll(path), QCryptographicHash::Sha1).toHex())
               : QStringLiteral("(none)");
}

Outcome Run::go()
{
    QDir().mkpath(dataFolder());
    QDir().mkpath(m_home + QStringLiteral("/cache"));
    bootstrap();
    m_layout = layoutOnDisk();
    const int copies = 2 + draw(2);
    for (int i = 0; i < copies; ++i) {
        Copy copy;
        copy.process = std::make_unique<CopyProcess>(m_home, QStringLiteral("copy %1").arg(i + 1));
        copy.settings = copy.storedSettings = m_settings;
        for (const auto &[id, expected] : m_profiles)
            if (expected.state == Expected::Present)
                copy.profiles.push_back(expected.values);
        copy.activeId = copy.storedActiveId = *m_chosen.rbegin();
        m_copies.push_back(std::move(copy));
        command(m_copies.back(), QStringLiteral("start"));
    }
    const int steps = 5 + draw(8);
    const int forcedAt = draw(steps);
    for (int i = 0; i < steps; ++i) {
        // Stopping and killing are slow or end a copy: rare where not forced.
        int kind = i == forcedAt ? m_forced : draw(kKinds);
        if ((kind == Stop || kind == Kill) && i != forcedAt && draw(4) != 0)
            kind = Setting;
        if (std::none_of(m_copies.begin(), m_copies.end(), [](const Copy &c) { return c.alive; }))
            break;
        step(QStringLiteral("-- ") + QLatin1String(kKindNames[kind]));
        doKind(kind);
    }
    // The rest close in any order.
    std::vector<Copy *> open;
    for (Copy &copy : m_copies)
        if (copy.alive)
            open.push_back(&copy);
    while (!open.empty()) {
        const auto next = open.begin() + draw(int(open.size()));
        closeCopy(**next);
        open.erase(next);
    }
    check();
    return m_outcome;
}

} // namespace model

Outcome RunSeed(quint64 seed, int forcedKind, const QString &home)
{
    return model::Run(seed, forcedKind, home).go();
}

} // namespace storetest
