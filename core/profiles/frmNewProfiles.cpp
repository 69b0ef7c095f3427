/*
 * A dialog that makes a new connection profile or edits one in ProfileList, and tests whether the
 * receiver at the typed address answers. Each show resets m_closed, and the first show loads the
 * captions. In edit mode Initialize must run before Save, since cmdSave_Click edits the item at
 * m_index. Save checks both ports, writes the profile, queues the save and accepts. The test asks
 * the shared page fetcher for one receiver page and, on a 404, a second. It parses the XML answer
 * and shows chosen child texts in a message box.
 */
#include "core/profiles/frmNewProfiles.h"

#include "core/dialogs/SettingsPageLayout.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/PortNumber.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "platform/ui/TabStripBackGroundMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace qhs {

namespace {

// Statuses the test reads from the answer: 401 means the receiver refused the user and password,
// 404 that it has no such page.
constexpr long HttpUnauthorized = 401;
constexpr long HttpNotFound = 404;

// The fetcher in place until setPageFetcher gives another: every connection test raises
// ErrCantCreateObject, and its parameters are never read.
PageAnswer noHttpClient(const QString &, const QString &, const QString &, qint16,
                        const std::function<bool()> &)
{
    throw RunTimeError(ErrCantCreateObject,
                       QStringLiteral("No HTTP client is available for the connection test."),
                       QStringLiteral("frmNewProfiles"));
}

// One fetcher for the whole program, made on first use; setPageFetcher replaces it for every
// dialog at once.
frmNewProfiles::PageFetcher &pageFetcher()
{
    static frmNewProfiles::PageFetcher fetcher = noHttpClient;
    return fetcher;
}

// The text of an element including all its descendants.
QString textContent(const pugi::xml_node &node)
{
    QString text;
    // Only text, CDATA and element nodes add text, and elements add theirs recursively, so
    // <a>x<b>y</b></a> gives "xy"; comments and other nodes add nothing.
    for (const pugi::xml_node &child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += QString::fromUtf8(child.value());
        else if (child.type() == pugi::node_element)
            text += textContent(child);
    }
    return text;
}

// Drops a namespace prefix: "ns:boxinfo" gives "boxinfo"; with no colon, indexOf gives -1 and
// mid(0) keeps the whole name.
QString baseName(const pugi::xml_node &node)
{
    const QString name = QString::fromUtf8(node.name());
    return name.mid(name.indexOf(QLatin1Char(':')) + 1);
}

// The texts of the children of every top-level `element` that has children, by child name; a
// later child of the same name wins. Keeps the window responsive while it reads.
QHash<QString, QString> childTexts(const pugi::xml_node &document, QLatin1String element)
{
    QHash<QString, QString> texts;
    for (const pugi::xml_node &node : document.children()) {
        // Only the document's direct children are matched, by base name; an empty <boxinfo/> is
        // skipped.
        if (baseName(node) != element || !node.first_child())
            continue;
        for (const pugi::xml_node &child : node.children()) {
            // Events are handled once per child, so any handler, even one that closes the dialog,
            // may run while the answer is read.
            QCoreApplication::processEvents();
            // Keys are the child names as written, prefix included, and the value is the child's
            // full text.
            texts.insert(QString::fromUtf8(child.name()), textContent(child));
        }
    }
    return texts;
}

} // namespace

std::optional<quint16> frmNewProfiles::PortNumber(const QString &text)
{
    // Forwards to the program-wide helper: a valid port number, or none for text that is no port.
    return qhs::PortNumber(text);
}

qint16 frmNewProfiles::HttpPortValue(const QString &text)
{
    return qhs::HttpPortValue(text);
}

frmNewProfiles::frmNewProfiles(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewProfiles"));
    setWindowTitle(QStringLiteral("New Profile"));
    // A fixed-size tool window with only a title and a close button.
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto *TabStripBackGroundMain1 = new ui::TabStripBackGroundMain(this);
    TabStripBackGroundMain1->setObjectName(QStringLiteral("TabStripBackGroundMain1"));
    // Builds one caption and box pair on the background widget; the buddy lets the caption's
    // mnemonic focus the box. Form_Load replaces these English captions.
    auto row = [&](QLabel *&label, const char *labelName, const char *caption, QLineEdit *&box,
                   const char *boxName, const char *text) {
        label = new QLabel(QString::fromUtf8(caption), TabStripBackGroundMain1);
        label->setObjectName(QLatin1String(labelName));
        box = new QLineEdit(QString::fromUtf8(text), TabStripBackGroundMain1);
        box->setObjectName(QLatin1String(boxName));
        label->setBuddy(box);
    };
    row(Label1, "Label1", "Profilename:", txtName, "txtName", "");
    row(Label2, "Label2", "IP:", txtIP, "txtIP", "");
    row(Label3, "Label3", "User:", txtUser, "txtUser", "root");
    row(Label4, "Label4", "Passwort:", txtPasswort, "txtPasswort", "");
    row(Label5, "Label5", "HTTP Port:", txtHTTPPort, "txtHTTPPort", "80");
    row(Label6, "Label6", "Telnet Port:", txtTelnetPort, "txtTelnetPort", "23");
    txtPasswort->setEchoMode(QLineEdit::Password);
    cmdTestConnection = new QPushButton(QStringLiteral("Test Connection"), TabStripBackGroundMain1);
    cmdTestConnection->setObjectName(QStringLiteral("cmdTestConnection"));
    cmdSave = new QPushButton(QStringLiteral("&Save"), TabStripBackGroundMain1);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    // Enter in any box presses Save.
    cmdSave->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("&Cancel"), TabStripBackGroundMain1);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto *form = new QFormLayout;
    form->addRow(Label1, txtName);
    form->addRow(Label2, txtIP);
    form->addRow(Label3, txtUser);
    form->addRow(Label4, txtPasswort);
    form->addRow(Label5, txtHTTPPort);
    form->addRow(Label6, txtTelnetPort);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdTestConnection);
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(Command2);
    auto *inner = new QVBoxLayout(TabStripBackGroundMain1);
    inner->addLayout(form);
    inner->addSpacing(8);
    inner->addLayout(buttons);
    FramePage(this, TabStripBackGroundMain1, inner);
    setMinimumWidth(360);

    connect(cmdSave, &QPushButton::clicked, this, &frmNewProfiles::cmdSave_Click);
    connect(Command2, &QPushButton::clicked, this, &frmNewProfiles::Command2_Click);
    connect(cmdTestConnection, &QPushButton::clicked, this, &frmNewProfiles::cmdTestConnection_Click);
}

void frmNewProfiles::setPageFetcher(PageFetcher fetcher)
{
    // An empty function falls back to noHttpClient, so calling pageFetcher() never meets an empty
    // std::function, which would throw std::bad_function_call.
    pageFetcher() = fetcher ? std::move(fetcher) : PageFetcher(noHttpClient);
}

void frmNewProfiles::showEvent(QShowEvent *event)
{
    // Reset on every show, so a dialog shown again after done() can run a test whose answer is
    // kept.
    m_closed = false;
    // Captions load once per dialog object, however often it is shown.
    if (!m_loaded) {
        m_loaded = true;
        // The load handler has no error pattern of its own; report here rather than lose the error
        // in the event loop.
        Proc("frmNewProfiles", "Form_Load", [&] { Form_Load(); });
    }
    QDialog::showEvent(event);
}

void frmNewProfiles::done(int result)
{
    // Set before the dialog closes, so a waiting fetch sees it through its cancel check and drops
    // its answer.
    m_closed = true;
    QDialog::done(result);
}

void frmNewProfiles::Form_Load()
{
    // EditMode picks the title: text 801 for an edit, 800 for a new profile.
    setWindowTitle(mdLanguage::LoadLanguageString(EditMode ? 801 : 800));
    Label1->setText(mdLanguage::LoadLanguageString(802));
    Label2->setText(mdLanguage::LoadLanguageString(803));
    Label3->setText(mdLanguage::LoadLanguageString(804));
    Label4->setText(mdLanguage::LoadLanguageString(805));
    Label5->setText(mdLanguage::LoadLanguageString(806));
    Label6->setText(mdLanguage::LoadLanguageString(807));
    cmdTestConnection->setText(mdLanguage::LoadLanguageString(808));
    cmdSave->setText(mdLanguage::LoadLanguageString(305));
    Command2->setText(mdLanguage::LoadLanguageString(306));
}

void frmNewProfiles::Initialize(qint32 index)
{
    Proc("frmNewProfiles", "Initialize", [&] {
        // index is 1-based into ProfileList; an index with no profile raises inside Proc, and
        // m_index stays as it was.
        const auto profile = ProfileList->Item(index);
        txtName->setText(profile->ProfileName);
        txtIP->setText(profile->IP);
        txtHTTPPort->setText(profile->HTTPPort);
        txtTelnetPort->setText(profile->TelnetPort);
        txtUser->setText(profile->UserName);
        // Where a stored password could not be opened, Passwort holds none, so the box starts
        // empty.
        txtPasswort->setText(profile->Passwort);
        // Set only once the item was found; cmdSave_Click edits this item in edit mode.
        m_index = index;
    });
}

void frmNewProfiles::cmdSave_Click()
{
    Proc("frmNewProfiles", "cmdSave_Click", [&] {
        // The ports are stored as the numbers they are, so every reader gets a valid port.
        if (!checkPort(txtHTTPPort, 810) || !checkPort(txtTelnetPort, 811))
            return;
        // checkPort passed, so the dereference holds; the port is stored as the plain decimal of
        // the parsed number, whatever spelling the user typed.
        const QString httpPort = QString::number(*PortNumber(txtHTTPPort->text()));
        const QString telnetPort = QString::number(*PortNumber(txtTelnetPort->text()));
        if (EditMode) {
            // Edited in place, so anything that holds the same pointer, such as CurrentProfile,
            // sees the new values.
            const auto profile = ProfileList->Item(m_index);
            profile->ProfileName = txtName->text();
            profile->IP = txtIP->text();
            profile->HTTPPort = httpPort;
            profile->TelnetPort = telnetPort;
            profile->UserName = txtUser->text();
            // A stored password that could not be opened is kept until the user sets one.
            if (txtPasswort->isModified() || txtPasswort->text() != profile->Passwort) {
                profile->Passwort = txtPasswort->text();
                profile->SealedPasswort.clear();
            }
        } else {
            // Add takes the telnet port before the HTTP port, and makes the new profile the active
            // one; an empty key skips the duplicate check.
            ProfileList->Add(txtName->text(), txtIP->text(), txtUser->text(), txtPasswort->text(), telnetPort,
                             httpPort, QString());
        }
        // Queued before accept(); a failed write is reported later by the queue, not here.
        ProfileList->QueueSaveProfiles();
        if (!EditMode)
            CurrentProfile = ProfileList->Item(ProfileList->Count());
        accept();
    });
}

void frmNewProfiles::Command2_Click()
{
    Proc("frmNewProfiles", "Command2_Click", [&] { reject(); });
}

bool frmNewProfiles::checkPort(QLineEdit *box, qint16 textId)
{
    if (PortNumber(box->text()))
        return true;
    QMessageBox::warning(this, QStringLiteral("QuillhavenSuite"), mdLanguage::LoadLanguageString(textId),
                         QMessageBox::Ok);
    // Focus and selection put the user straight back in the rejected box.
    box->setFocus();
    box->selectAll();
    return false;
}

std::optional<PageAnswer> frmNewProfiles::fetch(const QString &page, qint16 port)
{
    // The scope restores the pointer on any return, also when the fetcher throws.
    const ScreenPointerScope hourglass(ScreenPointer::Hourglass);
    // The window may close, or even go, while the request lets the event loop run.
    const QPointer<frmNewProfiles> self(this);
    const int timeoutMs = TestTimeoutMs;
    QElapsedTimer waited;
    waited.start();
    // The fetcher polls this: true once the dialog is gone or closed, or when TestTimeoutMs, read
    // at the start, has passed. It refers to locals, so it only works during this call.
    const auto cancelled = [&] { return !self || self->m_closed || waited.elapsed() >= timeoutMs; };
    const PageAnswer answer =
        pageFetcher()(txtIP->text() + page, txtUser->text(), txtPasswort->text(), port, cancelled);
    // self is tested first, so m_closed is never read on a deleted dialog; nullopt tells the
    // caller to show nothing.
    if (!self || m_closed)
        return std::nullopt;
    return answer;
}

void frmNewProfiles::showNotice(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QuillhavenSuite"), text, QMessageBox::Ok, this);
    box.exec();
}

void frmNewProfiles::cmdTestConnection_Click()
{
    Proc("frmNewProfiles", "cmdTestConnection_Click", [&] {
        // One test at a time: the button stays off while a request waits.
        if (m_testRunning)
            return;
        QCoreApplication::processEvents();
        if (!checkPort(txtHTTPPort, 810))
            return;
        // Reached only after checkPort, so the text converts to a valid port.
        const qint16 port = HttpPortValue(txtHTTPPort->text());
        const QPointer<frmNewProfiles> self(this);
        m_testRunning = true;
        cmdTestConnection->setEnabled(false);
        // Turns the button back on at every exit, return or throw, but only while the dialog
        // exists.
        const auto running = qScopeGuard([self] {
            if (self) {
                self->m_testRunning = false;
                self->cmdTestConnection->setEnabled(true);
            }
        });
        // The receiver's status decides: a refused login or a missing page is an answer of its own,
        // whatever the page's text holds (an image's version number may well contain "401").
        std::optional<PageAnswer> answer = fetch(QStringLiteral("/getImageInfo"), port);
        if (!answer)
            return;
        if (answer->status == HttpUnauthorized) {
            showNotice(mdLanguage::LoadLanguageString(2004));
        } else if (answer->status != HttpNotFound) {
            // Any status but 401 and 404, such as 200 or 500, counts as an answer: a body is
            // parsed as image info, an empty body gives notice 809.
            if (answer->body.isEmpty())
                showNotice(mdLanguage::LoadLanguageString(809));
            else
                CreateXMLInfo(answer->body, true);
        } else {
            // A 404 for the first page tries the second; a 404 there or an empty body gives notice
            // 809.
            answer = fetch(QStringLiteral("/xml/boxinfo"), port);
            if (!answer)
                return;
            if (answer->status == HttpUnauthorized)
                showNotice(mdLanguage::LoadLanguageString(2004));
            else if (answer->status == HttpNotFound || answer->body.isEmpty())
                showNotice(mdLanguage::LoadLanguageString(809));
            else
                CreateXMLInfo(answer->body, false);
        }
    });
}

void frmNewProfiles::CreateXMLInfo(QString answer, bool imageInfo)
{
    if (!imageInfo) {
        // Only box info answers are escaped before parsing: every '&', even one that already
        // starts an entity, becomes "&amp;", and every apostrophe becomes "&apos;".
        answer.replace(QLatin1String("&"), QLatin1String("&amp;"));
        answer.replace(QLatin1String("'"), QLatin1String("&apos;"));
    }
    pugi::xml_document document;
    // The answer is a byte text of the receiver's UTF-8 page; no external references are resolved.
    const QByteArray bytes = ByteText::ToBytes(answer);
    // A failed parse leaves an empty document, so the display shows empty values and raises
    // nothing.
    if (!document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default,
                              pugi::encoding_utf8))
        document.reset();
    if (imageInfo)
        DisplayMerlinInfo(document);
    else
        DisplayInfo(document);
}

void frmNewProfiles::DisplayMerlinInfo(const pugi::xml_node &document)
{
    // A child the answer lacks shows as an empty value.
    const QHash<QString, QString> texts = childTexts(document, QLatin1String("ImageInfo"));
    const QString firmware = texts.value(QStringLiteral("firmware"));
    const QString creator = texts.value(QStringLiteral("creator"));
    const QString model = texts.value(QStringLiteral("model"));
    const QString kernel = texts.value(QStringLiteral("kernel"));
    const auto text = [](qint16 id) { return mdLanguage::LoadLanguageString(id); };
    QMessageBox::information(this, text(4651),
                             text(4652) + QStringLiteral("\n\n") + text(4653) + QLatin1Char(' ') + model +
                                 QLatin1Char('\n') + text(4654) + QLatin1Char(' ') + creator +
                                 QLatin1Char('\n') + text(4655) + QLatin1Char(' ') + firmware +
                                 QLatin1Char('\n') + text(4656) + kernel,
                             QMessageBox::Ok);
}

void frmNewProfiles::DisplayInfo(const pugi::xml_node &document)
{
    // Reads only the model, firmware and web interface children.
    const QHash<QString, QString> texts = childTexts(document, QLatin1String("boxinfo"));
    const QString firmware = texts.value(QStringLiteral("firmware"));
    const QString model = texts.value(QStringLiteral("model"));
    const QString webinterface = texts.value(QStringLiteral("webinterface"));
    const auto text = [](qint16 id) { return mdLanguage::LoadLanguageString(id); };
    QMessageBox::information(this, text(4651),
                             text(4653) + QLatin1Char(' ') + model + QLatin1Char('\n') + text(4655) +
                                 QLatin1Char(' ') + firmware + QLatin1Char('\n') + text(4657) + webinterface,
                             QMessageBox::Ok);
}

} // namespace qhs
