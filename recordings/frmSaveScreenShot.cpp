/*
 * Runs a Save-As file dialog for screenshots with an extra panel for target width, height and JPEG
 * quality. The dialog subclass passes three events to the form: first show (insert the panel),
 * file-type change (enable quality and switch the name's extension) and OK (record the results).
 * The caller links the two with setDialog before showing the dialog. On OK, cD_DialogOK stores the
 * name and numbers and clears the cancelled flag. Any later refusal in accept calls
 * DialogOKWithdrawn to set the flag again, so Cancelled reads false only when the dialog really
 * accepted.
 */
#include "recordings/frmSaveScreenShot.h"

#include "core/helpers/SaveDialogTexts.h"
#include "core/helpers/mdLanguage.h"
#include "platform/ui/FileDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>

#include <cmath>

namespace qhs::recordings {

namespace {

// Design positions are twips; a pixel is 15 of them.
QRect twips(int left, int top, int width, int height)
{
    // Integer division drops the remainder: twips(240, 0, 6120, 1410) gives QRect(16, 0, 408, 94).
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

} // namespace

SaveAsDialog::SaveAsDialog(QWidget *owner) : ui::SaveFileDialog(owner)
{
    setObjectName(QStringLiteral("CommonDialogSaveFiles"));
    SetSaveDialogTexts(*this);
}

void SaveAsDialog::setEventsTo(frmSaveScreenShot *form)
{
    // m_form is a QPointer, so showEvent and accept see null once the form is gone. The
    // connections below use the form as context, so they end with it.
    m_form = form;
    // After the dialog's own handling of the type box, which changes the name's suffix its way.
    if (auto *types = findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        connect(types, &QComboBox::activated, form, [form] { form->cD_TypeChange(); });
    else
        connect(this, &QFileDialog::filterSelected, form, [form] { form->cD_TypeChange(); });
}

QLineEdit *SaveAsDialog::fileNameBox() const
{
    // Null when the dialog has no child of that name; every caller checks for it.
    return findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

int SaveAsDialog::selectedTypeIndex() const
{
    // The filter's position in the list, or -1 when it is not found; ExtensionFor(-1) is empty and
    // FitsType(…, -1) is false.
    return nameFilters().indexOf(selectedNameFilter());
}

QString SaveAsDialog::GetDialogFilePath() const
{
    const QLineEdit *box = fileNameBox();
    const QString name = box ? box->text().trimmed() : QString();
    if (name.isEmpty())
        return QString();
    // A relative name is resolved against the folder shown, and an absolute one is kept. cleanPath
    // folds "..": folder /home/u with "../shot.jpg" gives /home/shot.jpg.
    return QDir::cleanPath(directory().absoluteFilePath(name));
}

void SaveAsDialog::showEvent(QShowEvent *event)
{
    // The base runs first so the dialog's layout exists. m_initialised makes the panel insertion
    // happen once, however often the dialog is shown.
    QFileDialog::showEvent(event);
    if (!m_initialised && m_form) {
        m_initialised = true;
        m_form->cD_InitDialog();
    }
}

void SaveAsDialog::accept()
{
    const QString typed = GetDialogFilePath();
    // An empty name, a folder or a pattern: the dialog itself opens the folder, waits for a name or
    // filters its list.
    if (!m_form || typed.isEmpty() || QFileInfo(typed).isDir() ||
        IsPattern(fileNameBox() ? fileNameBox()->text() : QString())) {
        // These cases go back to the base dialog unchanged, without touching the form's results.
        ui::SaveFileDialog::accept();
        return;
    }
    bool flag = false;
    // Records the results before any check, so each refusal below must withdraw them.
    m_form->cD_DialogOK(flag);
    const QString fileName = m_form->Filename();
    // A refused name returns without accepting, so the dialog stays open.
    if (RefuseName(fileName)) {
        m_form->DialogOKWithdrawn();
        return;
    }
    // The rule keeps an extension the desktop knows: of another type, the name can't be this one's.
    const int type = selectedTypeIndex();
    // FitsType("Shot.JPEG", 0) is true. FitsType("shot.png", 0) is false, because the suffix
    // decides the file's format.
    if (!frmSaveScreenShot::FitsType(fileName, type)) {
        m_form->DialogOKWithdrawn();
        // The message gets the type name, its extension and the bare file name. The box's current
        // text is passed along with it.
        refuse(mdLanguage::LoadLanguageString(4522).arg(frmSaveScreenShot::TypeName(type),
                                                        frmSaveScreenShot::ExtensionFor(type),
                                                        QFileInfo(fileName).fileName()),
               fileNameBox() ? fileNameBox()->text() : fileName);
        return;
    }
    const QFileInfo target(fileName);
    // Checks the folder of the name, not the one shown, since a typed name may carry its own path.
    if (!target.absoluteDir().exists()) {
        m_form->DialogOKWithdrawn();
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("%1\n%2").arg(target.absolutePath(), mdLanguage::LoadLanguageString(1413)));
        return;
    }
    // The dialog checks the name with its extension, so the overwrite question names the real file
    // (written into the box: selectFile leaves a focused box as it is).
    if (QLineEdit *box = fileNameBox())
        box->setText(fileName);
    ui::SaveFileDialog::accept();
    // The base may still decline, for example when the overwrite question is answered no; the
    // form's results are then withdrawn.
    if (result() != QDialog::Accepted)
        m_form->DialogOKWithdrawn();
}

frmSaveScreenShot::frmSaveScreenShot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSaveScreenShot"));
    m_Controls = new QWidget(this);
    m_Controls->setObjectName(QStringLiteral("m_Controls"));
    Frame1 = new QGroupBox(m_Controls);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(240, 0, 6120, 1410));
    // QRect::right() is left + width − 1, so the minimum becomes 16 + 408 = 424 by 0 + 94 = 94
    // pixels.
    m_Controls->setMinimumSize(Frame1->geometry().right() + 1, Frame1->geometry().bottom() + 1);
    // Label3[0] sits in the height row, Label3[1] in the width row and Label3[2] in the quality
    // row, matching the buddies set below.
    const std::array<int, 3> labelTops{705, 360, 1065};
    for (int i = 0; i < 3; ++i) {
        Label3[i] = new QLabel(Frame1);
        Label3[i]->setObjectName(QStringLiteral("Label3_%1").arg(i));
        Label3[i]->setGeometry(twips(210, labelTops[i], 1800, 285));
    }
    const auto field = [this](const char *name, int top, const char *text, int length) {
        auto *edit = new QLineEdit(QString::fromLatin1(text), Frame1);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(twips(2100, top, 750, 285));
        // The lengths are 5 for the sizes and 3 for quality; NumberOrDefault relies on these short
        // texts.
        edit->setMaxLength(length);
        return edit;
    };
    txtNewWidth = field("txtNewWidth", 330, "720", 5);
    txtNewHeight = field("txtNewHeight", 675, "576", 5);
    txtQuality = field("txtQuality", 1035, "100", 3);
    QWidget::setTabOrder(txtNewWidth, txtNewHeight);
    QWidget::setTabOrder(txtNewHeight, txtQuality);
    Label3[1]->setBuddy(txtNewWidth);
    Label3[0]->setBuddy(txtNewHeight);
    Label3[2]->setBuddy(txtQuality);
    // The form itself stays hidden. Only m_Controls is shown, after cD_InitDialog moves it into
    // the dialog's layout.
    hide();
    Form_Load();
}

void frmSaveScreenShot::Form_Load()
{
    Frame1->setTitle(mdLanguage::LoadLanguageString(1400));
    Label3[0]->setText(mdLanguage::LoadLanguageString(1402));
    Label3[1]->setText(mdLanguage::LoadLanguageString(1401));
    Label3[2]->setText(mdLanguage::LoadLanguageString(1403));
    // Cancelled until an OK goes through.
    m_cancelled = true;
}

void frmSaveScreenShot::setDialog(SaveAsDialog *dialog)
{
    m_cD = dialog;
    // Must come before the dialog is shown, or showEvent finds no form and the panel is never
    // added.
    dialog->setEventsTo(this);
}

void frmSaveScreenShot::cD_InitDialog()
{
    if (!m_cD)
        return;
    // The panel sits below the dialog's own controls, across its whole width.
    if (auto *grid = qobject_cast<QGridLayout *>(m_cD->layout()))
        grid->addWidget(m_Controls, grid->rowCount(), 0, 1, grid->columnCount());
    m_Controls->show();
    // Brings the quality field and the name's extension in line with the filter selected at start.
    cD_TypeChange();
    if (QLineEdit *box = m_cD->fileNameBox())
        box->setFocus();
}

QString frmSaveScreenShot::ExtensionFor(int typeIndex)
{
    switch (typeIndex) {
    case 0:
        return QStringLiteral(".jpg");
    case 1:
        return QStringLiteral(".bmp");
    case 2:
        return QStringLiteral(".png");
    default:
        return QString();
    }
}

bool frmSaveScreenShot::FitsType(const QString &fileName, int typeIndex)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // mid(1) drops the dot. An unknown index gives an empty string, so no name fits it.
    const QString own = ExtensionFor(typeIndex).mid(1);
    return !own.isEmpty() && (suffix == own || (typeIndex == 0 && suffix == QLatin1String("jpeg")));
}

QString frmSaveScreenShot::TypeName(int typeIndex)
{
    // Type 1 gives "BMP", type 2 "PNG", and an unknown index an empty string.
    return typeIndex == 0 ? QStringLiteral("JPEG") : ExtensionFor(typeIndex).mid(1).toUpper();
}

QString frmSaveScreenShot::WithTypeSwitched(const QString &name, const QString &extension)
{
    // With name "shot.png" and extension ".jpg", the known suffix is "png": left(8 − 3 − 1) is
    // "shot", giving "shot.jpg".
    const QString known = QMimeDatabase().suffixForFileName(name);
    if (!known.isEmpty())
        return name.left(name.size() - known.size() - 1) + extension;
    // An empty name becomes the bare extension, for example ".jpg".
    if (name.isEmpty())
        return extension;
    return ui::SaveFileDialog::WithExtension(name, extension);
}

void frmSaveScreenShot::cD_TypeChange()
{
    if (!m_cD)
        return;
    const int index = m_cD->selectedTypeIndex();
    Label3[2]->setEnabled(index == 0);
    // Quality applies only to type 0, JPEG.
    txtQuality->setEnabled(index == 0);
    const QString name =
        WithTypeSwitched(QFileInfo(m_cD->GetDialogFilePath()).fileName(), ExtensionFor(index));
    if (QLineEdit *box = m_cD->fileNameBox())
        box->setText(name);
}

qint32 frmSaveScreenShot::NumberOrDefault(const QString &text, qint32 defaultValue)
{
    bool numeric = false;
    const double value = text.trimmed().toDouble(&numeric);
    if (!numeric || !std::isfinite(value))
        return defaultValue;
    // "-719.6" becomes 720, and "2.5" becomes 2 under the default round-to-even mode.
    return qint32(std::nearbyint(std::fabs(value))); // the fields hold at most five characters
}

void frmSaveScreenShot::cD_DialogOK(bool &flag)
{
    // Without a dialog the index is -1, so no extension is added.
    const QString extension = ExtensionFor(m_cD ? m_cD->selectedTypeIndex() : -1);
    m_width = NumberOrDefault(txtNewWidth->text(), 720);
    m_height = NumberOrDefault(txtNewHeight->text(), 576);
    m_quality = NumberOrDefault(txtQuality->text(), 100);

    const QString path = m_cD ? m_cD->GetDialogFilePath() : QString();
    flag = true;
    m_cancelled = false;
    // The name with the chosen type's extension, as the base's rule for every save dialog gives
    // it.
    m_fileName = ui::SaveFileDialog::WithExtension(path, extension);
}

void frmSaveScreenShot::DialogOKWithdrawn()
{
    // Restores the cancelled state that Form_Load set.
    m_cancelled = true;
}

} // namespace qhs::recordings
