#pragma once
// Option texts of the player control, as its callers write them, turned into what libvlc 3 reads.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qhs::player::VLCOptions {

// How often a bare ":input-repeat" repeats (libvlc 3 wants a count).
inline constexpr int kInputRepeatCount = 65535;

// ":vout-filter=X" becomes ":video-filter=X", a bare ":input-repeat" gets a count; the rest stays.
QString TranslateOption(const QString &option);
// A null value gives no options; a list or a single text gives its entries, translated.
// Throws std::invalid_argument for any other kind of value.
QStringList OptionList(const QVariant &options);
// setVariable("conf::NAME", value) as the media option ":NAME=value".
// Throws std::invalid_argument for a name without "conf::" or with nothing after it.
QString VariableOption(const QString &name, const QVariant &value);

} // namespace qhs::player::VLCOptions
