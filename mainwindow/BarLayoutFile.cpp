/*
 * Keeps one run's view of a toolbar layout file in the program data folder. Read loads and parses
 * it, and records whether its layout was taken, whether it could not be read, or whether something
 * other than a file stood there. Watch marks each finished band drag as a change. Closing turns
 * those flags into the write, if any, that the close hands on.
 */
#include "mainwindow/BarLayoutFile.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/ByteText.h"
#include "core/settings/StoredFile.h"
#include "core/settings/UnreadableFile.h"
#include "core/settings/mdFolder.h"
#include "mainwindow/ClosingSaves.h"

#include <QFileInfo>

namespace qhs {

std::optional<ui::ReBar::Layout> BarLayoutFile::Read()
{
    const QString path = mdFolder::GetProgramDataFolder() + QLatin1Char('/') + m_fileName;
    m_unreadable = m_read = m_notAFile = m_changed = false;
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return std::nullopt;
    QString text;
    try {
        text = ByteText::FromBytes(StoredFile::Read(path));
    } catch (const StoredFileFailure &e) {
        // What is no file at all is no layout to keep: saving over it says why it can't be.
        m_notAFile = e.error().kind == StoredFileError::Kind::NotAFile;
        m_unreadable = !m_notAFile;
        return std::nullopt;
    } catch (const RunTimeError &) {
        m_unreadable = true;
        return std::nullopt;
    }
    std::optional<ui::ReBar::Layout> layout;
    bool leftInPlace = false;
    // An empty parse becomes a throw so it takes the same path through ReadOrSetAside as a failed
    // read; a file reported as left in place is kept as unreadable.
    UnreadableFile::ReadOrSetAside(
        path,
        [&] {
            layout = ui::ReBar::ParseLayout(text);
            if (!layout)
                throw RunTimeError(ErrPathAccess, QStringLiteral("No layout text."), QStringLiteral("ReBar"));
        },
        &leftInPlace);
    m_unreadable = leftInPlace;
    m_read = layout.has_value();
    return layout;
}

void BarLayoutFile::Watch(ui::ReBar *bar)
{
    QObject::connect(bar, &ui::ReBar::EndBandDrag, bar, [this] { m_changed = true; });
}

std::optional<StoredFileWorker::File> BarLayoutFile::Closing(const ui::ReBar &bar) const
{
    // Another copy's close may have written the file meanwhile.
    if (m_unreadable || (m_read && !m_changed))
        return std::nullopt;
    StoredFileWorker::File file = ClosingSaves::LayoutFile(bar.GetLayout(), m_fileName);
    // Reached with no change only when no layout was taken and the file is not kept as unreadable:
    // there was no file, it was set aside, or it was not a file. The first two get a create-only
    // write; the third keeps the ordinary write.
    if (!m_changed && !m_notAFile)
        file.write = [path = file.path, bytes = file.bytes, options = file.options] {
            return StoredFile::TryCreate(path, bytes, options);
        };
    return file;
}

} // namespace qhs
