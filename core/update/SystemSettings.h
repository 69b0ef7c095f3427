#pragma once
// Settings of the installation rather than of a user: system.ini in the program data folder, an
// INI file written by hand. Its keys:
//     UpdateHost       where the update check asks ("host" or "host:port"); unset, nothing is offered
//                      and an unanswered check says nothing
//     UpdatePublicKey  the key an update installer's signature must verify against
#include <QString>

namespace qhs::SystemSettings {

QString FilePath();
// The value of `key`, empty when system.ini or the key is missing.
QString Value(const QString &key);

} // namespace qhs::SystemSettings
