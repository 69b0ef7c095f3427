#include "recordings/QueueFile.h"

#include "core/helpers/ByteText.h"
#include "platform/ui/Grid.h"
#include "recordings/QueueColumns.h"

#include <QCoreApplication>
#include <QFile>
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
        for (int column = 1; column <= grid.Columns(); ++column)
            fields.append(column == QueueColumn::Password ? QString()
                                                          : CellText(grid.CellValue(row, column)));
        file.write(fields.join(kSeparator).toUtf8() + "\r\n");
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool LoadQueueFile(ui::Grid &grid, const QString &path, QString &error)
{
    bool ok = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        ok = false;
    }
    while (ok && !file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (grid.Rows() >= kMaxQueueRows) {
            error = QStringLiteral("The queue holds at most %1 rows.").arg(kMaxQueueRows);
            ok = false;
            break;
        }
        const QStringList fields = DecodeLine(line).split(kSeparator);
        const int row = grid.AddRow();
        for (int k = 0; k < fields.size() && k < grid.Columns(); ++k)
            grid.SetCellValue(row, k + 1, fields.at(k));
    }
    if (ok && file.error() != QFileDevice::NoError) {
        error = file.errorString();
        ok = false;
    }
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/queue.que"));
    return ok;
}

} // namespace qhs::recordings
