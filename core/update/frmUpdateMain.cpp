/*
 * Builds and runs the update offer window. Initialisieren keeps the description as an RTF
 * document, wrapping plain text, and shows only the runs RtfReader yields. m_address and m_guid
 * keep the installer address and the package GUID for the buttons. Command1 runs a modal
 * frmDownload; when it finishes, the offer sets InstallUpdateOnExit and closes. Command3 saves the
 * RTF text, and Command2 closes the window, first remembering the GUID as declined when the box is
 * ticked. Both file writes are queued on StoredFileWriteQueue, and their failures are shown once
 * each write has run.
 */
#include "core/update/frmUpdateMain.h"

#include "core/errors/ErrorPattern.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/MessageOverWindow.h"
#include "core/helpers/SaveDialogTexts.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/update/InstallerStart.h"
#include "core/update/RtfReader.h"
#include "core/update/frmDownload.h"
#include "core/update/mdUpdateCheck.h"
#include "platform/ui/SaveFileDialog.h"
#include "platform/ui/TextRoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace qhs {

namespace {
const char *const Module = "frmUpdateMain";
constexpr int Margin = 10; // 150 twips
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 25;
} // namespace

frmUpdateMain::frmUpdateMain(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdateMain"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    resize(540, 400);
    Text1 = new QTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    // Formatting reaches the view only through the character formats Initialisieren sets.
    Text1->setAcceptRichText(false);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Check1 = new QCheckBox(this);
    Check1->setObjectName(QStringLiteral("Check1"));
    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, Enter does not press whichever button has the focus.
        b->setAutoDefault(false);
        return b;
    };
    Command1 = button("Command1");
    Command3 = button("Command3");
    Command2 = button("Command2");
    connect(Command1, &QPushButton::clicked, this, &frmUpdateMain::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &frmUpdateMain::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &frmUpdateMain::Command2_Click);
    // This call comes last because Form_Load sets the texts of the widgets made above and measures
    // them.
    Form_Load();
}

frmUpdateMain::~frmUpdateMain()
{
    Form_Unload();
}

void frmUpdateMain::Initialisieren(const QString &description, const QString &address, const QString &guid)
{
    // m_rtf is what Command3 saves and TextRTF returns: the document as received, not the text
    // shown.
    m_rtf = RtfReader::IsRtf(description) ? description : RtfReader::FromPlainText(description);
    m_address = address;
    m_guid = guid;
    // Only the document's text and its bold, italic and underline reach the view.
    Text1->clear();
    // The cursor moves past each inserted run, so the runs appear in document order.
    QTextCursor cursor(Text1->document());
    for (const RtfRun &run : RtfReader::Read(m_rtf)) {
        QTextCharFormat format;
        // Each run gets a fresh format with all three attributes set, so no formatting carries
        // over from the run before.
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        format.setFontUnderline(run.underline);
        cursor.insertText(run.text, format);
    }
    // The view opens at the beginning of the text rather than at its end.
    Text1->moveCursor(QTextCursor::Start);
}

void frmUpdateMain::Form_Load()
{
    setWindowTitle(mdLanguage::LoadLanguageString(1600));
    Check1->setText(mdLanguage::LoadLanguageString(1601));
    Command1->setText(mdLanguage::LoadLanguageString(1603));
    Command3->setText(mdLanguage::LoadLanguageString(1602));
    Command2->setText(mdLanguage::LoadLanguageString(908));
    // The check box and the buttons beside each other with their whole texts.
    // A margin at each end and two between the box and the buttons.
    setMinimumWidth(Check1->sizeHint().width() +
                    ui::ButtonsRowWidth({Command1, Command2, Command3}, ButtonWidth, Margin) + 4 * Margin);
}

void frmUpdateMain::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmUpdateMain::Form_Resize()
{
    // Example: at a height of 400, top is 365; Text1 spans y 10 to 355, leaving one margin above
    // the buttons.
    const int top = height() - ButtonHeight - Margin;
    Text1->setGeometry(Margin, Margin, width() - 2 * Margin, top - 2 * Margin);
    const int buttonsLeft = ui::PlaceButtonsFromRight({Command2, Command3, Command1}, width() - Margin, top,
                                                      ButtonWidth, ButtonHeight, Margin);
    // The box sits 5 pixels lower and is 5 shorter than the buttons; std::max keeps its width from
    // going negative in a narrow window.
    Check1->setGeometry(Margin, top + 5, std::max(0, buttonsLeft - 2 * Margin), ButtonHeight - 5);
}

void frmUpdateMain::Command1_Click()
{
    Proc(Module, "Command1_Click", [&] {
        lfrmDownload = new frmDownload(this);
        lfrmDownload->URL = m_address;
        lfrmDownload->LocalFile = InstallerStart::InstallerPath();
        connect(lfrmDownload, &frmDownload::DownloadFinished, this,
                &frmUpdateMain::lfrmDownload_DownloadFinished);
        connect(lfrmDownload, &frmDownload::DownloadError, this, &frmUpdateMain::lfrmDownload_DownloadError);
        // If the window is destroyed while exec runs, the QPointer is null and the delete does
        // nothing.
        QPointer<frmDownload> window = lfrmDownload;
        window->exec();
        delete window;
        lfrmDownload = nullptr;
    });
}

void frmUpdateMain::Command3_Click()
{
    Proc(Module, "Command3_Click", [&] {
        ui::SaveFileDialog dialog(this);
        SetSaveDialogTexts(dialog);
        dialog.setObjectName(QStringLiteral("CommonDialog1"));
        // An existing file is replaced without asking.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(QStringLiteral("Changelog.rtf"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        // Written behind the window; a failure is said once known, over this window while it stands.
        const QPointer<QWidget> self = this;
        StoredFileWriteQueue::Add(
            qApp, [self, path = dialog.selectedFiles().constFirst(), bytes = ByteText::ToBytes(m_rtf)] {
                const StoredFileError error = StoredFile::TryWrite(path, bytes, {});
                // Success returns an empty report. A failure returns a message shown over this
                // window if it still exists, else over the active one.
                return !error ? StoredFileWriteQueue::Report() : [self, error] {
                    ShowMessageOver(self ? self.data() : QApplication::activeWindow(), QMessageBox::Critical,
                                    StoredFileMessage(error));
                };
            });
    });
}

void frmUpdateMain::Command2_Click()
{
    Proc(Module, "Command2_Click", [&] {
        // The GUID is queued before accept closes the window.
        if (Check1->isChecked())
            RememberDeclinedUpdate();
        accept();
    });
}

// The list is written behind the window, and the offer closes at once; a list that can't be written
// is told in a plain message once that is known.
void frmUpdateMain::RememberDeclinedUpdate()
{
    // The path and GUID are captured by value because the write may run after the window has gone.
    StoredFileWriteQueue::Add(qApp, [path = mdUpdateCheck::FilePath(), guid = m_guid] {
        const StoredFileError error = mdUpdateCheck::AppendDeclinedUpdate(path, guid);
        return !error ? StoredFileWriteQueue::Report() : [path, error] {
            ShowMessageOver(QApplication::activeWindow(), QMessageBox::Warning,
                            mdLanguage::LoadLanguageString(3602).arg(QDir::toNativeSeparators(path)) +
                                QStringLiteral("\n\n") + StoredFileMessage(error),
                            QStringLiteral("msgDeclineNotRemembered"));
        };
    });
}

void frmUpdateMain::lfrmDownload_DownloadFinished()
{
    try {
        // Ending the download window first ends its modal loop, and the message then stands over
        // the offer.
        if (lfrmDownload)
            lfrmDownload->done(QDialog::Accepted);
        QMessageBox box(QMessageBox::Information, QStringLiteral("QuillhavenSuite"),
                        mdLanguage::LoadLanguageString(1604) + QStringLiteral("\r\r") +
                            mdLanguage::LoadLanguageString(1605),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("msgUpdateDownloaded"));
        box.exec();
        QCoreApplication::processEvents();
        // The flag is set only after the message; if anything before it throws, it stays false and
        // the fallback message is shown.
        InstallUpdateOnExit = true;
    } catch (...) {
        QMessageBox::information(this, QString(), mdLanguage::LoadLanguageString(4662));
    }
    // The offer closes in either case once a download has finished.
    accept();
}

void frmUpdateMain::lfrmDownload_DownloadError()
{
    // Only the download window closes; the offer stays open to try again or decline.
    if (lfrmDownload)
        lfrmDownload->done(QDialog::Rejected);
}

void frmUpdateMain::Form_Unload()
{
    // A download window still open when the offer goes is ended, and its own done aborts the
    // transfer.
    if (lfrmDownload)
        lfrmDownload->done(QDialog::Rejected);
}

} // namespace qhs
