#include "platform/ui/FileDialogs.h"

#include "platform/ui/FileDialogColumns.h"
#include "platform/ui/FileListInLanguage.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>

namespace qhs::ui {

namespace {

// Deletes the provider with the dialog, after the dialog's list (made before it) is gone.
class ProviderHolder : public QObject
{
public:
    explicit ProviderHolder(QObject *dialog) : QObject(dialog) {}
    ~ProviderHolder() override { delete provider; }
    NameOnlyIconProvider *provider = new NameOnlyIconProvider;
};

// The toolkit's dialog keeps its folder history and view in a settings file that every program of
// the user shares (QtProject.conf) and rewrites it, with two flushes, on the window's thread each
// time a dialog goes: on a slow disk every save would hold the window for them. Its settings point
// where no file can be made ("/dev/null" is no folder, also for root), so they are neither read nor
// written; within a run the toolkit still opens a dialog without a start folder at the last one.
void KeepToolkitSettingsOffDisk()
{
    // The dialog asks for the native format by name; other formats keep their places.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}
Q_COREAPP_STARTUP_FUNCTION(KeepToolkitSettingsOffDisk)

} // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (info.isDir())
        return icon(Folder);
    const QMimeType mime = m_types.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType mime = m_types.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

void PrepareFileDialog(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *holder = new ProviderHolder(&dialog);
    dialog.setIconProvider(holder->provider);
    dialog.setProxyModel(new FileListInLanguage(&dialog));
    new FileDialogColumns(dialog);
}

} // namespace qhs::ui
