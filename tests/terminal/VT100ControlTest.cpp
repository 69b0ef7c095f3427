// The terminal widget: keys to bytes, the cursor property, and the picture it draws.
#include "terminal/VT100Control.h"
#include "terminal/TelnetLogin.h"
#include "tests/support/WaitFor.h"

#include <QKeyEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Connects a collector to SendData only for one synthetic key press and disconnects before
// returning. The lambda holds a reference to the local list, and the control is reused across
// cases, so a connection left open would append later presses to a list that no longer exists.
QStringList SentFor(VT100Control &control, Qt::Key key, const QString &text = {})
{
    QStringList sent;
    auto connection =
        QObject::connect(&control, &VT100Control::SendData, [&](const QString &d) { sent << d; });
    // The press carries no modifiers, and arrow and function keys get an empty text, so the
    // control has to choose their bytes from the key code alone.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&control, &press);
    QObject::disconnect(connection);
    return sent;
}

TEST(VT100Control, KeysSendTheirBytes)
{
    // One key, the text Qt would attach to its press, and the exact bytes expected, compared as
    // Latin-1.
    struct KeyCase
    {
        Qt::Key key;
        QString text;
        QByteArray bytes;
    };
    const std::vector<KeyCase> cases = {
        {Qt::Key_Up, {}, "\x1b[A"},   {Qt::Key_Down, {}, "\x1b[B"},    {Qt::Key_Right, {}, "\x1b[C"},
        {Qt::Key_Left, {}, "\x1b[D"}, {Qt::Key_Home, {}, "\x1b[H"},    {Qt::Key_End, {}, "\x1b[K"},
        {Qt::Key_F1, {}, "\x1bOP"},   {Qt::Key_F4, {}, "\x1bOS"},      {Qt::Key_A, "a", "a"},
        {Qt::Key_Return, "\r", "\r"}, {Qt::Key_Backspace, "\b", "\b"}, {Qt::Key_Tab, "\t", "\t"},
        {Qt::Key_Shift, {}, {}},
    };
    // A single control serves every case, so each key's bytes must not depend on the keys pressed
    // before it.
    VT100Control control;
    // All strings emitted for one press are joined, so a key may send its bytes in one SendData
    // call or several. The Shift case expects an empty result, so a lone modifier must emit
    // nothing at all.
    for (const auto &c : cases)
        EXPECT_EQ(SentFor(control, c.key, c.text).join(QString()).toLatin1(), c.bytes) << c.key;
}

TEST(VT100Control, CursorPropertySuppressesAndRestoresTheBlink)
{
    VT100Control control;
    EXPECT_FALSE(control.Cursor()); // no cursor until the host first shows it
    control.SetCursor(true);
    EXPECT_TRUE(control.Cursor());
    // Showing the cursor does not paint it synchronously; the blink timer draws it within
    // testsupport::WaitMs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.CursorDrawn(); }, testsupport::WaitMs));
    control.SetCursor(false);
    EXPECT_FALSE(control.Cursor());
    // Hiding takes effect at once rather than at the next blink tick.
    EXPECT_FALSE(control.CursorDrawn());
    // Any blink ticks that fall within these 600 ms must leave the cursor undrawn while the
    // property is false.
    QTest::qWait(600);
    EXPECT_FALSE(control.CursorDrawn());
    control.SetCursor(true);
    EXPECT_TRUE(control.CursorDrawn()); // it was shown before, so it is shown again at once
}

TEST(VT100Control, DrawsColouredCellsAndRepaintsFromTheBuffers)
{
    VT100Control control;
    // Red "ab", a reset, CR LF, then "c" in default colours, fed byte by byte as the host would
    // deliver them.
    for (char ch : QByteArray("\x1b[31mab\x1b[0m\r\nc"))
        control.WriteChar(static_cast<uchar>(ch));
    // Maps a 1-based row and column to its pixel rectangle, rounding the fractional cell size, and
    // collects the RGB of every pixel with alpha dropped. For example, with a cell height of 16,
    // row 2 spans y from 16 to 31.
    const auto cellColours = [&](int row, int column) {
        const QRect cell(qRound((column - 1) * control.CellWidth()), qRound((row - 1) * control.CellHeight()),
                         qRound(control.CellWidth()), qRound(control.CellHeight()));
        QSet<QRgb> colours;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                colours.insert(control.Picture().pixel(x, y) & 0xFFFFFF);
        return colours;
    };
    // Glyphs are antialiased over the black background, so ink is any shade of the text colour; how
    // many pixels reach the full colour depends on the installed fonts.
    const auto hasInk = [](const QSet<QRgb> &colours, const QColor &text) {
        // Pixels below a quarter of the text colour's brightest channel are treated as background
        // and skipped. Each remaining pixel must be the text colour scaled by its own brightness,
        // within 12 per channel. For example, with text (200,40,40) and a pixel whose brightest
        // channel is 100, the pixel must lie near (100,20,20).
        const int peak = qMax(text.red(), qMax(text.green(), text.blue()));
        for (QRgb pixel : colours) {
            const int level = qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel)));
            if (level < peak / 4)
                continue;
            const auto near = [&](int channel, int full) {
                return qAbs(channel - full * level / peak) <= 12;
            };
            if (near(qRed(pixel), text.red()) && near(qGreen(pixel), text.green()) &&
                near(qBlue(pixel), text.blue()))
                return true;
        }
        return false;
    };
    const QColor red = VT100Control::Palette(4);
    const QColor grey = VT100Control::Palette(7);
    EXPECT_TRUE(hasInk(cellColours(1, 1), red));
    // Row 2 column 1 holds the "c" written after the reset, so no red ink may appear there.
    EXPECT_FALSE(hasInk(cellColours(2, 1), red));
    EXPECT_TRUE(hasInk(cellColours(2, 1), grey));
    // Repaint redraws from the stored cell buffers, so "b" coming back red shows that colours are
    // kept per cell and are not only drawn live.
    control.Repaint();
    EXPECT_TRUE(hasInk(cellColours(1, 2), red));
    EXPECT_TRUE(hasInk(cellColours(2, 1), grey));
    // Erasing leaves every pixel of the first cell pure black and moves the cursor back to row 1.
    control.vt100_eraseSCREEN();
    EXPECT_EQ(cellColours(1, 1), QSet<QRgb>{0});
    EXPECT_EQ(control.Screen().CursorRow, 1);
}

// Lines that scrolled up many times lie where a fresh drawing of the screen puts them: a scroll
// step that differs from the row height by a fraction moved the old lines a little further each
// time, until the top row was cut.
TEST(VT100Control, ScrolledLinesLieWhereTheirRowsAre)
{
    VT100Control control;
    // Two row counts are checked, so each gives its own cell height.
    for (const int rows : {24, 37}) {
        SCOPED_TRACE(rows);
        control.SetRowCount(rows);
        // A cell height with a fraction would make each scroll step move the picture by a
        // non-whole number of pixels.
        EXPECT_EQ(control.CellHeight(), std::floor(control.CellHeight()));
        // Three screens' worth of lines forces many scroll steps, which lets any per-step drift
        // add up.
        for (int line = 0; line < 3 * rows; ++line)
            for (char ch : QByteArray("line ") + QByteArray::number(line) + "\r\n")
                control.WriteChar(static_cast<uchar>(ch));
        const QImage scrolled = control.Picture();
        // The picture is exactly rows × cell height, with no leftover strip.
        EXPECT_EQ(scrolled.height(), int(rows * control.CellHeight()));
        control.Repaint();
        // The scrolled picture must match a fresh repaint pixel for pixel.
        EXPECT_TRUE(scrolled == control.Picture());
    }
}

TEST(TelnetLogin, AnswersOnlyTheReceiversPrompts)
{
    struct LoginCase
    {
        const char *name;
        QByteArray received;
        QString password;
        bool autoLogin;
        QStringList answers;
    };
    // Blocks as the receiver sends them, separated by "|".
    const std::vector<LoginCase> cases = {
        {"login then password", "Welcome\r\ndreambox login: |\r\nPassword: ", "pw", true, {"root", "pw"}},
        {"no prompt, nothing typed", "Welcome to the Dreambox\r\n# ", "pw", true, {}},
        {"automatic login off", "dreambox login: |Password: ", "pw", false, {}},
        {"empty password not sent", "login: |\r\nPassword:", QString(), true, {"root"}},
        {"second login prompt ignored",
         "login: |Password: |\r\nLogin incorrect\r\nlogin: ",
         "pw",
         true,
         {"root", "pw"}},
        {"prompt case ignored", "DREAMBOX LOGIN:", "pw", true, {"root"}},
        {"password prompt alone", "Password: ", "pw", true, {"pw"}},
        {"prompt word inside the output", "Last login: yesterday\r\n", "pw", true, {}},
        {"prompt split over blocks", "dreambox lo|gin: ", "pw", true, {"root"}},
    };
    for (const auto &c : cases) {
        // The user name is always "root", so each expected login answer is "root" and each
        // password answer is the case's password.
        TelnetLogin login(QStringLiteral("root"), c.password, c.autoLogin);
        QStringList answers;
        // Each "|"-separated block is fed byte by byte, and Prompted is asked once per block, so
        // at most one answer is collected for each block. A prompt split across blocks can
        // therefore be answered only after its last part arrives.
        for (const QByteArray &block : c.received.split('|')) {
            for (char ch : block)
                login.Feed(static_cast<unsigned char>(ch));
            QString answer;
            if (login.Prompted(&answer))
                answers << answer;
        }
        EXPECT_EQ(answers, c.answers) << c.name;
    }
}

} // namespace
