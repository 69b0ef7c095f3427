#include "recordings/QueueFile.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/mdLanguage.h"
#include "platform/ui/Grid.h"
#include "recordings/QueueColumns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace qhs::recordings {

namespace {

const QLatin1StringView kSeparator("\\\\\\");
// Starts a file whose cells are escaped (UTF-8's byte-order mark): a file without it was written
// before cells were escaped and reads as it was written.
const QByteArray kEscapedMark("\xEF\xBB\xBF");

QString CellText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return NumberText(value.toDouble());
    default:
        return value.toString();
    }
}

// A cell's backslashes and control characters become "\xHH": no cell then holds two backslashes in
// a row, ends with one or breaks its line, so every line splits back into the cells written.
QString EscapeCell(const QString &cell)
{
    QString escaped;
    escaped.reserve(cell.size());
    for (const QChar c : cell) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            escaped +=
                QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            escaped += c;
    }
    return escaped;
}

QString UnescapeCell(const QString &field)
{
    if (!field.contains(QLatin1Char('\\')))
        return field;
    QString cell;
    cell.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool hex = false;
        ushort code = 0;
        const auto isHex = [](QChar c) {
            return c.isDigit() || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        };
        if (field.at(i) == QLatin1Char('\\') && i + 3 < field.size() && field.at(i + 1) == QLatin1Char('x') &&
            isHex(field.at(i + 2)) && isHex(field.at(i + 3)))
            code = field.mid(i + 2, 2).toUShort(&hex, 16);
        if (hex) {
            cell += QChar(code);
            i += 3;
        } else {
            cell += field.at(i);
        }
    }
    return cell;
}

// The part of a line that holds the cells of a row: what follows them (a line may hold megabytes of
// separators) is never decoded or split. The separator's bytes are the same in every encoding read.
QByteArray RowCells(const QByteArray &line)
{
    const QByteArray separator = QByteArray(kSeparator.data(), kSeparator.size());
    qsizetype end = -separator.size();
    for (int k = 0; k < QueueColumn::Count; ++k) {
        end = line.indexOf(separator, end + separator.size());
        if (end < 0)
            return line;
    }
    return line.left(end);
}

QString DecodeLine(const QByteArray &line)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(line);
    if (utf8.hasError())
        return ByteText::FromBytes(line);
    return text;
}

} // namespace

bool WriteQueueFile(const ui::Grid &grid, const QString &path, QString &error)
{
    if (grid.Rows() == 0)
        return true;
    QSaveFile file(path);
    error = mdLanguage::LoadLanguageString(1772) + QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(kEscapedMark);
    for (int row = 1; row <= grid.Rows(); ++row) {
        bool numeric = false;
        if (CellNumber(grid.CellValue(row, QueueColumn::Action), &numeric) == QueueAction::Complete &&
            numeric)
            continue;
        QStringList fields;
        // The Source cell holds the receiver's byte path, as it always has.
        for (int column = 1; column <= QueueColumn::Count; ++column)
            fields.append(column == QueueColumn::Password ? QString()
                          : column == QueueColumn::Source()
                              ? EscapeCell(SourcePath(grid, row))
                              : EscapeCell(CellText(grid.CellValue(row, column))));
        file.write(fields.join(kSeparator).toUtf8() + "\r\n");
    }
    if (!file.commit())
        return false;
    error.clear();
    return true;
}

bool IsPlainFilePath(const QString &path)
{
    // Absolute, in its plain form (no "." or ".." step, no doubled or trailing "/"), no control
    // character, and no folder.
    if (!QDir::isAbsolutePath(path) || path == QLatin1String("/") || QDir::cleanPath(path) != path)
        return false;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return false;
    return !QFileInfo(path).isDir();
}

bool LoadQueueFile(ui::Grid &grid, const QString &path, QString &error)
{
    bool ok = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = mdLanguage::LoadLanguageString(1773) + QDir::toNativeSeparators(path);
        ok = false;
    }
    const bool escaped = ok && file.peek(kEscapedMark.size()) == kEscapedMark;
    if (escaped)
        file.skip(kEscapedMark.size());
    while (ok && !file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (grid.Rows() >= kMaxQueueRows) {
            error = mdLanguage::LoadLanguageString(1775);
            ok = false;
            break;
        }
        QStringList fields = DecodeLine(RowCells(line)).split(kSeparator);
        if (escaped)
            for (QString &field : fields)
                field = UnescapeCell(field);
        const int row = grid.AddRow();
        for (int k = 0; k < fields.size() && k < QueueColumn::Count; ++k)
            grid.SetCellValue(row, k + 1, fields.at(k));
        SetSourcePath(grid, row);
        // The file may come from anywhere: its row replaces no file unasked and writes nowhere but
        // to a plain file path; a row that would is shown failed, with why.
        grid.SetCellValue(row, QueueColumn::FromFile, QStringLiteral("1"));
        if (!IsPlainFilePath(fields.value(QueueColumn::Destination() - 1))) {
            grid.SetCellValue(row, QueueColumn::Action, QString::number(QueueAction::Failed));
            grid.SetCellValue(row, QueueColumn::Status(), mdLanguage::LoadLanguageString(3123));
        }
        grid.CellDetails(row, QueueColumn::IconStatus(), QVariant(), ui::TextFlags::SingleLineWordEllipsis,
                         StatusIcon(grid.CellValue(row, QueueColumn::Action)));
    }
    if (ok && file.error() != QFileDevice::NoError) {
        error = mdLanguage::LoadLanguageString(1773) + QDir::toNativeSeparators(path);
        ok = false;
    }
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/queue.que"));
    return ok;
}

} // namespace qhs::recordings
