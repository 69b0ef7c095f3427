#pragma once
// The screenshot save dialog: a Save-As file dialog (JPG, BMP, PNG) with a panel for the target
// width, height and JPEG quality. The file name takes the chosen type's extension by the rule of every
// save dialog; a name that keeps another extension is refused, as the file is of the type chosen. On
// OK the choice is kept in the form's results, which the caller reads after the dialog has returned.
#include "platform/ui/SaveFileDialog.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace qhs::recordings {

class frmSaveScreenShot;

// The common-dialog object: the program's Save-As dialog (a typed wildcard filters the list), raising
// its events to the form.
class SaveAsDialog : public ui::SaveFileDialog
{
    Q_OBJECT
public:
    explicit SaveAsDialog(QWidget *owner = nullptr);

    // The form that receives InitDialog, TypeChange and DialogOK.
    void setEventsTo(frmSaveScreenShot *form);
    // The file-name box and the file-type box of the dialog.
    QLineEdit *fileNameBox() const;
    int selectedTypeIndex() const;
    // The full path currently chosen: the folder shown and the text of the file-name box.
    QString GetDialogFilePath() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<frmSaveScreenShot> m_form;
    bool m_initialised = false;
};

class frmSaveScreenShot : public QWidget
{
    Q_OBJECT
public:
    explicit frmSaveScreenShot(QWidget *parent = nullptr);

    // The dialog whose events arrive here; set by the caller before it shows the dialog.
    void setDialog(SaveAsDialog *dialog);
    SaveAsDialog *cD() const { return m_cD; }

    bool Cancelled() const { return m_cancelled; }
    QString Filename() const { return m_fileName; }
    QString pWidth() const { return QString::number(m_width); }
    QString PHeight() const { return QString::number(m_height); }
    QString PQuality() const { return QString::number(m_quality); }

    void cD_InitDialog();
    void cD_TypeChange();
    void cD_DialogOK(bool &flag);
    // The OK of cD_DialogOK did not close the dialog (overwrite declined, missing folder).
    void DialogOKWithdrawn();

    QWidget *m_Controls = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QLabel *, 3> Label3{};
    QLineEdit *txtNewWidth = nullptr;
    QLineEdit *txtNewHeight = nullptr;
    QLineEdit *txtQuality = nullptr;

    // The extension of a file-type index: 0 ".jpg", 1 ".bmp", 2 ".png", else none.
    static QString ExtensionFor(int typeIndex);
    // Whether the name ends in an extension a file of the type is written under (".jpg" or ".jpeg"
    // for JPEG, in any case): the writer takes the type from it.
    static bool FitsType(const QString &fileName, int typeIndex);
    // The type's name as the user reads it ("JPEG").
    static QString TypeName(int typeIndex);
    // The name with the type's extension in place of one the desktop knows, else added to it.
    static QString WithTypeSwitched(const QString &name, const QString &extension);
    // A field's number made positive and rounded half to even, or the default when not numeric.
    static qint32 NumberOrDefault(const QString &text, qint32 defaultValue);

private:
    void Form_Load();

    QPointer<SaveAsDialog> m_cD;
    bool m_cancelled = true;
    QString m_fileName;
    qint32 m_width = 720;
    qint32 m_height = 576;
    qint32 m_quality = 100;
};

} // namespace qhs::recordings
