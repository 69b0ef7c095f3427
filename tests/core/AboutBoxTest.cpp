// The about box: the version line, the component list with the version each file carries
// ("Error!" for a file that is missing or unreadable), and the copy text.
#include "CoreFixture.h"

#include "core/dialogs/frmAbout.h"
#include "core/helpers/cOSVersion.h"
#include "platform/ui/Grid.h"
#include "tests/support/TestPaths.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>

namespace {

const QString BuiltVersion =
    QStringLiteral("%1.%2.0.%3").arg(QHS_VERSION_MAJOR).arg(QHS_VERSION_MINOR).arg(QHS_VERSION_REVISION);

class AboutBox : public coretest::CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ASSERT_TRUE(m_folders.isValid());
        QDir().mkpath(bin());
        QDir().mkpath(lib());
    }
    QString bin() const { return m_folders.filePath(QStringLiteral("bin")); }
    QString lib() const { return m_folders.filePath(QStringLiteral("lib")); }
    // A real library of this build, which carries the version note.
    static QString builtLibrary() { return testsupport::libDir() + QStringLiteral("/libosprel.so"); }
    void copyAs(const QString &target) const { ASSERT_TRUE(QFile::copy(builtLibrary(), target)); }

private:
    QTemporaryDir m_folders;
};

} // namespace

TEST_F(AboutBox, ComponentVersionOfFiles)
{
    QFile text(lib() + QStringLiteral("/text.so"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an ELF file at all");
    text.close();
    QFile truncated(lib() + QStringLiteral("/truncated.so"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    QFile built(builtLibrary());
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    truncated.write(built.read(100));
    truncated.close();
    const struct
    {
        QString path;
        QString expected;
    } cases[] = {
        {builtLibrary(), BuiltVersion},
        {lib() + QStringLiteral("/missing.so"), QStringLiteral("Error!")},
        {text.fileName(), QStringLiteral("Error!")},
        {truncated.fileName(), QStringLiteral("Error!")},
        {lib(), QStringLiteral("Error!")},      // a folder
        {QStringLiteral("/bin/sh"), QString()}, // an ELF file without our version
    };
    for (const auto &c : cases)
        EXPECT_EQ(qhs::frmAbout::GetComponentVersion(c.path), c.expected) << c.path.toStdString();
}

TEST_F(AboutBox, ListAndCopyText)
{
    for (const char *name :
         {"libhallock.so", "libquorvane.so", "libmardle.so", "libstovey.so", "libplumweb.so"})
        copyAs(lib() + QLatin1Char('/') + QLatin1String(name)); // no libosprel.so
    for (const char *name : {"tarnwell", "wendmoor", "fernlow", "kestrine", "corvath", "brackwater"})
        copyAs(bin() + QLatin1Char('/') + QLatin1String(name));
    qhs::frmAbout about(nullptr, bin(), lib());
    auto *grid = about.findChild<qhs::ui::Grid *>(QStringLiteral("grdThis"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Rows(), 13);
    const QStringList names = {"OS",       "Hallock",    "Quorvane", "Mardle",   "Stovey",
                               "Tarnwell", "Wendmoor",   "Fernlow",  "Kestrine", "Corvath",
                               "Osprel",   "Brackwater", "Plumweb"};
    for (int row = 1; row <= 13; ++row) {
        EXPECT_EQ(grid->CellValue(row, 1).toString(), names[row - 1]);
        const QString version = grid->CellValue(row, 2).toString();
        if (row == 1)
            EXPECT_EQ(version, qhs::cOSVersion().GetOSName());
        else if (names[row - 1] == QLatin1String("Osprel"))
            EXPECT_EQ(version, QStringLiteral("Error!"));
        else
            EXPECT_EQ(version, BuiltVersion) << names[row - 1].toStdString();
    }
    const QStringList lines = about.CopyText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 14); // 13 lines, each ended by CR LF
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("OS\t")));
    EXPECT_EQ(lines[10], QStringLiteral("Osprel\tError!"));
    about.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), about.CopyText());
    EXPECT_EQ(about.size(), QSize(563, 371));
}

TEST(AboutBoxVersionLine, ReadsBuildNumbers)
{
    EXPECT_EQ(qhs::frmAbout::VersionLine(2, 3, 45),
              QStringLiteral("QuillhavenSuite Version 2\r(Build: 2.3.0.45)"));
}
