/*
 * Maps the file read-only, accepts only little-endian ELF, then reads the 32- or 64-bit section
 * table and walks each SHT_NOTE section for the note named "QHS" of type 1, whose first three
 * 32-bit words become the version text. Offsets are checked against the mapped size before any
 * read, so a truncated or malformed file yields nothing or an empty text instead of reading past
 * the map.
 */
#include "core/helpers/mdFileVersion.h"

#include <QFile>
#include <cstring>
#include <elf.h>

namespace qhs::mdFileVersion {

namespace {

constexpr quint32 NoteType = 1;

template <class T>
bool readAt(const uchar *data, quint64 size, quint64 offset, T &value)
{
    // Written as a subtraction so that offset plus the size can't overflow: with size 64 and
    // offset 60, an 8-byte value fails because 8 > 4.
    if (offset > size || sizeof(T) > size - offset)
        return false;
    std::memcpy(&value, data + offset, sizeof(T));
    return true;
}

// Walks the notes of one SHT_NOTE section; returns the version of our note, if there.
std::optional<QString> versionInNotes(const uchar *data, quint64 size, quint64 offset, quint64 length)
{
    if (offset > size || length > size - offset)
        return std::nullopt;
    const quint64 end = offset + length;
    quint64 at = offset;
    while (end - at >= 12) {
        quint32 header[3];
        std::memcpy(header, data + at, sizeof header);
        // Name and descriptor are padded to 4 bytes: a size of 4 stays 4, while 5 rounds to 8.
        const quint64 nameSize = (quint64(header[0]) + 3) & ~quint64(3);
        const quint64 descSize = (quint64(header[1]) + 3) & ~quint64(3);
        const quint64 name = at + 12;
        // A note that claims more than its section holds ends the whole search with nothing, not
        // just this section.
        if (nameSize > end - name || descSize > end - name - nameSize)
            return std::nullopt;
        const quint64 desc = name + nameSize;
        // The 4-byte compare includes the literal's closing NUL; at least 12 descriptor bytes are
        // needed for the three words read below.
        if (header[2] == NoteType && header[0] == 4 && std::memcmp(data + name, "QHS", 4) == 0 &&
            header[1] >= 12) {
            quint32 version[3];
            std::memcpy(version, data + desc, sizeof version);
            return QStringLiteral("%1.%2.0.%3").arg(version[0]).arg(version[1]).arg(version[2]);
        }
        at = desc + descSize;
    }
    return std::nullopt;
}

template <class Ehdr, class Shdr>
std::optional<QString> readElf(const uchar *data, quint64 size)
{
    Ehdr header;
    if (!readAt(data, size, 0, header))
        return std::nullopt;
    // An unexpected entry size gives an empty text, as for an ELF file without the note, whereas a
    // header too short for the file gives nothing.
    if (header.e_shentsize != sizeof(Shdr))
        return QString(); // no section table we can read: no version
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        Shdr section;
        // Entry i lies at e_shoff plus i entries; a table running past the end of the file gives
        // nothing for the whole file.
        if (!readAt(data, size, quint64(header.e_shoff) + i * sizeof(Shdr), section))
            return std::nullopt;
        if (section.sh_type != SHT_NOTE)
            continue;
        if (auto version = versionInNotes(data, size, section.sh_offset, section.sh_size))
            return version;
    }
    return QString();
}

} // namespace

std::optional<QString> ReadFileVersion(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const quint64 size = quint64(file.size());
    if (size < EI_NIDENT)
        return std::nullopt;
    const uchar *data = file.map(0, qint64(size));
    if (!data)
        return std::nullopt;
    if (std::memcmp(data, ELFMAG, SELFMAG) != 0 || data[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    if (data[EI_CLASS] == ELFCLASS64)
        return readElf<Elf64_Ehdr, Elf64_Shdr>(data, size);
    if (data[EI_CLASS] == ELFCLASS32)
        return readElf<Elf32_Ehdr, Elf32_Shdr>(data, size);
    return std::nullopt;
}

} // namespace qhs::mdFileVersion
