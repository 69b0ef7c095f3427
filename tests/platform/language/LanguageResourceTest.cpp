// Language components: a language file is read once per process, and again only when another
// language is asked for.
#include "platform/language/LanguageResource.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::language::LanguageError;
using platform::language::LanguageResource;

namespace {

class LanguageResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        qputenv("QHS_LANGUAGES_DIR", QFile::encodeName(m_folder.path()));
    }
    void TearDown() override { qunsetenv("QHS_LANGUAGES_DIR"); }

    void write(const char *language, const QByteArray &text)
    {
        QFile file(path(language));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QString path(const char *language) const
    {
        return m_folder.path() + QLatin1Char('/') + QLatin1String(language) + LanguageResource::FileSuffix();
    }
    static QString text(const char *progId, qint16 id)
    {
        return LanguageResource::Create(QLatin1String(progId))->LoadStringRes(id);
    }

private:
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(LanguageResourceTest, FileIsReadOnceAndAgainOnlyAfterALanguageChange)
{
    write("German", "100=Eins\n101=Zwei\n");
    write("English", "100=One\n");
    EXPECT_EQ(text("Resource.German", 100), QStringLiteral("Eins"));

    // Changed, then removed after the first load: the texts already read stay.
    write("German", "100=Anders\n");
    EXPECT_EQ(text("Resource.German", 100), QStringLiteral("Eins"));
    EXPECT_EQ(text("Resource.German", 101), QStringLiteral("Zwei"));

    // Another language is read; going back reads the German file again.
    EXPECT_EQ(text("Resource.English", 100), QStringLiteral("One"));
    EXPECT_EQ(text("Resource.German", 100), QStringLiteral("Anders"));
    EXPECT_EQ(text("Resource.German", 101), QString());
    ASSERT_TRUE(QFile::remove(path("German")));
    EXPECT_EQ(text("Resource.German", 100), QStringLiteral("Anders"));

    // A language whose file is gone can't be created.
    ASSERT_TRUE(QFile::remove(path("English")));
    EXPECT_THROW(text("Resource.English", 100), LanguageError);
}

TEST_F(LanguageResourceTest, NumbersAreMatchedAsWrittenAndTheLaterLineWins)
{
    write("Numbers",
          "# 7=comment\n7=first\n07=padded\n+7=signed\n 8 = blanks\n7=second\r\n99999=big\n=none\n");
    EXPECT_EQ(text("Resource.Numbers", 7), QStringLiteral("second"));
    EXPECT_EQ(text("Resource.Numbers", 8), QStringLiteral(" blanks"));
    EXPECT_EQ(text("Resource.Numbers", 0), QString());
}
