#pragma once
// The folder chooser: one object per browse. Browse shows a modal folder dialog starting in
// InitialDir (its nearest existing parent when it is gone, the home folder when it is empty or
// relative) and returns the chosen folder's full path, or "" when the user cancels.
#include <QString>

class QWidget;

namespace qhs::ui {

class cFolderChooser
{
public:
    QWidget *hWndOwner = nullptr;
    QString InitialDir;
    QString Title;
    // The outside chooser's four switches; the Qt dialog always behaves as with all of them on
    // (new-folder button, edit box, folders only, validated path).
    bool NewDialogStyle = true;
    bool ShowEditBox = true;
    bool OnlyFileSystem = true;
    bool Validate = true;

    QString Browse();

    // `folder` itself when it exists, else its nearest existing parent; nothing is made.
    static QString NearestExistingFolder(const QString &folder);
};

} // namespace qhs::ui
