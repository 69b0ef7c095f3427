// Composition of the screenshot frame: the aspect table, the blend function, the colour-keyed
// overlay and the rendering of each type from the server's files in a cache folder.
#include "recordings/ScreenshotComposer.h"
#include "core/errors/RunTimeError.h"
#include "servers/imageconvert/ImageConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace qhs::recordings;

namespace {

// Each band colour is 200 away from black and from the OSD red in at least one channel, so near()
// with its default tolerance still tells them apart after rescaling.
const QRgb kTv = qRgb(200, 200, 200);   // the TV picture's middle
const QRgb kTvTop = qRgb(0, 200, 0);    // its top 40 rows
const QRgb kTvBottom = qRgb(0, 0, 200); // its bottom 40 rows
const QRgb kOsd = qRgb(255, 0, 0);      // the OSD's box
const QRect kOsdBox(100, 40, 200, 60);  // with a hole of the key colour in it
const QRect kOsdHole(150, 60, 20, 20);

// Compares red, green and blue one by one and ignores alpha, so an ARGB pixel matches its opaque
// colour; a tolerance of 0 asks for the three channels exactly.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The row right of the OSD's box.
bool rowIs(const QImage &image, int y, QRgb colour, int tolerance = 12)
{
    // Starts at column 300, one past the OSD box's right edge at 299, so the box never counts; on
    // a 720-wide frame it samples x = 300, 307, … 713.
    for (int x = kOsdBox.right() + 1; x < image.width(); x += 7)
        if (!near(image.pixel(x, y), colour, tolerance))
            return false;
    // An image 300 pixels wide or narrower has no samples and passes.
    return true;
}

// Each test gets its own temporary cache folder, and the server's pictures are written under the
// names TvPicturePath and OsdPicturePath give for it.
class ScreenshotFiles : public ::testing::Test
{
protected:
    // The server's two pictures: the TV picture in bands, the OSD with a box on the key colour.
    void writeTv(int width, int height)
    {
        QImage tv(width, height, QImage::Format_RGB32);
        tv.fill(kTv);
        // For a height of 576, rows 0-39 are green and rows 536-575 blue, which marks the
        // picture's first and last rows after a rescale.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < width; ++x) {
                tv.setPixel(x, y, kTvTop);
                tv.setPixel(x, height - 1 - y, kTvBottom);
            }
        ASSERT_TRUE(tv.save(TvPicturePath(cache()), "BMP"));
    }
    // keyTransparent: the OSD's background (and pixel (0, 0)) is the GIF's transparent colour;
    // otherwise it is opaque blue.
    void writeOsd(bool keyTransparent)
    {
        // ARGB32 keeps the alpha 0 of the transparent background until writeGif sees it.
        QImage osd(720, 576, QImage::Format_ARGB32);
        const QRgb background = keyTransparent ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 255);
        osd.fill(background);
        // The box covers columns 100-299 and rows 40-99; the hole, columns 150-169 and rows 60-79,
        // gets the background again, so it has the key colour too.
        for (int y = kOsdBox.top(); y <= kOsdBox.bottom(); ++y)
            for (int x = kOsdBox.left(); x <= kOsdBox.right(); ++x)
                osd.setPixel(x, y, kOsdHole.contains(x, y) ? background : kOsd);
        QString error;
        // On failure writeGif returns false and fills error, which the assertion prints.
        ASSERT_TRUE(qhs::servers::ImageConverter::writeGif(osd, OsdPicturePath(cache()), &error))
            << error.toStdString();
    }
    QString cache() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace

// With width 720, 4:3 gives H = 540 and offset (576 - 540) / 2 = 18, and 16:9 gives H = 405 and
// offset 85.5, rounded half to even to 86. Width 480 or 0 gives the same results. Any other format
// gives H = 720 and offset -72, and the trailing space in "16:9 " is enough to count as unknown.
TEST(ScreenshotAspect, TableWithOffsetsHalfToEven)
{
    struct Case
    {
        const char *format;
        qint32 width;
        double H;
        int offset;
    };
    const Case cases[] = {
        {"4:3", 720, 540, 18},  {"16:9", 720, 405, 86}, {"20:9", 720, 324, 126},  {"16:9", 480, 405, 86},
        {"0:0", 720, 720, -72}, {"", 720, 720, -72},    {"16:9 ", 720, 720, -72}, {"4:3", 0, 540, 18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const AspectCorrection aspect = AspectFor(QString::fromLatin1(c.format), c.width);
        EXPECT_DOUBLE_EQ(aspect.H, c.H);
        EXPECT_EQ(aspect.offset, c.offset);
    }
}

// The percent is clamped to 0-100, scaled to the 0-255 alpha byte and shifted into bits 16-23: 50
// gives 127.5, which rounds to 128, 0.2 gives 0.51, which rounds to 1, and 150 is clamped to 255.
TEST(ScreenshotBlend, ValueIsClampedAndRoundedToTheAlphaByte)
{
    const std::pair<float, qint32> cases[] = {{150.f, 255 * 65536}, {-5.f, 0}, {50.f, 128 * 65536},
                                              {100.f, 255 * 65536}, {0.f, 0},  {0.2f, 1 * 65536}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(GetBlendVal(value), expected) << value;
}

// With key -1 the key is the source's pixel (0, 0), here the fill colour (1, 2, 3).
TEST(ScreenshotOverlay, ZeroSizesTakeTheSourceSizeAndAreWrittenBack)
{
    QImage dest(40, 30, QImage::Format_RGB32);
    dest.fill(Qt::white);
    QImage src(10, 8, QImage::Format_ARGB32);
    src.fill(qRgb(1, 2, 3));
    src.setPixel(5, 5, qRgb(9, 9, 9));
    qint32 destX = 4, destY = 3, width = 0, height = 0, srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    qint32 key = -1;
    // Every size argument is passed by reference, and a zero is replaced by the source's size and
    // written back.
    AlphaBlitTransparent(dest, src, 100, destX, destY, width, height, srcX, srcY, srcWidth, srcHeight, key);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(srcWidth, 10);
    EXPECT_EQ(srcHeight, 8);
    // Only the one pixel that differs from the key is drawn, at the destination offset.
    EXPECT_EQ(dest.pixel(9, 8), qRgb(9, 9, 9));
    EXPECT_EQ(dest.pixel(4, 3), qRgb(255, 255, 255));
    EXPECT_EQ(dest.pixel(13, 10), qRgb(255, 255, 255));
}

// The key pixel is compared with its alpha, and the blend uses the one percent for every pixel
// rather than each pixel's own alpha.
TEST(ScreenshotOverlay, KeyIncludesAlphaAndBlendIsConstant)
{
    QImage src(3, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(0, 0, 0, 0));       // the key
    src.setPixel(1, 0, qRgba(0, 0, 0, 255));     // same colour, other alpha: not the key
    src.setPixel(2, 0, qRgba(200, 100, 50, 10)); // drawn with its colour, its alpha ignored
    struct Case
    {
        float percent;
        QRgb second;
        QRgb third;
    };
    const Case cases[] = {
        {100, qRgb(0, 0, 0), qRgb(200, 100, 50)},
        {50, qRgb(50, 50, 50), qRgb(150, 100, 75)}, // alpha 128 over a background of 100
        {0, qRgb(100, 100, 100), qRgb(100, 100, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        QImage dest(3, 1, QImage::Format_RGB32);
        dest.fill(qRgb(100, 100, 100));
        // Position, sizes and source origin are all zero, so the whole source is blitted at (0,
        // 0).
        qint32 zero[8] = {};
        qint32 key = -1;
        AlphaBlitTransparent(dest, src, c.percent, zero[0], zero[1], zero[2], zero[3], zero[4], zero[5],
                             zero[6], zero[7], key);
        EXPECT_EQ(dest.pixel(0, 0), qRgb(100, 100, 100));
        EXPECT_TRUE(near(dest.pixel(1, 0), c.second, 1)) << std::hex << dest.pixel(1, 0);
        EXPECT_TRUE(near(dest.pixel(2, 0), c.third, 1)) << std::hex << dest.pixel(2, 0);
    }
}

// A key that is given is read as 0x00BBGGRR and compared without alpha; it is not replaced by
// pixel (0, 0) and is written back unchanged.
TEST(ScreenshotOverlay, GivenKeyIsAColourReferenceComparedWithoutAlpha)
{
    QImage src(2, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(10, 20, 30, 0));   // not the key: it is given
    src.setPixel(1, 0, qRgba(30, 20, 10, 128)); // the key's colour, whatever its alpha
    QImage dest(2, 1, QImage::Format_RGB32);
    dest.fill(qRgb(100, 100, 100));
    qint32 zero[8] = {};
    qint32 key = 0x000A141E; // blue 10, green 20, red 30
    AlphaBlitTransparent(dest, src, 100, zero[0], zero[1], zero[2], zero[3], zero[4], zero[5], zero[6],
                         zero[7], key);
    // This pixel is drawn in full although its alpha is 0.
    EXPECT_EQ(dest.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(dest.pixel(1, 0), qRgb(100, 100, 100));
    EXPECT_EQ(key, 0x000A141E);
}

// Type 0 with checked set rescales the TV picture to 720 by H and places it at the aspect offset
// between black bands: for 16:9 that is rows 86 to 86 + 405 - 1 = 490, for 4:3 rows 18-557 and for
// 20:9 rows 126-449.
TEST_F(ScreenshotFiles, CheckedTvWithOsdIsLetterboxedAndOverlaid)
{
    writeTv(720, 576);
    writeOsd(true);
    struct Case
    {
        const char *format;
        int firstTvRow; // the rows above it and below the last are black
        int lastTvRow;
    };
    const Case cases[] = {{"16:9", 86, 490}, {"4:3", 18, 557}, {"20:9", 126, 449}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const QImage frame = RenderScreenShot(cache(), 0, true, QString::fromLatin1(c.format), 720);
        ASSERT_EQ(frame.size(), QSize(720, 576));
        EXPECT_TRUE(rowIs(frame, 0, qRgb(0, 0, 0), 0));
        EXPECT_TRUE(rowIs(frame, c.firstTvRow - 1, qRgb(0, 0, 0), 0));
        EXPECT_TRUE(rowIs(frame, c.lastTvRow + 1, qRgb(0, 0, 0), 0));
        EXPECT_TRUE(rowIs(frame, 575, qRgb(0, 0, 0), 0));
        EXPECT_TRUE(rowIs(frame, c.firstTvRow, kTvTop));
        EXPECT_TRUE(rowIs(frame, c.lastTvRow, kTvBottom));
        EXPECT_TRUE(near(frame.pixel(kOsdBox.left(), kOsdBox.bottom()), kOsd, 0));
        // The OSD lies on top at (0, 0): its box covers the black band as well as the picture.
        EXPECT_TRUE(near(frame.pixel(kOsdBox.right(), kOsdBox.top()), kOsd, 0));
        EXPECT_FALSE(QFile::exists(RescaledPicturePath(cache())));
    }
    // Rows 0-85 and 491-575 black for 16:9, exactly.
    const QImage wide = RenderScreenShot(cache(), 0, true, QStringLiteral("16:9"), 720);
    // Column 700 lies right of the OSD box, so only the letterbox is seen there.
    for (int y : {30, 85, 491, 530})
        EXPECT_TRUE(near(wide.pixel(700, y), qRgb(0, 0, 0), 0)) << y;
}

// The rescaled picture is only looked at: it is made without a file (where one can't be written).
TEST_F(ScreenshotFiles, CheckedTvWithOsdIsMadeWithoutWritingTheRescaledPicture)
{
    // A folder in the place of the rescaled picture means no file can be written there; the frame
    // is made all the same and the folder is left alone.
    writeTv(720, 576);
    writeOsd(true);
    ASSERT_TRUE(QDir().mkpath(RescaledPicturePath(cache())));
    QImage frame;
    EXPECT_NO_THROW(frame = RenderScreenShot(cache(), 0, true, QStringLiteral("16:9"), 720));
    EXPECT_EQ(frame.size(), QSize(720, 576));
    EXPECT_TRUE(rowIs(frame, 86, kTvTop));
    EXPECT_TRUE(QFileInfo(RescaledPicturePath(cache())).isDir());
}

// H = 720 scales 576 rows to 720, so each 40-row band becomes 50 rows. Frame row 0 shows scaled
// row 72 and frame row 575 shows scaled row 647, both in the grey middle.
TEST_F(ScreenshotFiles, CheckedUnknownAspectIsTheMiddleOfA720SquareRescale)
{
    writeTv(720, 576);
    writeOsd(true);
    const QImage frame = RenderScreenShot(cache(), 0, true, QStringLiteral("0:0"), 720);
    ASSERT_EQ(frame.size(), QSize(720, 576));
    // 40 rows become 50 and lie within the 72 cut away at the top and the bottom.
    EXPECT_TRUE(rowIs(frame, 0, kTv));
    EXPECT_TRUE(rowIs(frame, 575, kTv));
}

// Type 1 returns the rescaled picture itself, 720 by 405 and not the 720 by 576 frame, and leaves
// it at RescaledPicturePath; the 480-wide picture is widened to 720.
TEST_F(ScreenshotFiles, CheckedTvOnlyKeepsTheRescaledJpegAndNarrowPicturesGrow)
{
    writeTv(480, 576);
    const QImage frame = RenderScreenShot(cache(), 1, true, QStringLiteral("16:9"), 480);
    EXPECT_EQ(frame.size(), QSize(720, 405));
    const QImage kept(RescaledPicturePath(cache()));
    EXPECT_EQ(kept.size(), QSize(720, 405));
    EXPECT_TRUE(rowIs(frame, 0, kTvTop));
}

// Without checked the TV picture keeps its 480 by 576 size. The key comes from the OSD's pixel (0,
// 0), so the background and the hole show the TV picture whether the key is transparent or opaque
// blue.
TEST_F(ScreenshotFiles, UncheckedTvWithOsdKeepsTheTvSizeAndShowsItWhereTheKeyIs)
{
    writeTv(480, 576);
    for (bool transparentKey : {true, false}) {
        SCOPED_TRACE(transparentKey ? "transparent key" : "opaque key");
        writeOsd(transparentKey);
        const QImage frame = RenderScreenShot(cache(), 0, false, QStringLiteral("16:9"), 480);
        ASSERT_EQ(frame.size(), QSize(480, 576));
        EXPECT_EQ(frame.pixel(kOsdBox.topLeft()), kOsd);
        // The hole's centre is (159, 69), in the TV picture's grey middle.
        EXPECT_EQ(frame.pixel(kOsdHole.center()), kTv);
        EXPECT_EQ(frame.pixel(0, 0), kTvTop);
        EXPECT_EQ(frame.pixel(400, 300), kTv);
        EXPECT_FALSE(QFile::exists(RescaledPicturePath(cache())));
    }
}

TEST_F(ScreenshotFiles, OsdOnlyIsTheSameCheckedOrNotAndOtherTypesGiveNothing)
{
    writeOsd(true);
    const QImage checked = RenderScreenShot(cache(), 2, true, QStringLiteral("16:9"), 720);
    const QImage unchecked = RenderScreenShot(cache(), 2, false, QStringLiteral("16:9"), 720);
    EXPECT_EQ(checked.size(), QSize(720, 576));
    EXPECT_EQ(checked, unchecked);
    // Types 3 and -1 give a null image.
    EXPECT_TRUE(RenderScreenShot(cache(), 3, true, QStringLiteral("4:3"), 720).isNull());
    EXPECT_TRUE(RenderScreenShot(cache(), -1, false, QStringLiteral("4:3"), 720).isNull());
}

// Only the OSD is written, so the missing TV picture must raise an error naming its path, checked
// or not.
TEST_F(ScreenshotFiles, MissingPictureIsAnErrorNamingTheFile)
{
    writeOsd(true);
    for (bool checked : {true, false}) {
        try {
            RenderScreenShot(cache(), 0, checked, QStringLiteral("4:3"), 720);
            ADD_FAILURE() << "no error";
        } catch (const qhs::RunTimeError &e) {
            EXPECT_TRUE(e.description().contains(TvPicturePath(cache()))) << e.description().toStdString();
        }
    }
}

// Zero, negative and overlarge sizes each throw an error naming the target, and no target file is
// left behind.
TEST_F(ScreenshotFiles, SizesTheConverterCannotMakeAreRefusedWithAMessage)
{
    writeTv(72, 57);
    const QString target = cache() + QStringLiteral("/out.png");
    for (auto size : {QSize(0, 576), QSize(720, 0), QSize(99999, 99999), QSize(-5, 10)}) {
        try {
            ConvertExact(TvPicturePath(cache()), target, size.width(), size.height(), 100);
            ADD_FAILURE() << "no error";
        } catch (const qhs::RunTimeError &e) {
            EXPECT_TRUE(e.description().contains(target)) << e.description().toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(target));
}

// The picture is set at x = 0 and centred with top = (576 - height) / 2, truncated: 540 gives 18,
// 405 gives 85 (one less than AspectFor's 86), and 720 gives -72, which cuts 72 rows at each end.
TEST(ScreenshotFrame, PictureAtTheLeftEdgeVerticallyCentredOrCut)
{
    struct Case
    {
        QSize size;
        int top; // first picture row in the frame
    };
    const Case cases[] = {
        {QSize(720, 576), 0}, {QSize(480, 540), 18}, {QSize(720, 405), 85}, {QSize(800, 720), -72}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.height());
        QImage picture(c.size, QImage::Format_RGB32);
        picture.fill(kTv);
        const QImage frame = PaintIntoFrame(picture);
        ASSERT_EQ(frame.size(), QSize(720, 576));
        // Clamps the expected rows to the frame's 0-575.
        const int first = std::max(0, c.top);
        const int last = std::min(575, c.top + c.size.height() - 1);
        EXPECT_EQ(frame.pixel(0, first), kTv);
        EXPECT_EQ(frame.pixel(0, last), kTv);
        if (first > 0) {
            EXPECT_EQ(frame.pixel(0, first - 1), qRgb(0, 0, 0));
        }
        if (last < 575) {
            EXPECT_EQ(frame.pixel(0, last + 1), qRgb(0, 0, 0));
        }
        // A picture narrower than 720 leaves the right part of the frame black.
        EXPECT_EQ(frame.pixel(719, 300), c.size.width() >= 720 ? kTv : qRgb(0, 0, 0));
    }
    // A null picture yields an all-black frame.
    EXPECT_EQ(PaintIntoFrame(QImage()).pixel(10, 10), qRgb(0, 0, 0));
}
