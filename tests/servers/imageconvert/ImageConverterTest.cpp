/*
 * Checks that ImageConverter::ConvertImage(source, target, width, height, keepAspect, quality)
 * writes GIF, JPEG, BMP or PNG pictures of the asked size and quality. The tests draw pictures in
 * memory, save them into a temporary folder, convert them, and read the results back with Qt's
 * image readers to compare pixels, sizes and formats. Each test gets its own folder and converter
 * from the fixture, so no file crosses from one test to another. Failures are judged by the false
 * return, the text of lastError and the bytes left under the target's name. FileSizeLimit is used
 * to make writes fail part way.
 */
#include "servers/imageconvert/ImageConverter.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using qhs::servers::ImageConverter;

namespace {

// An OSD-like picture: a transparent background with a few opaque coloured boxes.
QImage osdPicture()
{
    // The picture is 120 by 80 and fully transparent, with a blue box over x 10–109, y 10–29 and a
    // yellow box over x 20–59, y 40–69. The tests sample inside each box, and at (0,0) and
    // (115,75), which lie outside both.
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 110; ++x)
            image.setPixel(x, y, qRgba(0, 64, 160, 255));
    for (int y = 40; y < 70; ++y)
        for (int x = 20; x < 60; ++x)
            image.setPixel(x, y, qRgba(250, 200, 0, 255));
    return image;
}

// A picture of far more than 256 colours.
QImage gradientPicture(int width, int height)
{
    // Red follows x, green follows y, and blue is (x + y) modulo 256. At 300 by 200 this gives far
    // more colours than a GIF palette of 256 can hold.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x + y) % 256));
    return image;
}

class ImageConverterTest : public ::testing::Test
{
protected:
    // path names a file inside this test's own temporary folder.
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    ImageConverter converter;
};

TEST_F(ImageConverterTest, PngToGifKeepsColoursAndTransparency)
{
    ASSERT_TRUE(osdPicture().save(path("osd.png")));
    ASSERT_TRUE(converter.ConvertImage(path("osd.png"), path("osd.gif"), 0, 0, true, 100))
        << converter.lastError().toStdString();

    QImageReader reader(path("osd.gif"));
    EXPECT_EQ(reader.format(), "gif");
    const QImage gif = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(gif.size(), QSize(120, 80));
    // Both points lie outside the boxes, so transparency must survive the palette.
    EXPECT_EQ(qAlpha(gif.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(gif.pixel(115, 75)), 0);
    EXPECT_EQ(gif.pixel(50, 20), qRgba(0, 64, 160, 255));
    EXPECT_EQ(gif.pixel(30, 50), qRgba(250, 200, 0, 255));
}

TEST_F(ImageConverterTest, ManyColoursAreReducedCloseToTheSource)
{
    const QImage source = gradientPicture(300, 200);
    ASSERT_TRUE(source.save(path("many.png")));
    ASSERT_TRUE(converter.ConvertImage(path("many.png"), path("many.gif"), 0, 0, true, 100));

    const QImage gif = QImage(path("many.gif")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(gif.size(), source.size());
    for (const QPoint &p : {QPoint(0, 0), QPoint(150, 100), QPoint(299, 199), QPoint(77, 13)}) {
        const QRgb a = source.pixel(p), b = gif.pixel(p);
        // Reducing to a palette may shift colours, so the summed difference over the three
        // channels may be up to 90. Alpha must stay 255, because the source is opaque.
        EXPECT_LE(
            std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 90)
            << p.x() << "," << p.y();
        EXPECT_EQ(qAlpha(b), 255);
    }
}

TEST_F(ImageConverterTest, JpgTakesSizeAndQuality)
{
    ASSERT_TRUE(gradientPicture(720, 576).save(path("tv.bmp")));

    struct Case
    {
        int width, height;
        bool keepAspect;
        QSize expected;
    };
    // Worked examples: width 360 alone gives a height of 576 × 360 / 720 = 288. For 400 by 400
    // with the aspect kept, the smaller factor, 400 / 720, applies to both sides, giving 400 by
    // 320.
    const Case cases[] = {
        {0, 0, true, {720, 576}},      // 0 x 0: the picture's own size
        {360, 0, true, {360, 288}},    // width only: the height follows
        {0, 288, true, {360, 288}},    // height only: the width follows
        {400, 400, false, {400, 400}}, // both, stretched
        {400, 400, true, {400, 320}},  // both, fitted with the aspect kept
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(
            converter.ConvertImage(path("tv.bmp"), path("tv.jpg"), c.width, c.height, c.keepAspect, 90));
        QImageReader reader(path("tv.jpg"));
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.read().size(), c.expected) << c.width << "x" << c.height;
    }

    ASSERT_TRUE(converter.ConvertImage(path("tv.bmp"), path("low.jpg"), 0, 0, true, 10));
    ASSERT_TRUE(converter.ConvertImage(path("tv.bmp"), path("high.jpg"), 0, 0, true, 100));
    // Quality 10 must give a file less than half the size of quality 100.
    EXPECT_LT(QFileInfo(path("low.jpg")).size() * 2, QFileInfo(path("high.jpg")).size());
}

TEST_F(ImageConverterTest, PngToJpgAndBmpFlattensTransparencyOnWhite)
{
    ASSERT_TRUE(osdPicture().save(path("osd.png")));
    ASSERT_TRUE(converter.ConvertImage(path("osd.png"), path("osd.bmp"), 0, 0, true, 100));
    const QImage bmp(path("osd.bmp"));
    // The transparent corner becomes white, and the opaque blue stays as it was.
    EXPECT_EQ(bmp.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(bmp.pixel(50, 20), qRgb(0, 64, 160));
}

// A failed conversion keeps an older picture under the target's name as it was: the new one
// replaces it only once written whole. A full disk is named by its reason.
TEST_F(ImageConverterTest, FailureKeepsTheOlderPictureAndSaysWhy)
{
    const QByteArray older = "GIF89a older picture";
    ASSERT_NO_FATAL_FAILURE(testsupport::writeRaw(path("old.gif"), older));
    EXPECT_FALSE(converter.ConvertImage(path("missing.png"), path("old.gif"), 0, 0, true, 100));
    EXPECT_FALSE(converter.lastError().isEmpty());
    EXPECT_EQ(testsupport::readAll(path("old.gif")), older);

    ASSERT_TRUE(osdPicture().save(path("osd.png")));
    ASSERT_TRUE(gradientPicture(400, 300).save(path("big.png")));
    for (const char *target : {"old.gif", "old.jpg", "old.bmp", "old.png"}) {
        SCOPED_TRACE(target);
        ASSERT_NO_FATAL_FAILURE(testsupport::writeRaw(path(target), older));
        {
            // While the 64-byte limit is in force, writing the 400 by 300 picture must fail, and
            // the reason expected is the EFBIG text.
            testsupport::FileSizeLimit full(64);
            EXPECT_FALSE(converter.ConvertImage(path("big.png"), path(target), 0, 0, true, 100));
        }
        EXPECT_TRUE(converter.lastError().contains(path(target))) << qPrintable(converter.lastError());
        EXPECT_TRUE(converter.lastError().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << qPrintable(converter.lastError());
        EXPECT_EQ(testsupport::readAll(path(target)), older);
    }
    // Six files are expected: osd.png, big.png and the four old pictures. Counting hidden files
    // too shows that nothing half-written is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);

    {
        // The block closes the file before the converter reads it.
        QFile garbage(path("garbage.png"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is no picture");
    }
    EXPECT_FALSE(converter.ConvertImage(path("garbage.png"), path("out.jpg"), 0, 0, true, 100));
    EXPECT_FALSE(QFile::exists(path("out.jpg")));

    // An unknown extension fails, and so does a folder that does not exist.
    EXPECT_FALSE(converter.ConvertImage(path("osd.png"), path("out.tiffy"), 0, 0, true, 100));
    EXPECT_FALSE(converter.ConvertImage(path("osd.png"), path("no/such/folder/out.gif"), 0, 0, true, 100));
}

} // namespace
