/*
 * Hands StoredFileCopyRecord a callback that warns the user, over the window active at that
 * moment, about the records folder path it is given.
 */
#include "core/settings/RecordsFolderNotice.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/MessageOverWindow.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/StoredFileCopyRecord.h"

#include <QApplication>
#include <QDir>

namespace qhs::RecordsFolderNotice {

void Install()
{
    StoredFileCopyRecord::TellNotOwnWith([](const QString &records) {
        // Said also where the language's texts can't be had.
        QString text = QStringLiteral("%1 is a link, not a folder or not yours, so QuillhavenSuite keeps no "
                                      "records of unfinished saves in it and removes nothing through it.");
        try {
            // An empty translation, like a load that throws, keeps the built-in English text; its
            // %1 then gets the folder path.
            if (const QString translated = mdLanguage::LoadLanguageString(4750); !translated.isEmpty())
                text = translated;
        } catch (const RunTimeError &) {
        }
        ShowMessageOver(QApplication::activeWindow(), QMessageBox::Warning,
                        text.arg(QDir::toNativeSeparators(records)), QStringLiteral("msgRecordsNotOwn"));
    });
}

} // namespace qhs::RecordsFolderNotice
