#include "core/helpers/PortNumber.h"

#include "core/errors/RunTimeError.h"

namespace qhs {

std::optional<quint16> PortNumber(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int number = digits.toInt();
    if (number < 1 || number > 65535)
        return std::nullopt;
    return static_cast<quint16>(number);
}

qint16 HttpPortValue(const QString &text)
{
    const std::optional<quint16> port = PortNumber(text);
    if (!port)
        throw RunTimeError(ErrOverflow, QStringLiteral("Overflow: %1 is no port number.").arg(text.trimmed()),
                           QStringLiteral("PortNumber"));
    // Ports above 32767 are valid TCP ports: they travel in the 16-bit value as its bit pattern.
    return static_cast<qint16>(*port);
}

} // namespace qhs
