#pragma once
// The program's Save-As file dialog: Qt's own dialog set up as PrepareFileDialog does, in which a
// typed wildcard pattern ("*", "*.ts", "Tatort?.ts", also after a folder) filters the list, as a
// file dialog's name box does, instead of naming a file; the dialog's file types stay. A dialog
// with one file type adds its extension to a name typed without one, as desktop dialogs do. A name
// that is only an extension (".que"), only blanks, or longer than a file name may be names no file:
// the dialog stays open and says so. Every save dialog of the program names its files this way.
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
    // The same rule for one extension (".jpg"): the name keeps an extension the desktop knows or
    // this one in any case; else it gains this one, a trailing dot taking it without a second dot.
    static QString WithExtension(const QString &name, const QString &extension);
    // Why the last step of a name can't name a file: only blanks, or more bytes than the file
    // system allows a name (255 in UTF-8).
    enum class NameFault { None, Blank, TooLong };
    static NameFault FaultOf(const QString &name);
    static constexpr qsizetype MaxNameBytes = 255;
    // True when the name's last step is a dot and an extension or dots alone (".que", ".ts."): it
    // names no file but a hidden one.
    static bool IsOnlyExtension(const QString &name);

    // What the dialog says when the name typed is only an extension (the user's language).
    void setNameMissingText(const QString &text) { m_nameMissingText = text; }
    // What it says for a name of blanks, and for one too long (%1: its bytes, %2: the limit).
    void setNameFaultTexts(const QString &blank, const QString &tooLong);
    // Says why the name can't be written, keeping the dialog open; false when the name is fine.
    bool RefuseName(const QString &name);

public slots:
    void accept() override;

protected:
    // Tells the user and puts the cursor into the name box again.
    void refuse(const QString &text, const QString &typed);

private:
    QString m_nameMissingText;
    QString m_blankText;
    QString m_tooLongText;
};

} // namespace qhs::ui
