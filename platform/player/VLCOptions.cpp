/*
 * Turns the option texts and "conf::" variables of the player control into libvlc 3 media options:
 * OptionList runs each entry through TranslateOption, and VariableOption builds one ":NAME=value"
 * option.
 */
#include "platform/player/VLCOptions.h"

#include <stdexcept>

namespace qhs::player::VLCOptions {

namespace {

const QString kOldVideoFilter = QStringLiteral(":vout-filter=");
const QString kVideoFilter = QStringLiteral(":video-filter=");
const QString kInputRepeat = QStringLiteral(":input-repeat");
const QString kConfPrefix = QStringLiteral("conf::");

} // namespace

QString TranslateOption(const QString &option)
{
    // Only the prefix is renamed; the text after "=" is kept as it is.
    if (option.startsWith(kOldVideoFilter))
        return kVideoFilter + option.mid(kOldVideoFilter.size());
    // Only the exact bare text matches, so ":input-repeat=3" already has a count and passes
    // through unchanged.
    if (option == kInputRepeat)
        return kInputRepeat + u'=' + QString::number(kInputRepeatCount);
    return option;
}

QStringList OptionList(const QVariant &options)
{
    QStringList list;
    if (options.isNull() || !options.isValid())
        return list;
    if (options.typeId() == QMetaType::QStringList || options.typeId() == QMetaType::QVariantList)
        list = options.toStringList();
    else if (options.typeId() == QMetaType::QString)
        list = QStringList{options.toString()};
    else
        throw std::invalid_argument("The player takes its options as a list of texts.");
    for (QString &option : list)
        option = TranslateOption(option);
    return list;
}

QString VariableOption(const QString &name, const QVariant &value)
{
    if (!name.startsWith(kConfPrefix) || name.size() == kConfPrefix.size())
        throw std::invalid_argument("The player knows no variable \"" + name.toStdString() + "\".");
    // For example, "conf::deinterlace" with the value 1 gives ":deinterlace=1".
    return u':' + name.mid(kConfPrefix.size()) + u'=' + value.toString();
}

} // namespace qhs::player::VLCOptions
