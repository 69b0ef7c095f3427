// The wallpaper request over a private session bus: with the stand-in portal, which records what
// it was handed, and with no portal at all.
#include "platform/desktop/DesktopWallpaper.h"
#include "tests/platform/desktop/PrivateBus.h"
#include "tests/support/WaitFor.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using qhs::platform::desktop::DesktopWallpaper;
using testsupport::PrivateBus;

namespace {

// Writes a 72×57 picture as a BMP into `dir` and returns its path, so that the file's first two
// bytes are "BM".
QString writePicture(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("qhs_wallpaper_201503.bmp"));
    QImage picture(72, 57, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(path, "BMP");
    return path;
}

// An unreadable or missing record gives an empty list; SkipEmptyParts drops the empty piece after
// the final newline.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(DesktopWallpaper, PortalGetsTheFileDescriptorForTheBackgroundWithoutPreview)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.startPortal(0));
    QTemporaryDir dir;
    const QString picture = writePicture(dir);

    DesktopWallpaper wallpaper(bus.connection());
    QSignalSpy finished(&wallpaper, &DesktopWallpaper::finished);
    wallpaper.SetWallpaperFile(picture);
    ASSERT_TRUE(testsupport::waitFor([&] { return finished.size() > 0; }, 20000));
    EXPECT_EQ(finished.first().at(0).toBool(), true) << finished.first().at(1).toString().toStdString();

    // The record shows an empty parent window, the path, and "BM", the file's first bytes as the
    // portal read them, so what reached it was the picture itself.
    const QStringList record = readLines(bus.recordFile());
    EXPECT_EQ(record, (QStringList{QStringLiteral("parent="), QStringLiteral("file=") + picture,
                                   QStringLiteral("head=BM"), QStringLiteral("set-on=background"),
                                   QStringLiteral("show-preview=false")}));
    // Waits a while longer so that a second `finished` would be counted; the request must end
    // exactly once.
    testsupport::settle(200);
    EXPECT_EQ(finished.size(), 1);
}

TEST(DesktopWallpaper, RefusalAndMissingPortalAndMissingFileAreFailuresWithAReason)
{
    QTemporaryDir dir;
    const QString picture = writePicture(dir);
    struct Case
    {
        const char *name;
        int portalResponse; // -1: no portal on the bus
        QString file;
    };
    // In the missing-file case the portal would accept, so the failure can only come from the
    // file.
    const Case cases[] = {
        {"portal refuses", 2, picture},
        {"no portal", -1, picture},
        {"missing file", 0, dir.filePath(QStringLiteral("gone.bmp"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        ASSERT_TRUE(bus.isConnected());
        if (c.portalResponse >= 0) {
            ASSERT_TRUE(bus.startPortal(uint(c.portalResponse)));
        }
        DesktopWallpaper wallpaper(bus.connection());
        QSignalSpy finished(&wallpaper, &DesktopWallpaper::finished);
        wallpaper.SetWallpaperFile(c.file);
        ASSERT_TRUE(testsupport::waitFor([&] { return finished.size() > 0; }, 20000));
        EXPECT_FALSE(finished.first().at(0).toBool());
        // A failure always carries a reason text, in all three cases.
        EXPECT_FALSE(finished.first().at(1).toString().isEmpty());
        testsupport::settle(200);
        EXPECT_EQ(finished.size(), 1);
    }
}
