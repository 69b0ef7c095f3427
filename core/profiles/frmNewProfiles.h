#pragma once
// The profile editor: six fields of one profile, a connection test, save and cancel.
#include "core/helpers/PageAnswer.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <pugixml.hpp>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qhs {

class frmNewProfiles : public QDialog
{
    Q_OBJECT
public:
    explicit frmNewProfiles(QWidget *parent = nullptr);

    // Set before the window is shown when an existing profile is edited.
    bool EditMode = false;
    // Fills the fields from profile `index` (1-based) of ProfileList and remembers it.
    void Initialize(qint32 index);

    // How long the connection test waits for each answer before it gives up.
    int TestTimeoutMs = 10000;

    // Fetches one page for the connection test. `cancelled` is asked while the request waits; once
    // it says true, the fetcher ends the request and returns no answer. The program installs the
    // HTTP client (main.cpp); the core itself does not link it.
    using PageFetcher =
        std::function<PageAnswer(const QString &ip, const QString &user, const QString &password, qint16 port,
                                 const std::function<bool()> &cancelled)>;
    static void setPageFetcher(PageFetcher fetcher);
    // A port as typed: a whole number from 1 to 65535 (blanks around it allowed), else none.
    static std::optional<quint16> PortNumber(const QString &text);
    // The HTTP-port text as the 16-bit port value (ports above 32767 as its bit pattern); a text
    // that is no port raises an error.
    static qint16 HttpPortValue(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    // Closing the window also ends a connection test that is still waiting.
    void done(int result) override;

private:
    void Form_Load();
    void cmdSave_Click();
    void Command2_Click();
    void cmdTestConnection_Click();
    void CreateXMLInfo(QString answer, bool imageInfo);
    void DisplayMerlinInfo(const pugi::xml_node &document);
    void DisplayInfo(const pugi::xml_node &document);
    // The answer to one test request, or none when the window was closed meanwhile.
    std::optional<PageAnswer> fetch(const QString &page, qint16 port);
    void showNotice(const QString &text);
    // Refuses the port in `box` with text `textId` and puts the cursor there; false when refused.
    bool checkPort(QLineEdit *box, qint16 textId);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLineEdit *txtName, *txtIP, *txtUser, *txtPasswort, *txtHTTPPort, *txtTelnetPort;
    QPushButton *cmdTestConnection, *cmdSave, *Command2;
    qint32 m_index = 0;
    bool m_loaded = false;
    bool m_closed = false;
    bool m_testRunning = false;
};

} // namespace qhs
