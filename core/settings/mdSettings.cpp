/*
 * Loads the program-wide UserSettings from user.dat and saves them back, through one table of
 * keys. Each Key ties a name to a member accessor, to the form it is written in and read back as,
 * and to its two defaults. Properties_Load fills UserSettings from the file and keeps the bag it
 * read in storedSettings as the baseline. SettingsChanges compares what this run would store with
 * that baseline. write merges only the changed keys onto the file as it is on the disk at save
 * time, and stored() then makes this run's values the new baseline.
 */
#include "core/settings/mdSettings.h"

#include "core/errors/ErrorPattern.h"
#include "core/settings/BagFile.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileWriteBack.h"
#include "core/settings/UnreadableFile.h"
#include "core/settings/mdFolder.h"

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

namespace qhs::mdSettings {

namespace {

using S = cUserSettings;
using Field = std::variant<qint16 &(*)(S &), qint32 &(*)(S &), QString &(*)(S &)>;

// How a value is written: as its decimal text, as a 16-bit or a 32-bit number, or a text as is.
enum class Stored { Txt, Number16, Number32 };
// How it is read back.
enum class ReadAs { Int16, Int32, Str };

// One table entry. writeDefault is the default given to WriteProperty when saving, and readDefault
// is what ReadProperty gives for a missing key when loading. They may differ: FromRect.Left is
// written against "-9" but read back as 1260 when missing.
struct Key
{
    const char *name;
    Field field;
    Stored stored;
    ReadAs readAs;
    PropValue writeDefault;
    PropValue readDefault;
};

// Makes a captureless lambda that returns a reference to the member. It converts only to the Field
// function pointer whose type matches the member's declared type (qint16, qint32 or QString), and
// that pointer picks the variant alternative.
#define QHS_FIELD(member) [](S &s) -> decltype(s.member) & { return s.member; }

// Wraps Latin-1 text as a PropValue, so a default given this way is stored and compared as text.
PropValue t(const char *text)
{
    return QString::fromLatin1(text);
}

// Every key of user.dat in the order written and read. Settings held in 32 bits are read back
// through the 32-bit conversion, so every value the program stores loads again.
std::vector<Key> keyTable()
{
    // The folder defaults are looked up each time the table is built, so they follow the current
    // standard locations, as Properties_Load's own defaults do.
    const QString downloads = mdFolder::GetRecordingsStartFolder();
    const QString pictures = mdFolder::GetMyPicturesFolder();
    using enum Stored;
    using enum ReadAs;
    // The order here is the order of m_order, and so the order of keys in a saved file. A file
    // that lacks FromRect.Left loads 1260, while having no file at all leaves the initialiser's
    // -9.
    std::vector<Key> keys = {
        {"SplitterMain", QHS_FIELD(SplitterMain), Txt, Int32, t(""), qint32(346)},
        {"SplitterMiddle", QHS_FIELD(SplitterMiddle), Txt, Int32, t(""), qint32(417)},
        {"lm_cSplitVistrelTop", QHS_FIELD(lm_cSplitVistrelTop), Txt, Int32, t(""), qint32(415)},
        {"lm_cSplitVideoManagerTop", QHS_FIELD(lm_cSplitVideoManagerTop), Txt, Int32, t(""), qint32(417)},
        {"lm_cSplitVideoManagerTopRight", QHS_FIELD(lm_cSplitVideoManagerTopRight), Txt, Int32, t(""),
         qint32(152)},
        {"vbalColumnTreeView1_Column1", QHS_FIELD(vbalColumnTreeView1_Column1), Txt, Int32, t(""),
         qint32(500)},
        {"vbalColumnTreeView1_Column2", QHS_FIELD(vbalColumnTreeView1_Column2), Txt, Int32, t(""),
         qint32(100)},
        {"vbalColumnTreeView1_Column3", QHS_FIELD(vbalColumnTreeView1_Column3), Txt, Int32, t(""),
         qint32(100)},
        {"FromRect.Left", QHS_FIELD(FromRect.Left), Txt, Int32, t("-9"), qint32(1260)},
        {"FromRect.Top", QHS_FIELD(FromRect.Top), Txt, Int32, t("-9"), qint32(105)},
        {"FromRect.Right", QHS_FIELD(FromRect.Right), Txt, Int32, t("-9"), qint32(12840)},
        {"FromRect.Bottom", QHS_FIELD(FromRect.Bottom), Txt, Int32, t("-9"), qint32(10575)},
        {"WindowState", QHS_FIELD(WindowState), Txt, Int16, qint16(2), qint16(2)},
        {"ColumnTime", QHS_FIELD(ColumnTime), Txt, Int16, qint16(100), qint16(100)},
        {"Columngenre", QHS_FIELD(Columngenre), Txt, Int16, qint16(100), qint16(100)},
        {"Columnsendung", QHS_FIELD(Columnsendung), Txt, Int16, qint16(350), qint16(350)},
        {"Vol1", QHS_FIELD(Vol1), Txt, Int16, qint16(50), qint16(50)},
        {"Vol2", QHS_FIELD(Vol2), Txt, Int16, qint16(50), qint16(50)},
        {"WindowMax", QHS_FIELD(WindowMax), Txt, Int16, t("0"), qint16(0)},
        {"AOT", QHS_FIELD(AOT), Txt, Int16, t("0"), qint16(0)},
        {"ExternalTelnet", QHS_FIELD(ExternalTelnet), Txt, Int32, t("1"), qint16(1)},
        {"TelnetAutoLogin", QHS_FIELD(TelnetAutoLogin), Txt, Int16, t("1"), t("1")},
        {"TelnetExternalPath", QHS_FIELD(TelnetExternalPath), Txt, Str, t(""), t("")},
        {"GUID", QHS_FIELD(GUID), Txt, Str, t(""), t("")},
        {"AutoRefresh", QHS_FIELD(AutoRefresh), Txt, Int16, t("1"), t("1")},
        {"AutoRefreshTime", QHS_FIELD(AutoRefreshTime), Txt, Int16, t("1"), t("1")},
        {"EPGEntries", QHS_FIELD(EPGEntries), Txt, Int16, t("3"), t("3")},
        {"RadioVisual", QHS_FIELD(RadioVisual), Txt, Int16, t("1"), t("1")},
        {"grdDownloadQueue_IconStatus_Width", QHS_FIELD(grdDownloadQueue_IconStatus_Width), Txt, Int16,
         t("20"), t("20")},
        {"grdDownloadQueue_IconStatus_Position", QHS_FIELD(grdDownloadQueue_IconStatus_Position), Txt, Int16,
         t("1"), t("1")},
        {"grdDownloadQueue_Name_Width", QHS_FIELD(grdDownloadQueue_Name_Width), Txt, Int16, t("100"),
         t("100")},
        {"grdDownloadQueue_Name_Position", QHS_FIELD(grdDownloadQueue_Name_Position), Txt, Int16, t("2"),
         t("2")},
        {"grdDownloadQueue_Size_Width", QHS_FIELD(grdDownloadQueue_Size_Width), Txt, Int16, t("70"), t("70")},
        {"grdDownloadQueue_Size_Position", QHS_FIELD(grdDownloadQueue_Size_Position), Txt, Int16, t("3"),
         t("3")},
        {"grdDownloadQueue_FilesCount_Width", QHS_FIELD(grdDownloadQueue_FilesCount_Width), Txt, Int16,
         t("70"), t("70")},
        {"grdDownloadQueue_FilesCount_Position", QHS_FIELD(grdDownloadQueue_FilesCount_Position), Txt, Int16,
         t("4"), t("4")},
        {"grdDownloadQueue_IP_Width", QHS_FIELD(grdDownloadQueue_IP_Width), Txt, Int16, t("100"), t("100")},
        {"grdDownloadQueue_IP_position", QHS_FIELD(grdDownloadQueue_IP_position), Txt, Int16, t("5"), t("5")},
        {"grdDownloadQueue_Source_Width", QHS_FIELD(grdDownloadQueue_Source_Width), Txt, Int16, t("250"),
         t("250")},
        {"grdDownloadQueue_Source_Position", QHS_FIELD(grdDownloadQueue_Source_Position), Txt, Int16, t("6"),
         t("6")},
        {"grdDownloadQueue_Destination_Width", QHS_FIELD(grdDownloadQueue_Destination_Width), Txt, Int16,
         t("250"), t("250")},
        {"grdDownloadQueue_Destination_Position", QHS_FIELD(grdDownloadQueue_Destination_Position), Txt,
         Int16, t("7"), t("7")},
        {"grdDownloadQueue_Status_Width", QHS_FIELD(grdDownloadQueue_Status_Width), Txt, Int16, t("100"),
         t("100")},
        {"grdDownloadQueue_Status_Position", QHS_FIELD(grdDownloadQueue_Status_Position), Txt, Int16, t("8"),
         t("8")},
        {"grdDownloadQueue_Progress_Width", QHS_FIELD(grdDownloadQueue_Progress_Width), Txt, Int16, t("100"),
         t("100")},
        {"grdDownloadQueue_Progress_Position", QHS_FIELD(grdDownloadQueue_Progress_Position), Txt, Int16,
         t("9"), t("9")},
        {"grdDownloadQueue_Elapsed_Width", QHS_FIELD(grdDownloadQueue_Elapsed_Width), Txt, Int16, t("100"),
         t("100")},
        {"grdDownloadQueue_Elapsed_Position", QHS_FIELD(grdDownloadQueue_Elapsed_Position), Txt, Int16,
         t("10"), t("10")},
        {"grdDownloadQueue_Left_Width", QHS_FIELD(grdDownloadQueue_Left_Width), Txt, Int16, t("100"),
         t("100")},
        {"grdDownloadQueue_Left_Position", QHS_FIELD(grdDownloadQueue_Left_Position), Txt, Int16, t("11"),
         t("11")},
        {"grdDownloadQueue_Speed_Width", QHS_FIELD(grdDownloadQueue_Speed_Width), Txt, Int16, t("100"),
         t("100")},
        {"grdDownloadQueue_Speed_Position", QHS_FIELD(grdDownloadQueue_Speed_Position), Txt, Int16, t("12"),
         t("12")},
        {"MarrowbyInitialDir", QHS_FIELD(MarrowbyInitialDir), Txt, Str, downloads, downloads},
        {"EnableMarrowbyInitialDir", QHS_FIELD(EnableMarrowbyInitialDir), Number16, Int16, t("1"), t("1")},
        {"CorvathInitialDir", QHS_FIELD(CorvathInitialDir), Txt, Str, pictures, pictures},
        {"EnableCorvathInitialDir", QHS_FIELD(EnableCorvathInitialDir), Number16, Int16, t("1"), t("1")},
        {"iSaveScreenShotAutomatically", QHS_FIELD(iSaveScreenShotAutomatically), Number16, Int16, t("0"),
         t("0")},
        {"iSHowScreenShotAutomaticallyAR", QHS_FIELD(iSHowScreenShotAutomaticallyAR), Number16, Int16, t("1"),
         t("1")},
        {"RCRect.bottom", QHS_FIELD(RCRect.bottom), Number32, Int32, t("-9"), t("-9")},
        {"RCRect.left", QHS_FIELD(RCRect.left), Number32, Int32, t("-9"), t("-9")},
        {"RCRect.right", QHS_FIELD(RCRect.right), Number32, Int32, t("-9"), t("-9")},
        {"RCRect.top", QHS_FIELD(RCRect.top), Number32, Int32, t("-9"), t("-9")},
        {"StartVLCStreamingAfterProfileChange", QHS_FIELD(StartVLCStreamingAfterProfileChange), Number16,
         Int16, t("0"), t("0")},
        {"StartVLCStreamingAfterSwitching", QHS_FIELD(StartVLCStreamingAfterSwitching), Number16, Int16,
         t("1"), t("1")},
        {"StartVLCStreamingAfterStarting", QHS_FIELD(StartVLCStreamingAfterStarting), Number16, Int16, t("1"),
         t("1")},
        {"grdMovies_MovieName_Width", QHS_FIELD(grdMovies_MovieName_Width), Txt, Int32, t("160"), t("160")},
        {"grdMovies_MovieName_Position", QHS_FIELD(grdMovies_MovieName_Position), Txt, Int32, t("1"), t("1")},
        {"grdMovies_Size_Width", QHS_FIELD(grdMovies_Size_Width), Txt, Int32, t("70"), t("70")},
        {"grdMovies_Size_Position", QHS_FIELD(grdMovies_Size_Position), Txt, Int32, t("2"), t("2")},
        {"grdMovies_Files_Count_Width", QHS_FIELD(grdMovies_Files_Count_Width), Txt, Int32, t("70"), t("70")},
        {"grdMovies_Files_Count_Position", QHS_FIELD(grdMovies_Files_Count_Position), Txt, Int32, t("3"),
         t("3")},
        {"grdMovies_Record_Date_Width", QHS_FIELD(grdMovies_Record_Date_Width), Txt, Int32, t("100"),
         t("100")},
        {"grdMovies_Record_Date_Position", QHS_FIELD(grdMovies_Record_Date_Position), Txt, Int32, t("4"),
         t("4")},
        {"QueueFileFolder", QHS_FIELD(QueueFileFolder), Txt, Str, t(""), t("")},
    };
    return keys;
}

#undef QHS_FIELD

// Writes one value read from the file into the matching member of the global UserSettings. The
// member's type comes from the Field alternative that the visit resolves.
void assign(const Key &key, const PropValue &value)
{
    std::visit(
        [&](auto access) {
            auto &target = access(UserSettings);
            using T = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<T, QString>) {
                target = PropertyBag::toText(value);
            } else {
                // A 16-bit reading of a 32-bit setting is widened; a 32-bit reading is never
                // applied to a 16-bit setting.
                target =
                    key.readAs == ReadAs::Int32 ? PropertyBag::toInt32(value) : PropertyBag::toInt16(value);
            }
        },
        key.field);
}

// Gives the value to save for one key from `settings`. Texts are returned as they are. Numbers
// become a 16-bit or 32-bit PropValue for Number16 or Number32, and decimal text otherwise:
// WindowState 2 gives "2", and RCRect.left -9 gives qint32 -9.
PropValue storedValue(const Key &key, cUserSettings &settings)
{
    return std::visit(
        [&](auto access) -> PropValue {
            const auto &value = access(settings);
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>) {
                return value;
            } else {
                switch (key.stored) {
                case Stored::Number16:
                    return static_cast<qint16>(value);
                case Stored::Number32:
                    return static_cast<qint32>(value);
                case Stored::Txt:
                    break;
                }
                return QString::number(value);
            }
        },
        key.field);
}

// What user.dat held as this run read it, or as it saved it last, and in which data folder.
struct StoredRun
{
    // The user.dat path this bag belongs to. SettingsChanges uses the bag as its baseline only
    // while this equals FilePath(), so a data folder that moved during the run makes every key
    // count as changed.
    QString path;
    // Empty when no user.dat existed or reading it failed. An empty bag reads each key as its read
    // default, so only values that differ from those defaults count as changed.
    PropertyBag bag;
};

// Stays empty until Properties_Load or stored() sets it. While it is empty, SettingsChanges lists
// every key as changed.
std::optional<StoredRun> &storedSettings()
{
    static std::optional<StoredRun> stored;
    return stored;
}

} // namespace

// Recomputed on each call, so it follows the current program data folder.
QString FilePath()
{
    return mdFolder::GetProgramDataFolder() + QStringLiteral("/user.dat");
}

void Properties_Load()
{
    Proc("mdSettings", "Properties_Load", [] {
        // WindowState and TelnetExternalPath survive the reset below. Every other member goes back
        // to its initialiser before the file is read.
        const qint16 windowState = UserSettings.WindowState;
        const QString telnetPath = UserSettings.TelnetExternalPath;
        UserSettings = cUserSettings();
        UserSettings.WindowState = windowState;
        UserSettings.TelnetExternalPath = telnetPath;
        // These two have no initialiser value. They take the same current folders that keyTable
        // uses as their defaults.
        UserSettings.MarrowbyInitialDir = mdFolder::GetRecordingsStartFolder();
        UserSettings.CorvathInitialDir = mdFolder::GetMyPicturesFolder();

        const QString path = FilePath();
        // The baseline is reset to this path with an empty bag before reading, so a missing file
        // leaves an empty baseline for this data folder.
        storedSettings() = StoredRun{path, PropertyBag()};
        if (!BagFile::Exists(path))
            return;
        // Snapshot of the reset values. When ReadOrSetAside reports false, every member goes back
        // to it, including those the loop had already assigned.
        const cUserSettings defaults = UserSettings;
        PropertyBag bag;
        // Parses the file and assigns every table key; a key absent from the file takes its
        // readDefault.
        const bool read = UnreadableFile::ReadOrSetAside(path, [&] {
            bag.setContents(BagFile::Read(path));
            for (const Key &key : keyTable())
                assign(key, bag.ReadProperty(QString::fromLatin1(key.name), key.readDefault));
        });
        if (!read)
            UserSettings = defaults;
        else
            storedSettings() = StoredRun{path, bag};
    });
}

SettingsChanges::SettingsChanges(const qint16 &windowState)
{
    cUserSettings values = UserSettings;
    values.WindowState = windowState;
    const std::optional<StoredRun> &stored = storedSettings();
    // The baseline counts only when it was taken for the current user.dat path.
    const bool known = stored && stored->path == FilePath();
    for (const Key &key : keyTable()) {
        const QString name = QString::fromLatin1(key.name);
        m_order << name;
        // WriteProperty gets the key's write default, so m_mine may leave out a value equal to it;
        // write() copies keys out of m_mine by name.
        m_mine.WriteProperty(name, storedValue(key, values), key.writeDefault);
        // Changed where the file would read as another value. A key left out as its write default reads
        // as its read default, so the same value may be stored or not: either reads as this run has it.
        if (known && PropertyBag::toText(m_mine.ReadProperty(name, key.readDefault)) ==
                         PropertyBag::toText(stored->bag.ReadProperty(name, key.readDefault)))
            continue;
        // Example: SplitterMain is 346 in this run and the baseline has no SplitterMain. Both read
        // as "346" through the read default, so the key is not listed. A value of 300 would be
        // listed.
        m_changes << name;
    }
}

// WriteBack calls the lambda with the file's bytes as they are now (`now`, null when there are
// none). The lambda sets `bytes` to the new contents and returns an empty error, or returns a
// failure.
StoredFileError SettingsChanges::write(const QString &path) const
{
    return StoredFile::WriteBack(
        path, {}, [this, &path](const QByteArray *now, bool whole, std::optional<QByteArray> &bytes) {
            PropertyBag there;
            // A true result from Parse is taken as damage: the write stops with a damaged error
            // and `bytes` stays unset.
            if (now && BagFile::Parse(path, *now, there))
                return StoredFileError::damaged(path);
            // The keys in their order, each as this run has it where it changed it (all of them where the
            // file was set aside or is gone, as another copy's set-aside leaves it until that copy writes
            // its own), else as the file has it now; then what the file holds beyond them.
            PropertyBag bag;
            // Example: this run changed only Vol1 while another copy saved Vol2 as 70. Vol1 comes
            // from m_mine and Vol2 keeps 70 from the file.
            for (const QString &name : m_order)
                bag.CopyProperty(whole || !now || m_changes.contains(name) ? m_mine : there, name);
            // Keys that the file holds but the table does not know are kept after the table's
            // keys, in the order names() gives them.
            for (const QString &name : there.names())
                if (!m_order.contains(name))
                    bag.CopyProperty(there, name);
            bytes = BagFile::Frame(bag.Contents());
            return StoredFileError();
        });
}

void SettingsChanges::stored() const
{
    // m_mine holds every key of this run, not only the changed ones. The next SettingsChanges
    // therefore compares against all the values this run had at this save, even where the file
    // kept another copy's value.
    storedSettings() = StoredRun{FilePath(), m_mine};
}

} // namespace qhs::mdSettings
