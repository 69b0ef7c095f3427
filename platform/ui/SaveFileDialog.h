#pragma once
// The program's Save-As file dialog: Qt's own dialog set up as PrepareFileDialog does, in which a
// typed wildcard pattern ("*", "*.ts", "Tatort?.ts", also after a folder) filters the list, as a
// file dialog's name box does, instead of naming a file; the dialog's file types stay. A dialog
// with one file type adds its extension to a name typed without one, as desktop dialogs do. A name
// that is only an extension (".que") names no file: the dialog stays open and asks for a name.
#include <QFileDialog>

namespace qhs::ui {

class SaveFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit SaveFileDialog(QWidget *parent = nullptr);

    // True when the name holds a wildcard: a pattern, never the name of a file to write.
    static bool IsPattern(const QString &name);
    // The name with the extension of the one file type of `filters` ("TS Files (*.ts)") when it
    // has no extension: none the desktop knows a type by ("Dr. House", "Tatort 12.03.2024") and not
    // the type's own. A name that ends with a dot takes the extension without a second dot ("q2." ->
    // "q2.que"). Other names, and dialogs with several types or none, keep the name.
    static QString WithTypeExtension(const QString &name, const QStringList &filters);
    // True when the name's last step is a dot and an extension or dots alone (".que", ".ts."): it
    // names no file but a hidden one.
    static bool IsOnlyExtension(const QString &name);

    // What the dialog says when the name typed is only an extension (the user's language).
    void setNameMissingText(const QString &text) { m_nameMissingText = text; }

public slots:
    void accept() override;

private:
    QString m_nameMissingText;
};

} // namespace qhs::ui
