#pragma once
// One seed's run of copies on one data folder, as the model knows it: the steps it draws and what
// each save must leave in the files (CopiesModel.cpp), and the check of the files once every copy
// has ended (CopiesCheck.cpp).
#include "tests/core/CopiesModel.h"
#include "tests/core/CopyProcess.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace storetest::model {

enum Kind {
    Add,
    Rename,
    Edit,
    Remove,
    Choose,
    Setting,
    Language,
    Decline,
    SaveProfiles,
    Stop,
    Kill,
    Damage,
    BarLayout
};
inline constexpr const char *kKindNames[kKinds] = {"add",     "rename",   "edit",    "remove",       "choose",
                                                   "setting", "language", "decline", "saveprofiles", "stop",
                                                   "kill",    "damage",   "layout"};
inline const QStringList kKeys = {QStringLiteral("Vol1"), QStringLiteral("Vol2"),
                                  QStringLiteral("EPGEntries"), QStringLiteral("AutoRefreshTime")};
inline const QString kUserFile = QStringLiteral("user.dat");
inline const QString kProfilesFile = QStringLiteral("profiles.dat");
inline const QString kLayoutFile = QStringLiteral("VLCBar.xml");

struct Profile
{
    int id = 0;
    QString name, ip, pw;
};

// One copy as the test knows it: its values, and what it changed since it read or saved them.
struct Copy
{
    std::unique_ptr<CopyProcess> process;
    bool alive = true;
    std::map<QString, int> settings;
    std::set<QString> dirtySettings;
    std::map<QString, int> storedSettings; // as it read or saved them
    std::vector<Profile> profiles;
    int activeId = 0;
    std::set<int> changedIds, removedIds;
    std::set<int> renamedIds, editedIds; // which fields: the name, the address and password
    int storedActiveId = 0; // the active one as it read or saved it: choosing that one again is no change
    QString layout;         // the hash of the bar's layout after its last drag
    bool layoutChanged = false;
};

// What the files must hold: a profile present with its values, or gone.
struct Expected
{
    enum State { Present, Absent } state = Present;
    Profile values;
};

// A damaged file: its bytes, and whether a save has written over it since.
struct DamagedFile
{
    bool pending = false;
    bool asideByKilled = false; // the pending one set aside by a copy killed in its save
    QList<QByteArray> unsaid;   // damaged contents set aside by copies killed before they said so
    QByteArray bytes;
    QList<QByteArray> overwritten; // damaged contents a save has set aside
};

class Run
{
public:
    Run(quint64 seed, int forcedKind, const QString &home)
        : m_random(seed), m_seed(seed), m_forced(forcedKind), m_home(home)
    {
    }

    Outcome go();

private:
    QString dataFolder() const { return m_home + QStringLiteral("/data/QuillhavenSuite"); }
    int draw(int bound) { return int(m_random.bounded(bound)); }
    void step(const QString &text) { m_outcome.steps << text; }
    void fault(const QString &text) { m_outcome.faults << text; }
    bool command(Copy &copy, const QString &line);

    void bootstrap();
    Copy &someCopy();
    void doKind(int kind);
    Profile *someProfile(Copy &copy);
    QString freshName(const char *prefix) { return QLatin1String(prefix) + QString::number(++m_counter); }
    void change(Copy &copy, bool profiles);
    void setBack(Copy &copy);
    void addProfile(Copy &copy);
    void editProfile(Copy &copy, Profile &profile);
    void stopOrKill(bool stop);
    void closeCopy(Copy &copy);
    void closeSavedUpToSettings(Copy &copy);
    void ended(Copy &copy);

    void profilesSaved(Copy &copy, bool atClose = false);
    void settingsSaved(Copy &copy);
    void layoutSaved(Copy &copy);
    QString layoutOnDisk() const;

    void check();
    bool stillDamaged(const QString &file, const QString &path);
    void checkSettings();
    void checkProfiles();
    void checkOthers();
    void checkLayout();

    QRandomGenerator m_random;
    quint64 m_seed;
    int m_forced;
    QString m_home;
    Outcome m_outcome;
    std::vector<Copy> m_copies;
    int m_counter = 0;

    std::map<QString, int> m_settings;
    std::map<int, Expected> m_profiles;
    std::set<int> m_chosen;
    QString m_language;
    QStringList m_declined;
    QString m_layout; // the hash of the layout file the last close that changed it wrote
    std::map<QString, DamagedFile> m_damage;
    QStringList m_seen; // what the check's own reads said
};

} // namespace storetest::model
