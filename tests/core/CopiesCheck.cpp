// The check of the files once every copy has ended: each read as the next start reads it.
#include "core/helpers/mdLanguage.h"
#include "core/profiles/SealedProfiles.h"
#include "core/profiles/cProfileSettings.h"
#include "core/settings/BagFile.h"
#include "core/settings/ProgramState.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/mdSettings.h"
#include "core/update/mdUpdateCheck.h"
#include "tests/core/CopiesRun.h"
#include "tests/support/FileBytes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>

namespace storetest::model {

namespace {

// Answers every message box the check's own reads show, as a fault.
class Answerer
{
public:
    explicit Answerer(QStringList &seen)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [&seen] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                    seen << box->text();
                    box->done(QMessageBox::Ok);
                }
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// A damaged file no save wrote over since: as it was, or gone where a copy killed in its save had set
// it aside already.
bool untouchedSinceDamaged(const DamagedFile &damage, const QString &path)
{
    if (damage.asideByKilled && !QFileInfo::exists(path))
        return true;
    return testsupport::readAll(path) == damage.bytes;
}

} // namespace

void Run::check()
{
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + QStringLiteral("/data")));
    QStringList &seen = m_seen;
    {
        const Answerer answerer(seen);
        checkSettings();
        checkProfiles();
        checkOthers();
        checkLayout();
    }
    for (const QString &text : seen)
        fault(QStringLiteral("reading the files said: ") + text);
    qputenv("XDG_DATA_HOME", home);
}

// Whether the file was damaged and no save wrote it since: then it must be as damaged.
bool Run::stillDamaged(const QString &file, const QString &path)
{
    if (!m_damage[file].pending)
        return false;
    if (!untouchedSinceDamaged(m_damage[file], path))
        fault(file + QStringLiteral(", damaged and not saved since, was written over"));
    return true;
}

void Run::checkSettings()
{
    const QString path = qhs::mdSettings::FilePath();
    if (stillDamaged(kUserFile, path))
        return;
    qhs::PropertyBag bag;
    try {
        bag.setContents(qhs::BagFile::Read(path));
    } catch (const std::exception &) {
        return fault(QStringLiteral("user.dat is not whole"));
    }
    for (const QString &key : kKeys) {
        // A value equal to the key's default is left out and reads as that default.
        static const std::map<QString, QString> defaults = {
            {QStringLiteral("Vol1"), QStringLiteral("50")},
            {QStringLiteral("Vol2"), QStringLiteral("50")},
            {QStringLiteral("AutoRefreshTime"), QStringLiteral("1")},
            {QStringLiteral("EPGEntries"), QStringLiteral("3")}};
        const auto fallback = defaults.find(key);
        const QString value = qhs::PropertyBag::toText(
            bag.ReadProperty(key, fallback != defaults.end() ? fallback->second : QStringLiteral("(none)")));
        if (value != QString::number(m_settings.at(key)))
            fault(QStringLiteral("user.dat holds %1=%2, the last save wrote %3")
                      .arg(key, value)
                      .arg(m_settings.at(key)));
    }
}

void Run::checkProfiles()
{
    const QString path = qhs::cProfileSettings::FilePath();
    if (stillDamaged(kProfilesFile, path))
        return;
    const auto list = std::make_shared<qhs::cProfileSettings>();
    try {
        qhs::PropertyBag bag;
        bag.setContents(qhs::BagFile::Read(path));
        qint16 active = 0;
        QString activeId;
        qhs::SealedProfiles::Read(bag, active, activeId);
    } catch (const std::exception &) {
        return fault(QStringLiteral("profiles.dat is not whole"));
    }
    const qsizetype said = m_seen.size();
    list->LoadProfiles();
    // The first profile is made active, and that said, where the active one was removed.
    QCoreApplication::processEvents();
    if (list->Active() == 1)
        m_seen = m_seen.mid(0, said);
    std::map<QString, int> found; // name -> place
    for (int i = 1; i <= list->Count(); ++i) {
        const auto profile = list->Item(i);
        if (found.count(profile->ProfileName))
            fault(QStringLiteral("profile %1 is there twice").arg(profile->ProfileName));
        found[profile->ProfileName] = i;
    }
    std::set<QString> expectedNames;
    for (const auto &[id, expected] : m_profiles) {
        if (expected.state == Expected::Absent)
            continue;
        const Profile &values = expected.values;
        expectedNames.insert(values.name);
        const auto at = found.find(values.name);
        if (at == found.end()) {
            fault(QStringLiteral("profile %1 is lost").arg(values.name));
            continue;
        }
        const auto profile = list->Item(at->second);
        if (profile->IP != values.ip || profile->Passwort != values.pw)
            fault(QStringLiteral("profile %1 holds %2/%3, the last save wrote %4/%5")
                      .arg(values.name, profile->IP, profile->Passwort, values.ip, values.pw));
    }
    for (const auto &[name, place] : found)
        if (!expectedNames.count(name))
            fault(QStringLiteral("profile %1 should not be there").arg(name));
    const qint16 active = list->Active();
    // Copies that each removed a different profile may together remove all: the next start then asks
    // for a first one, as on a first run.
    if (list->Count() == 0 && active == 0)
        return;
    if (active < 1 || active > list->Count())
        return fault(
            QStringLiteral("the active profile %1 is none of the %2").arg(active).arg(list->Count()));
    const QString name = list->Item(active)->ProfileName;
    const bool chosen = std::any_of(m_profiles.begin(), m_profiles.end(), [&](const auto &entry) {
        return entry.second.values.name == name && m_chosen.count(entry.first);
    });
    if (!chosen && active != 1)
        fault(QStringLiteral("the active profile %1 is one no copy chose").arg(name));
}

void Run::checkOthers()
{
    qhs::mdLanguage::LoadLanguage();
    if (qhs::LanguageId != m_language)
        fault(QStringLiteral("the language is %1, the last save wrote %2").arg(qhs::LanguageId, m_language));
    const QByteArray declined = testsupport::readAll(qhs::mdUpdateCheck::FilePath());
    for (const QString &guid : m_declined)
        if (!declined.contains((guid + QStringLiteral("\r\n")).toUtf8()))
            fault(QStringLiteral("the declined update %1 is lost").arg(guid));
    // Whatever was set aside was said, and a damaged file a save wrote over is kept.
    QStringList messages;
    for (const Copy &copy : m_copies) {
        messages << copy.process->messages;
        for (const QString &failure : copy.process->failures)
            fault(failure);
    }
    QList<QByteArray> kept;
    const QDir folder(dataFolder());
    for (const QString &name : folder.entryList({QStringLiteral("*.damaged*")}, QDir::Files)) {
        kept << testsupport::readAll(folder.filePath(name));
        const auto damaged = m_damage.find(name.section(QLatin1String(".damaged"), 0, 0));
        if (damaged != m_damage.end() && damaged->second.unsaid.contains(kept.last()))
            continue;
        if (std::none_of(messages.begin(), messages.end(),
                         [&](const QString &m) { return m.contains(name); }))
            fault(name + QStringLiteral(" was set aside without a message that says so"));
    }
    for (const auto &[file, damage] : m_damage)
        for (const QByteArray &bytes : damage.overwritten)
            if (!kept.contains(bytes))
                fault(
                    QStringLiteral("the damaged %1 was not set aside by the save that came after").arg(file));
}

void Run::checkLayout()
{
    if (const QString now = layoutOnDisk(); now != m_layout)
        fault(
            QStringLiteral("VLCBar.xml is %1, the last close that moved a band wrote %2").arg(now, m_layout));
}

} // namespace storetest::model
