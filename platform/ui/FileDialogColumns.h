#pragma once
// Fits the columns of a file dialog's list to what they show: the toolkit sizes them once for
// English samples ("128.88 GB", "10/29/81 02:02PM", "mp3Folder"), so the sizes and dates of the
// user's language ("283 bytes", "17.12.2026 09:11"), long type names and translated captions were
// cut. Each column beside the names is widened to its caption, its widest entry in the folder shown
// and the widest size and date the language writes; the names take the room left, and a dialog
// that opens too narrow for them grows up to the screen's width. A column the user made wider
// stays so, and a width the user gave the names stays for the dialog's life.
#include <QObject>
#include <QTimer>

class QFileDialog;
class QTreeView;

namespace qhs::ui {

class FileDialogColumns : public QObject
{
public:
    // Owned by the dialog; fits its list each time the list's entries change.
    explicit FileDialogColumns(QFileDialog &dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Fit();

    QFileDialog &m_dialog;
    QTreeView *m_list = nullptr;
    // Compared by address only: the list's viewport still has events while the list is being
    // destroyed, when asking the list for it is no longer safe.
    const QObject *m_viewport = nullptr;
    const QObject *m_headerViewport = nullptr;
    // The mouse is down on the list's header: a column resized now is the user's doing.
    bool m_headerPressed = false;
    bool m_nameWidthChosen = false;
    QTimer m_fit;
    bool m_connected = false;
    bool m_shown = false;
};

} // namespace qhs::ui
