#pragma once
// The profile editor: six fields of one profile, a connection test, save and cancel.
#include <QDialog>
#include <functional>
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

    // Fetches one page for the connection test. The program installs the HTTP client (main.cpp);
    // the core itself does not link it.
    using PageFetcher =
        std::function<QString(const QString &ip, const QString &user, const QString &password, qint16 port)>;
    static void setPageFetcher(PageFetcher fetcher);
    // The HTTP-port text as the 16-bit port value; 0 to 65535 (and -32768 to -1) are taken.
    static qint16 HttpPortValue(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void cmdSave_Click();
    void Command2_Click();
    void cmdTestConnection_Click();
    void CreateXMLInfo(QString answer, bool imageInfo);
    void DisplayMerlinInfo(const pugi::xml_node &document);
    void DisplayInfo(const pugi::xml_node &document);
    QString fetch(const QString &page, qint16 port);
    void showNotice(const QString &text);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLineEdit *txtName, *txtIP, *txtUser, *txtPasswort, *txtHTTPPort, *txtTelnetPort;
    QPushButton *cmdTestConnection, *cmdSave, *Command2;
    qint32 m_index = 0;
    bool m_loaded = false;
};

} // namespace qhs
