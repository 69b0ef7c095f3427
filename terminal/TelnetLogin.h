#pragma once
// Automatic login that answers the receiver's prompts: the user name only after its login
// prompt, the password only after its password prompt, each once. Nothing is typed blind.
#include <QByteArray>
#include <QString>

class TelnetLogin
{
public:
    enum class Stage { WaitLogin, WaitPassword, Done };

    TelnetLogin() = default;
    TelnetLogin(const QString &userName, const QString &password, bool autoLogin);

    // Looks at one received data byte. Returns true when a prompt was just completed that must be
    // answered; the answer is then in *answer (the user name or the password, without line end).
    bool Feed(unsigned char ch, QString *answer);

    Stage CurrentStage() const { return m_stage; }

private:
    bool EndsWith(const char *prompt) const;

    QString m_userName;
    QString m_password;
    Stage m_stage = Stage::Done;
    // The current line as received, lower-cased; long lines keep only their tail.
    QByteArray m_line;
};
