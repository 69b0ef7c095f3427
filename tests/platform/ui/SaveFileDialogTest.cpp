// The Save-As dialog with one file type adds its extension to a name typed without one.
#include "platform/ui/SaveFileDialog.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using qhs::ui::SaveFileDialog;

TEST(SaveFileDialog, OneFileTypeAddsItsExtensionToANameTypedWithoutOne)
{
    const QStringList ts{QStringLiteral("TS Files (*.ts)")};
    const QStringList que{QStringLiteral("QUE Files (*.que)")};
    const struct
    {
        QString typed;
        QStringList filters;
        QString named;
    } cases[] = {
        {QStringLiteral("Wetten"), ts, QStringLiteral("Wetten.ts")},
        {QStringLiteral("q2"), que, QStringLiteral("q2.que")},
        {QStringLiteral("Wetten.ts"), ts, QStringLiteral("Wetten.ts")},
        {QStringLiteral("Wetten.TS"), ts, QStringLiteral("Wetten.TS")},
        // Dots in a name make no extension that the desktop knows.
        {QStringLiteral("Dr. House"), ts, QStringLiteral("Dr. House.ts")},
        {QStringLiteral("Tatort 12.03.2024"), ts, QStringLiteral("Tatort 12.03.2024.ts")},
        {QStringLiteral("Wetten, dass.."), ts, QStringLiteral("Wetten, dass...ts")},
        {QStringLiteral("sub/Wetten"), ts, QStringLiteral("sub/Wetten.ts")},
        // An extension of its own is the user's choice.
        {QStringLiteral("notes.txt"), que, QStringLiteral("notes.txt")},
        // Several types or none: the name stays as typed.
        {QStringLiteral("x"),
         {QStringLiteral("JPG (*.jpg)"), QStringLiteral("PNG (*.png)")},
         QStringLiteral("x")},
        {QStringLiteral("x"), {QStringLiteral("Pictures (*.jpg *.png)")}, QStringLiteral("x")},
        {QStringLiteral("x"), {QStringLiteral("All files (*)")}, QStringLiteral("x")},
        {QStringLiteral("x"), {}, QStringLiteral("x")},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("sub"))));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " with " + c.filters.join(QLatin1Char(';')).toStdString());
        EXPECT_EQ(SaveFileDialog::WithTypeExtension(c.typed, c.filters), c.named);
        // The dialog itself returns the name it adds.
        SaveFileDialog dialog;
        dialog.setDirectory(folder.path());
        if (!c.filters.isEmpty())
            dialog.setNameFilters(c.filters);
        dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(c.typed);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.selectedFiles(), QStringList{folder.filePath(c.named)});
    }
}
