#include "platform/ui/FileDialogs.h"

#include "platform/ui/FileListInLanguage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>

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
}

} // namespace qhs::ui
