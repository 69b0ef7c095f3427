#pragma once
// Receiver text on the FTP control connection: one byte is one character.
#include <QByteArray>
#include <QString>

namespace qhs::transfer {

inline QString wireText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

inline QByteArray wireBytes(const QString &text)
{
    return text.toLatin1();
}

} // namespace qhs::transfer
