// A window's picture put into a server pixmap with few bytes comes back from the server pixel for
// pixel: generated pictures of plain areas, repeated blocks and noise at sizes that are no multiple of
// its blocks, in part or whole; and the main window's own picture at 1600x1000 sends well under 3 MB.
// A window shown with its picture before its first paint has as its background what it draws, and
// draws it once; the area a window over it leaves shows the picture also where that window goes late.
#include "platform/ui/PicturePixmap.h"
#include "platform/ui/NativeBackground.h"
#include "platform/ui/XcbConnection.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/mainwindow/XDisplay.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using qhs::ui::XcbReply;

// The pixmap's pixels as the server holds them (24 bits in 32).
QImage serverPixels(xcb_pixmap_t pixmap, const QSize &size)
{
    xcb_connection_t *c = qhs::ui::XcbConnection();
    QImage pixels(size, QImage::Format_RGB32);
    // In bands that fit a reply.
    for (int y = 0; y < size.height(); y += 64) {
        const int rows = std::min(64, size.height() - y);
        const XcbReply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, int16_t(y),
                                              uint16_t(size.width()), uint16_t(rows), ~0u),
                                nullptr));
        if (!image)
            return {};
        for (int r = 0; r < rows; ++r)
            std::memcpy(pixels.scanLine(y + r),
                        xcb_get_image_data(image.get()) + qsizetype(r) * size.width() * 4,
                        size_t(size.width()) * 4);
    }
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] |= 0xff000000u;
    }
    return pixels;
}

// Where `sent` differs from `picture` in `area` and from `rest` elsewhere; empty when nowhere.
QString firstDifference(const QImage &sent, const QImage &picture, const QRect &area, QRgb rest)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb want = area.contains(x, y) ? picture.pixel(x, y) : rest;
            if ((sent.pixel(x, y) & 0xffffff) != (want & 0xffffff))
                return QStringLiteral("%1,%2: %3 for %4")
                    .arg(x)
                    .arg(y)
                    .arg(sent.pixel(x, y) & 0xffffff, 6, 16)
                    .arg(want & 0xffffff, 6, 16);
        }
    return {};
}

// A picture as a window's: plain areas on its `plain` colour, a block drawn again at several places,
// some noise.
QImage generated(QRandomGenerator &random, const QSize &size, QRgb &plain)
{
    QImage picture(size, QImage::Format_RGB32);
    plain = random.generate() | 0xff000000u;
    picture.fill(QColor::fromRgb(plain));
    QImage block(int(random.bounded(1, 48)), int(random.bounded(1, 40)), QImage::Format_RGB32);
    for (int y = 0; y < block.height(); ++y)
        for (int x = 0; x < block.width(); ++x)
            block.setPixel(x, y, random.generate() | 0xff000000u);
    QPainter painter(&picture);
    for (int i = int(random.bounded(0, 12)); i > 0; --i)
        painter.fillRect(QRect(int(random.bounded(-20, size.width())),
                               int(random.bounded(-20, size.height())),
                               int(random.bounded(1, size.width() + 1)), int(random.bounded(1, 60))),
                         QColor::fromRgb(random.generate()));
    for (int i = int(random.bounded(0, 20)); i > 0; --i)
        painter.drawImage(
            QPoint(int(random.bounded(-8, size.width())), int(random.bounded(-8, size.height()))), block);
    painter.end();
    for (int i = int(random.bounded(0, 50)); i > 0; --i)
        picture.setPixel(int(random.bounded(size.width())), int(random.bounded(size.height())),
                         random.generate() | 0xff000000u);
    return picture;
}

class PicturePixmap : public mainwindowtest::MainWindowTest
{
};

// The paints each widget of a window was sent.
class PaintCount : public QObject
{
public:
    QHash<QObject *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

// Runs `handle` at the widget's show, before its native window's show and map.
class ShowHandler : public QObject
{
public:
    ShowHandler(QWidget &widget, std::function<void()> handle) : m_handle(std::move(handle))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_handle();
        return false;
    }

private:
    std::function<void()> m_handle;
};

} // namespace

TEST_F(PicturePixmap, GeneratedPicturesComeBackPixelForPixel)
{
    // A failing seed reruns alone: QHS_PICTURE_SEED=<seed>.
    const quint32 first = qEnvironmentVariableIsSet("QHS_PICTURE_SEED")
                              ? quint32(qEnvironmentVariableIntValue("QHS_PICTURE_SEED"))
                              : QRandomGenerator::global()->generate();
    const int runs = qEnvironmentVariableIsSet("QHS_PICTURE_SEED") ? 1 : 60;
    QWidget anchor;
    anchor.winId();
    xcb_connection_t *c = qhs::ui::XcbConnection();
    ASSERT_NE(c, nullptr);
    for (int run = 0; run < runs; ++run) {
        const quint32 seed = first + quint32(run);
        SCOPED_TRACE(QStringLiteral("QHS_PICTURE_SEED=%1").arg(seed).toStdString());
        QRandomGenerator random(seed);
        const QSize size(int(random.bounded(1, 400)), int(random.bounded(1, 300)));
        QRgb plain = 0;
        const QImage picture = generated(random, size, plain);
        // The whole picture, or a part of it (as the area under the splash).
        QRect area = picture.rect();
        if (random.bounded(2)) {
            const int x = int(random.bounded(size.width())), y = int(random.bounded(size.height()));
            area = QRect(x, y, int(random.bounded(1, size.width() - x + 1)),
                         int(random.bounded(1, size.height() - y + 1)));
        }
        // Around the area the window's colour, which is often the picture's own: its plain areas
        // are then left as the pixmap was made.
        const QRgb rest = random.bounded(2) ? plain : random.generate() | 0xff000000u;
        const qhs::ui::SentPixmap sent =
            qhs::ui::SendPicture(c, xcb_window_t(anchor.winId()), picture, area, rest);
        const QImage back = serverPixels(sent.pixmap, size);
        xcb_free_pixmap(c, sent.pixmap);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(firstDifference(back, picture, area, rest).toStdString(), "");
        EXPECT_LE(sent.bytes, qint64(area.width()) * area.height() * 4 + 64 * 1024);
    }
}

TEST_F(PicturePixmap, TheMainWindowsPictureAt1600x1000SendsWellUnder3MB)
{
    qhs::frmQuillhavenSuite &window = open(1600, 1000);
    ASSERT_EQ(window.size(), QSize(1600, 1000));
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    xcb_connection_t *c = qhs::ui::XcbConnection();
    const qhs::ui::SentPixmap sent =
        qhs::ui::SendPicture(c, xcb_window_t(window.winId()), picture, picture.rect(), 0xff000000u);
    const QImage back = serverPixels(sent.pixmap, picture.size());
    xcb_free_pixmap(c, sent.pixmap);
    EXPECT_EQ(firstDifference(back, picture, picture.rect(), 0).toStdString(), "");
    std::printf("the picture sent %lld bytes of %lld\n", static_cast<long long>(sent.bytes),
                static_cast<long long>(picture.sizeInBytes()));
    EXPECT_LT(sent.bytes, 2 * 1024 * 1024);
}

TEST_F(PicturePixmap, AWindowShowsItsFirstPaintFromItsMapOnAndDrawsItOnce)
{
    struct Case
    {
        const char *name;
        bool paints; // false: its paints held back, the picture is drawn apart
        // Its pane placed by its show, which first lets events run until the pane, mapped before the
        // window, is exposed (as the main window lays itself out at its first show).
        bool laidOutInShow;
    };
    for (const Case &c : {Case{"painting", true, false}, Case{"its paints held back", false, false},
                          Case{"laid out in its show, which lets events run", true, true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(300, 200);
        auto *text = new QLabel(QStringLiteral("Channel list"), &window);
        text->setGeometry(10, 10, 200, 30);
        auto *band = new QWidget(&window);
        band->setGeometry(0, 60, 300, 40);
        band->setAutoFillBackground(true);
        band->setPalette(QPalette(QColor(40, 90, 160)));
        // A native pane, a window of its own that shows its part of the window's picture.
        auto *pane = new QLabel(QStringLiteral("TV"), &window);
        pane->setGeometry(20, 120, 160, 60);
        pane->setAutoFillBackground(true);
        pane->setPalette(QPalette(QColor(200, 160, 40)));
        pane->setAttribute(Qt::WA_NativeWindow);
        ShowHandler layOut(window, [&] {
            testsupport::waitFor([&] { return pane->windowHandle() && pane->windowHandle()->isExposed(); },
                                 2000);
            pane->setGeometry(20, 120, 160, 60);
        });
        if (c.laidOutInShow)
            pane->setGeometry(0, 0, 10, 10);
        else
            window.removeEventFilter(&layOut);
        PaintCount count;
        for (QWidget *widget : {&window, static_cast<QWidget *>(text), band, static_cast<QWidget *>(pane)})
            widget->installEventFilter(&count);
        window.setUpdatesEnabled(c.paints);
        qhs::ui::FillBeforePaint(window);
        qhs::ui::PictureBeforePaint(window);
        window.show();
        ASSERT_TRUE(testsupport::waitFor([&] { return window.windowHandle()->isExposed(); }));
        testsupport::settle(300);
        if (c.paints)
            for (QWidget *widget :
                 {&window, static_cast<QWidget *>(text), band, static_cast<QWidget *>(pane)})
                EXPECT_EQ(count.paints.value(widget), 1) << widget->metaObject()->className();
        else
            EXPECT_TRUE(count.paints.isEmpty());
        window.setUpdatesEnabled(true);
        window.removeEventFilter(&count);
        // What the server fills the window and its native panes with where nothing is drawn over them:
        // the picture, or where the window drew none, each one's colour (the pane's siblings are
        // native windows too).
        QList<QWidget *> natives{&window};
        for (QWidget *child : window.findChildren<QWidget *>())
            if (child->internalWinId())
                natives << child;
        QImage want(window.size(), QImage::Format_RGB32);
        if (c.paints) {
            want = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        } else {
            QPainter painter(&want);
            for (const QWidget *native : natives)
                painter.fillRect(QRect(native->mapTo(&window, QPoint()), native->size()),
                                 native->palette().color(native->backgroundRole()));
        }
        xcb_connection_t *x = qhs::ui::XcbConnection();
        for (const QWidget *native : natives)
            xcb_clear_area(x, 0, xcb_window_t(native->internalWinId()), 0, 0, 0, 0);
        const QImage background = serverPixels(xcb_pixmap_t(window.winId()), window.size());
        ASSERT_FALSE(background.isNull());
        EXPECT_EQ(firstDifference(background, want, want.rect(), 0).toStdString(), "");
    }
}

TEST_F(PicturePixmap, TheAreaAWindowOverItLeavesLateShowsThePicture)
{
    QWidget window;
    window.setGeometry(40, 40, 300, 200);
    auto *text = new QLabel(QStringLiteral("EPG list"), &window);
    text->setGeometry(10, 10, 200, 60);
    text->setAutoFillBackground(true);
    text->setPalette(QPalette(QColor(230, 240, 250)));
    window.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return window.windowHandle()->isExposed(); }));
    testsupport::settle(200);
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Over it a window of another client (as a window manager's frame around the splash), which goes
    // a moment after the caller let its own window go.
    xcb_connection_t *other = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const QRect area(20, 20, 150, 100);
    const xcb_window_t cover = xcb_generate_id(other);
    const uint32_t values[] = {0x000000, 1};
    xcb_create_window(other, XCB_COPY_FROM_PARENT, cover,
                      xcb_setup_roots_iterator(xcb_get_setup(other)).data->root,
                      int16_t(window.x() + area.x()), int16_t(window.y() + area.y()), uint16_t(area.width()),
                      uint16_t(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(other, cover);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    qhs::ui::PictureUnder(window, area);
    // Not painted again: the screen keeps what the server filled the uncovered area with.
    window.setUpdatesEnabled(false);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        xcb_destroy_window(other, cover);
        xcb_flush(other);
    });
    EXPECT_TRUE(qhs::ui::PaintUncovered(window));
    late.join();
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
    const QImage shown = serverPixels(xcb_pixmap_t(window.winId()), window.size());
    window.setUpdatesEnabled(true);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(
        firstDifference(shown.copy(area), drawn.copy(area), QRect(QPoint(), area.size()), 0).toStdString(),
        "");
}

int main(int argc, char **argv)
{
    mainwindowtest::VirtualDisplay display(QString(), QSize(1800, 1200));
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "the display did not come up\n");
        return 1;
    }
    qputenv("DISPLAY", display.name().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
