#pragma once
// The one error type of the component layer: a failed call, an unknown member, a broken channel.
#include <QString>
#include <stdexcept>

namespace qhs::component {

class ComponentError : public std::runtime_error
{
public:
    explicit ComponentError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace qhs::component
