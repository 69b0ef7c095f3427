#include "core/profiles/cProfileSettings.h"

#include "core/dialogs/frmSplash.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/SealedProfiles.h"
#include "core/settings/BagFile.h"
#include "core/settings/ProgramState.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/ProtectedData.h"
#include "core/settings/SaveOnUnload.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/settings/UnreadableFile.h"
#include "core/settings/mdFolder.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace qhs {

namespace {

void tell(const QString &text)
{
    QMessageBox::warning(SplashWindow, QStringLiteral("QuillhavenSuite"), text, QMessageBox::Ok);
}

// Opens the stored passwords. One that can't be opened stays as it was stored, so that the next save
// keeps it, and is said once (the mark goes with it into the file): why no key at hand opens it.
// A key that can't be read now is said each time and marks nothing: they open once it can be read.
void openPasswords(const std::vector<cProfileSettings::ProfilePtr> &items)
{
    const bool sealed = std::any_of(items.begin(), items.end(), [](const cProfileSettings::ProfilePtr &p) {
        return ProtectedData::IsProtected(p->SealedPasswort);
    });
    QByteArray key;
    ProtectedData::KeyFound found = ProtectedData::KeyFound::Read;
    QString aside;
    QString unreadable;
    if (sealed) {
        try {
            key = ProtectedData::UserKey({}, &found, &aside);
        } catch (const RunTimeError &e) {
            unreadable = e.description();
        }
    }
    std::vector<cProfileSettings::ProfilePtr> untold;
    bool unopened = false;
    for (const cProfileSettings::ProfilePtr &profile : items) {
        if (const std::optional<QString> clear = ProtectedData::Open(profile->SealedPasswort, key)) {
            profile->Passwort = *clear;
            profile->SealedPasswort.clear();
            profile->SealedPasswortTold = false;
            continue;
        }
        unopened = true;
        if (!profile->SealedPasswortTold)
            untold.push_back(profile);
    }
    if (unopened && !unreadable.isEmpty()) {
        tell(mdLanguage::LoadLanguageString(4221).arg(unreadable));
        return;
    }
    if (untold.empty())
        return;
    QStringList names;
    for (const cProfileSettings::ProfilePtr &profile : untold) {
        profile->SealedPasswortTold = true;
        names << profile->ProfileName;
    }
    const QString keyFile = QDir::toNativeSeparators(ProtectedData::KeyFilePath());
    switch (found) {
    case ProtectedData::KeyFound::Replaced:
        break; // said when the damaged key was set aside
    case ProtectedData::KeyFound::ReplacedEmpty:
        tell(mdLanguage::LoadLanguageString(4220).arg(keyFile, QDir::toNativeSeparators(aside)));
        break;
    case ProtectedData::KeyFound::Made:
        tell(mdLanguage::LoadLanguageString(4480).arg(keyFile));
        break;
    case ProtectedData::KeyFound::Read:
        tell(mdLanguage::LoadLanguageString(4481).arg(names.join(QStringLiteral(", ")), keyFile));
        break;
    }
}

} // namespace

QString cProfileSettings::FilePath()
{
    return mdFolder::GetProgramDataFolder() + QStringLiteral("/profiles.dat");
}

cProfileSettings::ProfilePtr cProfileSettings::Add(const QString &ProfileName, const QString &IP,
                                                   const QString &UserName, const QString &Passwort,
                                                   const QString &TelnetPort, const QString &HTTPPort,
                                                   const QString &sKey)
{
    ProfilePtr profile;
    Proc("cProfileSettings", "Add", [&] {
        if (!sKey.isEmpty())
            for (const QString &key : m_keys)
                if (key == sKey)
                    throw RunTimeError(457,
                                       QStringLiteral("This key is already associated with an element of "
                                                      "this collection."),
                                       QStringLiteral("cProfileSettings"));
        auto created = std::make_shared<cProfiles>();
        created->ProfileName = ProfileName;
        created->IP = IP;
        created->UserName = UserName;
        created->Passwort = Passwort;
        created->TelnetPort = TelnetPort;
        created->HTTPPort = HTTPPort;
        created->Id = SealedProfiles::NewId();
        m_items.push_back(created);
        m_keys.push_back(sKey);
        m_active = static_cast<qint16>(m_items.size());
        profile = created;
    });
    return profile;
}

std::size_t cProfileSettings::indexOf(const QVariant &vntIndexKey) const
{
    if (vntIndexKey.typeId() == QMetaType::QString) {
        const QString key = vntIndexKey.toString();
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (!key.isEmpty() && m_keys[i] == key)
                return i;
    } else {
        bool ok = false;
        const qlonglong position = vntIndexKey.toLongLong(&ok);
        if (ok && position >= 1 && position <= Count())
            return static_cast<std::size_t>(position - 1);
    }
    throw RunTimeError(ErrSubscriptOutOfRange,
                       QStringLiteral("Subscript out of range: no profile %1.").arg(vntIndexKey.toString()),
                       QStringLiteral("cProfileSettings"));
}

cProfileSettings::ProfilePtr cProfileSettings::Item(const QVariant &vntIndexKey) const
{
    return m_items[indexOf(vntIndexKey)];
}

void cProfileSettings::Remove(const QVariant &vntIndexKey)
{
    const std::size_t index = indexOf(vntIndexKey);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(index));
}

void cProfileSettings::QueueSaveProfiles()
{
    const QString path = FilePath();
    const auto tell = [](const QString &line) {
        mdSettings::ShowNotSaved({line}, QApplication::activeWindow());
    };
    if (UnreadableFile::LeftInPlace(path)) {
        tell(StoredFileMessage(StoredFileError::leftInPlace(path)));
        return;
    }
    // The key is fetched on the queue's thread too: making a key flushes it.
    auto sealed = std::make_shared<const SealedProfiles>(*this, SealedProfiles::KeyFetch::AtWrite);
    if (!sealed->changed())
        return;
    // Counted as stored from now: a later save compares with what this one writes. One that fails
    // gives back what was stored before, where this collection is still the program's.
    const Stored before = m_stored;
    sealed->stored(*this);
    const std::weak_ptr<cProfileSettings> list =
        ProfileList.get() == this ? ProfileList : std::shared_ptr<cProfileSettings>();
    const auto failed = [tell, list, before](const QString &line) {
        if (const std::shared_ptr<cProfileSettings> profiles = list.lock())
            profiles->m_stored = before;
        tell(line);
    };
    StoredFileWriteQueue::Add(qApp, [sealed, path, failed]() -> StoredFileWriteQueue::Report {
        StoredFileError error;
        QString failure;
        try {
            error = sealed->write(path);
        } catch (const RunTimeError &e) {
            failure = path + QStringLiteral(": ") + e.description();
        }
        if (error)
            return [failed, error] { failed(StoredFileMessage(error)); };
        if (!failure.isEmpty())
            return [failed, failure] { failed(failure); };
        return {};
    });
}

void cProfileSettings::LoadProfiles()
{
    Proc("cProfileSettings", "LoadProfiles", [&] {
        m_items.clear();
        m_keys.clear();
        const QString path = FilePath();
        m_stored = Stored{{}, {}, true};
        if (!BagFile::Exists(path))
            return;
        std::vector<ProfilePtr> items;
        qint16 active = 0;
        QString activeId;
        const bool read = UnreadableFile::ReadOrSetAside(path, [&] {
            PropertyBag bag;
            bag.setContents(BagFile::Read(path));
            // Opened below, once the file is read.
            for (cProfiles &profile : SealedProfiles::Read(bag, active, activeId))
                items.push_back(std::make_shared<cProfiles>(std::move(profile)));
        });
        // An unreadable file leaves no profile, as on a first start.
        if (!read) {
            m_active = 0;
            return;
        }
        // As read: whether the user was told of a password, and one read in clear counts as not
        // stored, so that the next save seals it.
        std::vector<std::pair<bool, bool>> asRead; // (told, in clear)
        for (const ProfilePtr &profile : items)
            asRead.emplace_back(profile->SealedPasswortTold,
                                !profile->SealedPasswort.isEmpty() &&
                                    !ProtectedData::IsProtected(profile->SealedPasswort));
        openPasswords(items);
        Stored stored{{}, activeId, true};
        for (std::size_t i = 0; i < items.size(); ++i) {
            cProfiles values = *items[i];
            values.SealedPasswortTold = asRead[i].first;
            if (asRead[i].second)
                values.Passwort.clear();
            stored.profiles.emplace_back(items[i], values);
        }
        m_stored = std::move(stored);
        // Another copy removed the active profile: the first is, and this run's close stores that.
        if (active == 0 && !activeId.isEmpty() && !items.empty()) {
            active = 1;
            tell(mdLanguage::LoadLanguageString(4840).arg(items.front()->ProfileName));
        }
        m_active = active;
        for (const ProfilePtr &profile : items) {
            m_items.push_back(profile);
            m_keys.push_back(QString());
            if (qint32(m_items.size()) == m_active)
                CurrentProfile = profile;
        }
    });
}

} // namespace qhs
