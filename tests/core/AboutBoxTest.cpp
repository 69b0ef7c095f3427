// The about box: the version line, the component list with the version each file carries
// (a missing file is not listed, "Error!" for one that is unreadable), and the copy text.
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
    // A component without its file (here Osprel) is not listed: no row says "Error!".
    const QStringList names = {"OS",       "Hallock", "Quorvane", "Mardle",  "Stovey",     "Tarnwell",
                               "Wendmoor", "Fernlow", "Kestrine", "Corvath", "Brackwater", "Plumweb"};
    ASSERT_EQ(grid->Rows(), names.size());
    for (int row = 1; row <= grid->Rows(); ++row) {
        EXPECT_EQ(grid->CellValue(row, 1).toString(), names[row - 1]);
        const QString version = grid->CellValue(row, 2).toString();
        if (row == 1)
            EXPECT_EQ(version, qhs::cOSVersion().GetOSName());
        else
            EXPECT_EQ(version, BuiltVersion) << names[row - 1].toStdString();
    }
    const QStringList lines = about.CopyText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), names.size() + 1); // each line ended by CR LF
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("OS\t")));
    EXPECT_EQ(lines[10], QStringLiteral("Brackwater\t") + BuiltVersion);
    about.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), about.CopyText());
    EXPECT_EQ(about.size(), QSize(563, 371));
}

// On the components page Copy and Close carry different access keys in every language, so Alt with
// Close's key closes the box instead of landing on Copy.
TEST_F(AboutBox, CopyAndCloseHaveAccessKeysOfTheirOwn)
{
    for (const char *language : {"Resource.German", "Resource.English"}) {
        SCOPED_TRACE(language);
        qhs::LanguageId = QLatin1String(language);
        qhs::frmAbout about(nullptr, bin(), lib());
        const auto key = [&about](const char *name) {
            const QString caption = about.findChild<QPushButton *>(QLatin1String(name))->text();
            const qsizetype amp = caption.indexOf(u'&');
            return amp >= 0 && amp + 1 < caption.size() ? caption.at(amp + 1).toLower() : QChar();
        };
        EXPECT_FALSE(key("Command1").isNull());
        EXPECT_FALSE(key("Command2").isNull());
        EXPECT_NE(key("Command1"), key("Command2"));
    }
}

// The about box of this very build lists its components, each with the version its file carries.
TEST_F(AboutBox, TheBuildsOwnComponentsAllHaveTheirVersion)
{
    qhs::frmAbout about(nullptr, testsupport::binDir(), testsupport::libDir());
    auto *grid = about.findChild<qhs::ui::Grid *>(QStringLiteral("grdThis"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->Rows(), 1);
    for (int row = 2; row <= grid->Rows(); ++row)
        EXPECT_EQ(grid->CellValue(row, 2).toString(), BuiltVersion)
            << grid->CellValue(row, 1).toString().toStdString();
}

TEST(AboutBoxVersionLine, ReadsBuildNumbers)
{
    EXPECT_EQ(qhs::frmAbout::VersionLine(2, 3, 45),
              QStringLiteral("QuillhavenSuite Version 2\r(Build: 2.3.0.45)"));
}
