// The Save-As dialog with one file type adds its extension to a name typed without one, asks about
// replacing the file it names then, and asks for a name where only an extension was typed.
#include "platform/ui/SaveFileDialog.h"
#include "tests/core/DialogScript.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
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
        // A trailing dot is the extension's own.
        {QStringLiteral("Wetten."), ts, QStringLiteral("Wetten.ts")},
        {QStringLiteral("q2."), que, QStringLiteral("q2.que")},
        {QStringLiteral("Wetten, dass.."), ts, QStringLiteral("Wetten, dass..ts")},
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

namespace {

// The dialog opened in `folder` with one file type, and the name typed into its box accepted.
void typeAndAccept(SaveFileDialog &dialog, const QString &folder, const QString &filter, const QString &typed)
{
    dialog.setDirectory(folder);
    dialog.setNameFilter(filter);
    dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
    dialog.accept();
}

} // namespace

// The replace question names the file the dialog writes, with the extension it added.
TEST(SaveFileDialog, TheReplaceQuestionNamesTheFileWithTheAddedExtension)
{
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("Wetten.ts")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    for (const QString &typed : {QStringLiteral("Wetten"), QStringLiteral("Wetten.")}) {
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            SCOPED_TRACE(typed.toStdString() + (answer == QMessageBox::No ? " No" : " Yes"));
            dialogtest::DialogScript script;
            QString question;
            script.then([&](QWidget *box) {
                question = qobject_cast<QMessageBox *>(box)->text();
                qobject_cast<QMessageBox *>(box)->button(answer)->click();
            });
            SaveFileDialog dialog;
            typeAndAccept(dialog, folder.path(), QStringLiteral("TS Files (*.ts)"), typed);
            EXPECT_TRUE(question.startsWith(QStringLiteral("Wetten.ts "))) << question.toStdString();
            EXPECT_EQ(dialog.result(), answer == QMessageBox::Yes ? QDialog::Accepted : QDialog::Rejected);
            if (answer == QMessageBox::Yes) {
                EXPECT_EQ(dialog.selectedFiles(), QStringList{folder.filePath(QStringLiteral("Wetten.ts"))});
            }
            EXPECT_EQ(script.unexpected, 0);
        }
    }
}

// A name that is only an extension names no file but a hidden one: the dialog says so and stays open.
TEST(SaveFileDialog, ANameThatIsOnlyAnExtensionAsksForAName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("sub"))));
    for (const QString &typed : {QStringLiteral(".que"), QStringLiteral(".QUE"), QStringLiteral(".que."),
                                 QStringLiteral(".txt"), QStringLiteral("sub/.que"), QStringLiteral("...")}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_TRUE(SaveFileDialog::IsOnlyExtension(typed));
        dialogtest::DialogScript script;
        QString said;
        script.then([&](QWidget *box) {
            said = qobject_cast<QMessageBox *>(box)->text();
            qobject_cast<QMessageBox *>(box)->accept();
        });
        SaveFileDialog dialog;
        dialog.setNameMissingText(QStringLiteral("Type a name"));
        typeAndAccept(dialog, folder.path(), QStringLiteral("QUE Files (*.que)"), typed);
        EXPECT_EQ(said, QStringLiteral("Type a name"));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), typed);
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    for (const QString &named : {QStringLiteral("q2.que"), QStringLiteral(".x.que"), QStringLiteral("a.")})
        EXPECT_FALSE(SaveFileDialog::IsOnlyExtension(named)) << named.toStdString();
}

// A name of blanks, or one longer than a file name may be (255 bytes, the extension added counted),
// names no file: the dialog says so and stays open.
TEST(SaveFileDialog, ABlankOrTooLongNameIsRefusedWithAMessage)
{
    QTemporaryDir folder;
    const QString fitting = QString(251, QLatin1Char('q'));
    for (const QString &typed : {QStringLiteral(" "), QStringLiteral("   "), fitting + QStringLiteral("x"),
                                 QString(85, QChar(0x20AC)) + QStringLiteral(".que")}) {
        SCOPED_TRACE(typed.toStdString());
        dialogtest::DialogScript script;
        bool told = false;
        script.then([&](QWidget *box) {
            told = qobject_cast<QMessageBox *>(box) != nullptr;
            box->close();
        });
        SaveFileDialog dialog;
        typeAndAccept(dialog, folder.path(), QStringLiteral("QUE Files (*.que)"), typed);
        EXPECT_TRUE(told);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    SaveFileDialog dialog;
    typeAndAccept(dialog, folder.path(), QStringLiteral("QUE Files (*.que)"), fitting);
    EXPECT_EQ(dialog.selectedFiles(), QStringList{folder.filePath(fitting + QStringLiteral(".que"))});
}
