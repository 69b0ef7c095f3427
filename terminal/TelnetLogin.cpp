/*
 * Collects received text, lower-cased and cut at every line end, and at the end of a block checks
 * whether it ends with the login or the password prompt. The stage moves from login to password to
 * done, so each answer is given at most once.
 */
#include "terminal/TelnetLogin.h"

#include <cctype>
#include <cstring>

namespace {
constexpr qsizetype kLineTail = 64;
}

TelnetLogin::TelnetLogin(const QString &userName, const QString &password, bool autoLogin)
    : m_userName(userName), m_password(password), m_stage(autoLogin ? Stage::WaitLogin : Stage::Done)
{
}

bool TelnetLogin::EndsWith(const char *prompt) const
{
    // Trailing spaces are dropped, so "Login: " matches "login:" as well.
    QByteArray line = m_line;
    while (!line.isEmpty() && line.back() == ' ')
        line.chop(1);
    return line.endsWith(prompt);
}

void TelnetLogin::Feed(unsigned char ch)
{
    if (m_stage == Stage::Done)
        return;
    if (ch == '\r' || ch == '\n') {
        m_line.clear();
        return;
    }
    if (ch < 32)
        return;
    m_line.append(static_cast<char>(std::tolower(ch)));
    if (m_line.size() > kLineTail)
        m_line.remove(0, m_line.size() - kLineTail);
}

bool TelnetLogin::Prompted(QString *answer)
{
    if (m_stage == Stage::WaitLogin && EndsWith("login:")) {
        m_line.clear();
        m_stage = Stage::WaitPassword;
        *answer = m_userName;
        return true;
    }
    // A password prompt is answered even when no login prompt came first. With an empty password
    // the stage still ends, and nothing is sent.
    if (m_stage != Stage::Done && EndsWith("password:")) {
        m_line.clear();
        m_stage = Stage::Done;
        if (m_password.isEmpty())
            return false;
        *answer = m_password;
        return true;
    }
    return false;
}
