#pragma once
// The TV-list server's hidden worker: the job fields, the timer dispatch and the jobs (box, stream
// and service status; zap pages, switching, channel EPG and the running service's view; EPG
// search over the web interface or the receiver plugin; the update check).
#include "platform/component/Automation.h"
#include "platform/messagebox/MessageBox.h"
#include "servers/common/QueryWorker.h"

#include <QStringList>
#include <functional>

namespace qhs::fernlow {

class frmMain : public servers::QueryWorker
{
    Q_OBJECT
public:
    explicit frmMain(platform::ShowMessageBox showMessageBox);
    ~frmMain() override;

    // Job fields, written by the start methods of cFernlow.
    bool bRefresh = false;
    bool bSwitching = false;
    bool aAction = false;
    QString aReference;
    component::AutomationPtr cboAudio;
    component::AutomationPtr cboChannels;
    component::AutomationPtr cboSubChannels;
    bool bbTVMode = false;
    qint16 iBouquetIndex = 0;
    qint16 iNumBouquet = 0;
    QString sEntries;
    QString sSearchText;
    QString sServiceViewInput;
    QString sGuid;
    QString aLogin;
    QString aPassword;
    QString aIP;
    QString aPort;

    // The running service as the last stream information read it (action 11 looks for it).
    QString currentReference() const { return m_currentReference; }

    // How long a channel switch waits for the receiver (1,500 ms; tests shorten it).
    int switchWaitMs = 1500;
    // How long the EPG search waits for another job of the suite to finish with the plugin's files.
    int pluginLockTimeoutMs = 60000;
    // Shows an error of the server process to the user (a message box without icon or title).
    std::function<void(const QString &)> showError;

    // The command text of a zap page list (0, 1 or 2) in TV or radio mode.
    static QString GetWebBouquetData(qint16 BouquetIndex, bool bTVMode);

protected:
    void runAction(qint16 action) override;
    void jobFailed(qint16 action, const QString &error) override;
    // A channel EPG or EPG search job that never ran ends its request: the caller's busy state must
    // not wait.
    void jobReplaced(qint16 action) override;

private:
    // Actions 1 to 3: the status pages.
    void GetStreamInfo();
    void GetBoxStatus();
    void GetAudioChannels();
    // Fetches a receiver page with the common frame (start message, failure on no answer or a
    // refused login); empty when the job has already failed.
    QString fetchStatusPage(const QString &ip, const QString &urlPath, qint16 startText, bool yieldTwice);
    void ReadStreamInfo(const QString &answer);
    void ReadBoxStatus(const QString &answer);
    void ReadCurrentServiceData(const QString &answer);

    // Actions 4 to 8 and 11: zap pages, switching, channel EPG, the running service's view.
    QString getPlumweb(const QString &sCommand, bool &ok);
    void SwitchChannel(const QString &reference);
    void GetChannelEPG(QString reference, QString entries);
    void CleanChannelEPGText(const QString &answer, const QString &reference);
    void GetCurrentServiceView(const QString &sInput);

    // Actions 9 and 10.
    void SearchEPG(const QString &searchText);
    QString RunPluginCommand(const QString &commandLine, QString &startAnswer, QString &failure);
    void CleanSearchEPGText(const QString &answer);
    void VersionInfo();

    // One GET through the HTTP client with this profile's login; the port is the profile's.
    // `answered` (optional) tells whether the receiver answered at all: a command's answer may be
    // empty (204 No Content).
    QString fetch(const QString &ip, const QString &urlPath = QString(), bool *answered = nullptr);
    // One GET to another server without a login (the update server).
    QString fetchFrom(const QString &host, qint16 port, const QString &urlPath);
    qint16 portNumber() const;
    QString text(qint16 id) const;
    // Message and the given error event, both with `message`.
    void reportFailure(const QString &errorEvent, const QString &message);
    QString noAnswerText() const;

    QString m_currentReference;
    QString m_currentName;
    bool m_widescreen = false;
    bool m_scrambled = false;
    bool m_recording = false;
    bool m_standby = false;
    bool m_ac3 = false;
    QString m_eventTitle;
    QString m_eventTime;
    QString m_lblCurrentName;
    QString m_lblNowDescription;
    QStringList m_strAudioReference;
    QStringList m_strSubChannelsReference;
};

} // namespace qhs::fernlow
