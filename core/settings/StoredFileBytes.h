#pragma once
// The bytes of language.dat as its writers write it, made without writing: for a save whose flushes
// a worker does.
#include <QByteArray>

namespace qhs::mdLanguage {

// language.dat with LanguageId.
QByteArray FileBytes();

} // namespace qhs::mdLanguage
