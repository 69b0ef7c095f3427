/*
 * Builds the about box as two tab pages over one tab strip, each page carrying the same version
 * label, credit label and logo, and fills them from language strings. Form_Load runs once, at the
 * end of the constructor after every widget exists. It hands both pages to a cTabStrip manager and
 * starts it, fills the second page's grid with the operating system and each component file found
 * on disk, and builds from the finished grid the text that the copy button puts on the clipboard.
 * The destructor releases the manager through Form_Unload.
 */
#include "core/dialogs/frmAbout.h"

#include "components/tabstrip/cTabStrip.h"
#include "core/dialogs/WebSiteLogo.h"
#include "core/helpers/cOSVersion.h"
#include "core/helpers/mdFileVersion.h"
#include "core/helpers/mdLanguage.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TabStrip.h"
#include "platform/ui/TabStripBackground.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace qhs {

namespace {

// One listed component: the name shown in the grid, its file name, and whether that file is looked
// for in the library folder (true) or the program folder (false).
struct Component
{
    const char *name;
    const char *file;
    bool library;
};

// The suite's components in the order listed, each where it is when built as a file of its own.
constexpr Component Components[] = {
    {"Hallock", "libhallock.so", true},  {"Quorvane", "libquorvane.so", true},
    {"Mardle", "libmardle.so", true},    {"Stovey", "libstovey.so", true},
    {"Tarnwell", "tarnwell", false},     {"Wendmoor", "wendmoor", false},
    {"Fernlow", "fernlow", false},       {"Kestrine", "kestrine", false},
    {"Corvath", "corvath", false},       {"Osprel", "libosprel.so", true},
    {"Brackwater", "brackwater", false}, {"Plumweb", "libplumweb.so", true},
};

} // namespace

// An empty folder argument falls back to a default: the application's folder for programs, and its
// cleaned sibling "lib" folder for libraries, so "/opt/app/bin" gives "/opt/app/lib".
// m_libraryFolder's default reads m_programFolder, so that member must stay declared before it.
frmAbout::frmAbout(QWidget *parent, const QString &programFolder, const QString &libraryFolder)
    : QDialog(parent),
      m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder),
      m_libraryFolder(libraryFolder.isEmpty() ? QDir::cleanPath(m_programFolder + QStringLiteral("/../lib"))
                                              : libraryFolder)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    TabStrip1 = new ui::TabStrip(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    // Both tabs start with empty captions; Form_Load sets their texts from language strings.
    TabStrip1->AddTab(QString());
    TabStrip1->AddTab(QString());
    TabStrip1->setGeometry(8, 8, 547, 318);
    // Each page gets the same header: a version label, a credit label and a logo that opens the
    // web site when clicked.
    for (int i = 0; i < 2; ++i) {
        pctPanel[i] = new ui::TabStripBackground(this);
        pctPanel[i]->setObjectName(QStringLiteral("pctPanel_%1").arg(i));
        Label1[i] = new QLabel(pctPanel[i]);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setGeometry(60, 8, 440, 36);
        Label2[i] = new QLabel(pctPanel[i]);
        Label2[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        Label2[i]->setGeometry(60, 46, 440, 36);
        Image_Logo[i] = new WebSiteLogo(pctPanel[i]);
        Image_Logo[i]->setObjectName(QStringLiteral("Image_Logo_%1").arg(i));
        Image_Logo[i]->setGeometry(10, 8, 40, 40);
        Image_Logo[i]->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    }
    // Makes a one-line label on the first page. Headings are bold and start at x 60, and body
    // lines are indented to x 80 beneath them.
    auto label = [this](const char *name, int top, bool heading) {
        auto *l = new QLabel(pctPanel[0]);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(heading ? 60 : 80, top, 440, 20);
        if (heading) {
            QFont bold = l->font();
            bold.setBold(true);
            l->setFont(bold);
        }
        return l;
    };
    Label4 = label("Label4", 96, true);
    Label5 = label("Label5", 116, false);
    Label6 = label("Label6", 146, true);
    Label7 = label("Label7", 166, false);
    Label8 = label("Label8", 196, true);
    Label9 = label("Label9", 216, false);
    grdThis = new ui::Grid(pctPanel[1]);
    grdThis->setObjectName(QStringLiteral("grdThis"));
    grdThis->setGeometry(10, 90, 400, 190);
    Command1 = new QPushButton(pctPanel[1]);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(420, 90, 100, 25);
    // The close button belongs to the dialog rather than to a page, so it shows under both tabs.
    // As the default button, it is the one Enter presses.
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(445, 336, 110, 25);
    Command2->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &frmAbout::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmAbout::Command2_Click);
    // Runs last, because it uses every widget created above.
    Form_Load();
}

frmAbout::~frmAbout()
{
    Form_Unload();
}

QString frmAbout::VersionLine(int major, int minor, int revision)
{
    return QStringLiteral("QuillhavenSuite Version 2\r(Build: %1.%2.0.%3)")
        .arg(major)
        .arg(minor)
        .arg(revision);
}

// An empty result from ReadFileVersion and any exception thrown while reading both give "Error!",
// so one unreadable file does not stop the list from being built.
QString frmAbout::GetComponentVersion(const QString &path)
{
    try {
        const std::optional<QString> version = mdFileVersion::ReadFileVersion(path);
        return version ? *version : QStringLiteral("Error!");
    } catch (...) {
        return QStringLiteral("Error!");
    }
}

void frmAbout::Form_Load()
{
    setFixedSize(563, 371); // 8445 x 5565 twips

    // The manager gets the control first, then both pages in tab order, page 0 before page 1, and
    // subclassing starts only after both have been added.
    m_tabStrip = std::make_unique<cTabStrip>();
    m_tabStrip->setTabStripControl(TabStrip1);
    qint32 tabHandle = 0; // no native handle: the manager finds the strip through TabStripControl
    m_tabStrip->AddOsprel(tabHandle, pctPanel[0], this);
    m_tabStrip->AddOsprel(tabHandle, pctPanel[1], this);
    m_tabStrip->StartSubClassing();

    // The joining word, reused wherever the last two names of a list are joined.
    const QString and_ = mdLanguage::LoadLanguageString(211);
    Label4->setText(mdLanguage::LoadLanguageString(203));
    Label6->setText(mdLanguage::LoadLanguageString(204));
    Label5->setText(mdLanguage::LoadLanguageString(4547));
    Label7->setText(QStringLiteral("Qt, libcurl, pugixml, libvlc, giflib") + and_ +
                    QStringLiteral("libsodium"));
    Label9->setText(mdLanguage::LoadLanguageString(4549) + and_ + mdLanguage::LoadLanguageString(4550));
    Label8->setText(mdLanguage::LoadLanguageString(205));
    Command1->setText(mdLanguage::LoadLanguageString(206));
    Command2->setText(mdLanguage::LoadLanguageString(207));
    setWindowTitle(mdLanguage::LoadLanguageString(208));
    TabStrip1->tabBar()->setTabText(0, mdLanguage::LoadLanguageString(209));
    TabStrip1->tabBar()->setTabText(1, mdLanguage::LoadLanguageString(210));

    // Labels break lines at LF.
    QString versionLine = VersionLine(QHS_VERSION_MAJOR, QHS_VERSION_MINOR, QHS_VERSION_REVISION);
    versionLine.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The credit is string 200 on a line of its own, followed by strings 4547 and 4548 joined by
    // the joining word.
    const QString credit = mdLanguage::LoadLanguageString(200) + QLatin1Char('\n') +
                           mdLanguage::LoadLanguageString(4547) + and_ + mdLanguage::LoadLanguageString(4548);
    for (int i = 0; i < 2; ++i) {
        Label1[i]->setText(versionLine);
        Label2[i]->setText(credit);
    }

    // Redraw stays off while the columns and rows go in, and is turned back on at the end of this
    // function.
    grdThis->SetRedraw(false);
    grdThis->SetGridFont(font().family(), 8, false);
    grdThis->AddColumn(QStringLiteral("ComponentName"), mdLanguage::LoadLanguageString(201), ui::AlignLeft,
                       -1, 200);
    grdThis->AddColumn(QStringLiteral("Version"), mdLanguage::LoadLanguageString(202));
    // Column 1 of each new row holds the name and column 2 the version.
    auto addRow = [this](const QString &name, const QString &version) {
        const int row = grdThis->AddRow();
        grdThis->SetCellValue(row, 1, name);
        grdThis->SetCellValue(row, 2, version);
    };
    // The operating system always takes the first row, before any component.
    addRow(QStringLiteral("OS"), cOSVersion().GetOSName());
    // A component that this build does not make as a file of its own is not listed.
    for (const Component &component : Components) {
        // For example, a library entry with file "libx.so" is looked for at the library folder
        // followed by "/libx.so", and a program entry is looked for in the program folder.
        const QString folder = component.library ? m_libraryFolder : m_programFolder;
        const QString path = folder + QLatin1Char('/') + QLatin1String(component.file);
        if (QFileInfo::exists(path))
            addRow(QLatin1String(component.name), GetComponentVersion(path));
    }
    // The copy text is built once, from rows 1 to Rows() as they stand after loading, with each
    // row written as name, tab, version, CR LF.
    m_copyText.clear();
    for (int row = 1; row <= grdThis->Rows(); ++row)
        m_copyText += grdThis->CellValue(row, 1).toString() + QLatin1Char('\t') +
                      grdThis->CellValue(row, 2).toString() + QStringLiteral("\r\n");
    grdThis->SetRedraw(true);
}

// Clearing the clipboard first and then setting the text replaces whatever was on it with the list
// built in Form_Load.
void frmAbout::Command1_Click()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_copyText);
}

void frmAbout::Command2_Click()
{
    accept();
}

// Runs from the destructor, so the manager is destroyed before QObject's cleanup of the dialog's
// children deletes the tab strip and pages it was given.
void frmAbout::Form_Unload()
{
    m_tabStrip.reset();
}

} // namespace qhs
