#pragma once
// Kestrine's hidden worker: finds the event information of one recording on the receiver, from
// the receiver's /getVideoInfo page, from the receiver plugin, or from the recording's .eit file.
#include "servers/common/QueryWorker.h"

namespace qhs::kestrine {

class frmMain : public servers::QueryWorker
{
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // Request values, copied from GetEITInfo.
    QString aIP;
    QString aLogin;
    QString aPassword;
    QString aPort;
    QString sEIT;
    QString sRef;

    QTimer &TimerStart() { return TimerAction(); }

protected:
    void runAction(qint16 action) override;
    // Any run-time error of a job ends it with the failure answer.
    void jobFailed(qint16 action, const QString &error) override;

private:
    void GetVideoInformation();
    // Runs the plugin with the command line; true when it answered "OK" and its result file
    // was read into `result`.
    bool RunPluginCommand(const QString &commandLine, QString &result);
    void ParseVideoInfoXml(const QString &answer);
    void ReadEitFile();
    void RaiseFertig(const QString &sMovieText, const QString &sMovieDescription, const QString &sMovieName,
                     bool bDolby, bool bFormat);
    void RaiseFailure();

    QString fetch(const QString &urlPath);
    QString lengthCaption() const;
};

} // namespace qhs::kestrine
