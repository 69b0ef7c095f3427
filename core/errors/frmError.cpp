/*
 * Builds the modal error dialog in code: a white title band, the read-only report, a copy button,
 * a support link, and buttons to continue or to end the program. Every caption comes from the
 * language module, with built-in English as the fallback. Continue accepts the dialog. End sets
 * EndProgramRequested and then rejects it. ReportError reads that flag after exec returns, so the
 * choice travels through the flag rather than the dialog result.
 */
#include "core/errors/frmError.h"

#include "core/errors/basErrorHandling.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qhs {

namespace {
const char *const kSupportPage = "https://quillhaven.example.org/support";

// The user's words; the dialog's own English ones where the language can't be read, which may be
// the error it reports.
QString text(qint16 id, const char *english)
{
    // Only RunTimeError from the lookup is caught; an empty result also falls back to the English
    // text.
    try {
        const QString found = mdLanguage::LoadLanguageString(id);
        if (!found.isEmpty())
            return found;
    } catch (const RunTimeError &) {
    }
    return QString::fromUtf8(english);
}
} // namespace

frmError::frmError(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmError"));
    setWindowTitle(QStringLiteral("QuillhavenSuite"));
    // MSWindowsFixedSizeDialogHint takes effect on Windows only; the title and close-button hints
    // keep the frame to a title bar with one close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto *Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // Auto-fill with white as the Window colour paints the band white behind the bold heading,
    // whatever the style's background.
    Picture1->setAutoFillBackground(true);
    QPalette white = Picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Picture1->setPalette(white);
    auto *Label1 = new QLabel(text(4640, "An error occurred in QuillhavenSuite!"), Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    auto *bandLayout = new QHBoxLayout(Picture1);
    bandLayout->addWidget(Label1);

    auto *Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    auto *Label2 = new QLabel(text(4641, "Error Report:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    txtError = new QPlainTextEdit(this);
    txtError->setObjectName(QStringLiteral("txtError"));
    txtError->setReadOnly(true);
    // The scroll bar stays visible even for a short report, and the minimum size gives the report
    // at least 480 by 220 pixels.
    txtError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtError->setMinimumSize(480, 220);

    auto *cmdSenden = new QPushButton(text(4642, "&Copy Text to Clipboard"), this);
    cmdSenden->setObjectName(QStringLiteral("cmdSenden"));
    auto *Command2 = new QPushButton(text(4643, "&Save to File"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto *Label9 = new QLabel(this);
    Label9->setObjectName(QStringLiteral("Label9"));
    // The label shows the support address as a link. It does not open the link itself, since
    // external links are not enabled, so linkActivated goes to Label9_Click.
    Label9->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(kSupportPage)));
    Label9->setCursor(Qt::PointingHandCursor);
    Label9->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    auto *Label3 = new QLabel(text(4644, "Please report the error log:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(bold);
    auto *Label5 = new QLabel(text(4645, "You can try to continue QuillhavenSuite:"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    auto *Command1 = new QPushButton(text(4646, "&Continue"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Continue is the default button, so pressing Enter continues rather than ending the program.
    Command1->setDefault(true);
    auto *cmdCancel = new QPushButton(text(4647, "&End QuillhavenSuite"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Picture1);
    layout->addWidget(Line1);
    layout->addWidget(Label2);
    layout->addWidget(txtError);
    auto *copyRow = new QHBoxLayout;
    copyRow->addWidget(cmdSenden);
    copyRow->addStretch();
    copyRow->addWidget(Command2);
    layout->addLayout(copyRow);
    layout->addWidget(Label3);
    layout->addWidget(Label9);
    auto *continueRow = new QHBoxLayout;
    continueRow->addWidget(Label5);
    continueRow->addStretch();
    continueRow->addWidget(Command1);
    layout->addLayout(continueRow);
    layout->addWidget(cmdCancel);

    connect(Command1, &QPushButton::clicked, this, &frmError::Command1_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmError::cmdCancel_Click);
    connect(cmdSenden, &QPushButton::clicked, this, &frmError::cmdSenden_Click);
    connect(Command2, &QPushButton::clicked, this, &frmError::Command2_Click);
    connect(Label9, &QLabel::linkActivated, this, &frmError::Label9_Click);
    // Called last, once every widget and connection exists.
    Form_Load();
}

void frmError::setReport(const QString &text)
{
    txtError->setPlainText(text);
}

QString frmError::report() const
{
    return txtError->toPlainText();
}

void frmError::Form_Load()
{
    // An hourglass left by the failing procedure must not stay over the dialog.
    SetScreenPointer(ScreenPointer::Default);
}

void frmError::Command1_Click()
{
    // Accept leaves EndProgramRequested unchanged, so ReportError returns and the failing
    // procedure's guard pops its entry.
    accept();
}

void frmError::cmdCancel_Click()
{
    // Set before reject, so the flag is in place when exec returns. Closing by the title bar or
    // Escape also rejects but leaves the flag false, which counts as continuing.
    EndProgramRequested = true;
    reject();
}

void frmError::cmdSenden_Click()
{
    // The system clipboard; clearing it first drops whatever formats it held before the plain text
    // is set.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The report's own CR LF line ends go to the clipboard as they are.
    clipboard->setText(txtError->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void frmError::Command2_Click()
{
    // No action: the report leaves the program only through the clipboard.
}

void frmError::Label9_Click()
{
    // Opens the same address the label shows with the desktop's default handler; whether it opened
    // is not checked.
    QDesktopServices::openUrl(QUrl(QLatin1String(kSupportPage)));
}

} // namespace qhs
