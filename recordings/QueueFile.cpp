#include "recordings/QueueFile.h"

#include "core/helpers/ByteText.h"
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
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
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
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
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

bool LoadQueueFile(ui::Grid &grid, const QString &path, QString &error, QStringList *refused)
{
    bool ok = true;
    int lineNumber = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        ok = false;
    }
    while (ok && !file.atEnd()) {
        QByteArray line = file.readLine();
        ++lineNumber;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (grid.Rows() >= kMaxQueueRows) {
            error = QStringLiteral("The queue holds at most %1 rows.").arg(kMaxQueueRows);
            ok = false;
            break;
        }
        QStringList fields = DecodeLine(line).split(kSeparator);
        for (QString &field : fields)
            field = UnescapeCell(field);
        // The file may come from anywhere: its row must not write outside a plain file path.
        if (!IsPlainFilePath(fields.value(QueueColumn::Destination() - 1))) {
            if (refused)
                refused->append(QString::number(lineNumber));
            continue;
        }
        const int row = grid.AddRow();
        for (int k = 0; k < fields.size() && k < QueueColumn::Count; ++k)
            grid.SetCellValue(row, k + 1, fields.at(k));
        SetSourcePath(grid, row);
    }
    if (ok && file.error() != QFileDevice::NoError) {
        error = file.errorString();
        ok = false;
    }
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/queue.que"));
    return ok;
}

} // namespace qhs::recordings
