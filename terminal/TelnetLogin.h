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

    // Collects one received data byte.
    void Feed(unsigned char ch);
    // At the end of a received block: true when the text that waits there is a prompt to answer;
    // the answer is then in *answer (the user name or the password, without line end). A prompt
    // counts only where the receiver stops and waits, never in the middle of its output.
    bool Prompted(QString *answer);

    Stage CurrentStage() const { return m_stage; }

private:
    bool EndsWith(const char *prompt) const;

    QString m_userName;
    QString m_password;
    Stage m_stage = Stage::Done;
    // The current line as received, lower-cased; long lines keep only their tail.
    QByteArray m_line;
};
