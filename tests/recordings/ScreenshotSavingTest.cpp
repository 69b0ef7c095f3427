// Saving the screenshot frame: the caption, the automatic name at a set clock, the conversion
// with its failures, the save dialog's fields and results, and the wallpaper request.
#include "recordings/ScreenshotSaving.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/StoredFileError.h"
#include "recordings/ScreenshotComposer.h"
#include "recordings/frmSaveScreenShot.h"
#include "tests/core/CoreFixture.h"
#include "tests/platform/desktop/PrivateBus.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LanguageReads.h"
#include "tests/support/PicturesHome.h"
#include "tests/support/PrintQString.h"
#include "tests/support/WaitFor.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <optional>

using namespace qhs::recordings;
using coretest::ModalAnswerer;

namespace {

// This is the exact dark grey that at least one caption pixel must have. It differs from
// greenFrame's fill.
const QRgb kCaption = qRgb(64, 64, 64);

// The frame is a single flat colour, so any pixel of another colour can be counted as caption ink,
// and a saved copy can be checked pixel by pixel.
QImage greenFrame()
{
    QImage frame(720, 576, QImage::Format_RGB32);
    frame.fill(qRgb(0, 160, 0));
    return frame;
}

// Rows that hold caption ink.
QList<int> inkRows(const QImage &image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 160, 0)) {
                rows << y;
                // One differing pixel is enough to list the row, so the rest of the row is
                // skipped.
                break;
            }
    return rows;
}

// The fixture fixes the clock at 24 December 2007, 20:15:03, so automatic names such as
// screenshot_24_12_2007_20_15_03.jpg and qhs_wallpaper_20071224_201503.bmp can be predicted.
class SavingTest : public coretest::CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // PicturesHome is built only after the base fixture has set up home(). It sits in an
        // optional so TearDown can destroy it explicitly.
        m_home.emplace(home());
        saving.now = [] { return QDateTime(QDate(2007, 12, 24), QTime(20, 15, 3)); };
    }
    void TearDown() override { m_home.reset(); }
    QString pictures() const { return m_home->pictures(); }
    QString temporary() const
    {
        // This is the in-between bitmap's path in the cache folder. Several tests require that no
        // file remains there after a save.
        return qhs::mdFolder::GetInternetCacheFolder() + QStringLiteral("/qhs_3.bmp");
    }
    // Waits until every picture asked for is written and reported.
    bool written()
    {
        // Writing is asynchronous, so this polls until the saver reports nothing pending. It
        // returns false on timeout, which is why callers wrap it in ASSERT_TRUE.
        return testsupport::waitFor([&] { return !saving.Writing(); });
    }

    ScreenshotSaving saving;

private:
    std::optional<testsupport::PicturesHome> m_home;
};

// Fills the save dialog and presses OK, or cancels it.
struct DialogAnswer
{
    QString fileName; // empty: keep what the dialog proposes
    int type = 0;     // 0 JPG, 1 BMP, 2 PNG
    QString width, height, quality;
    // When set, the dialog is rejected before any field is touched.
    bool cancel = false;
};

// This is handed to ModalAnswerer to act on the modal save dialog. The ASSERT_NE only returns from
// this helper, so a wrong widget type ends the answer without accepting.
void answer(QWidget *widget, const DialogAnswer &a, QString *proposed = nullptr)
{
    auto *dialog = qobject_cast<SaveAsDialog *>(widget);
    ASSERT_NE(dialog, nullptr);
    // This is read before anything is typed, so it holds the path the dialog opened with.
    if (proposed)
        *proposed = dialog->GetDialogFilePath();
    if (a.cancel) {
        dialog->reject();
        return;
    }
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    // setCurrentIndex alone does not emit activated, because Qt emits that signal only for user
    // choices, so it is emitted by hand. The type is chosen before the name is typed because
    // switching the type rewrites the name's extension. This order keeps a typed name such as
    // "x.png" intact for the refusal checks.
    types->setCurrentIndex(a.type);
    emit types->activated(a.type);
    if (!a.fileName.isEmpty())
        dialog->fileNameBox()->setText(a.fileName);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtNewWidth"))->setText(a.width);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtNewHeight"))->setText(a.height);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtQuality"))->setText(a.quality);
    dialog->accept();
}

} // namespace

TEST(ScreenshotStamp, CaptionInDarkGreyOnTheSecondTextLine)
{
    const QImage stamped = StampScreenShot(greenFrame());
    ASSERT_EQ(stamped.size(), QSize(720, 576));
    const QList<int> rows = inkRows(stamped);
    ASSERT_FALSE(rows.isEmpty());
    // These metrics come from an 8-pixel bold monospace font, and the caption's ink rows are
    // bounded by its line spacing.
    const QFontMetrics metrics([] {
        QFont font(QStringLiteral("Monospace"));
        font.setStyleHint(QFont::TypeWriter);
        font.setBold(true);
        font.setPixelSize(8);
        return font;
    }());
    // Nothing on the first (empty) line, all ink within the second.
    EXPECT_GE(rows.first(), metrics.lineSpacing() - 1);
    EXPECT_LT(rows.last(), 2 * metrics.lineSpacing() + 1);
    // At least one ink pixel must be exactly kCaption; other ink pixels may have other colours.
    bool darkGrey = false;
    for (int x = 0; x < 720 && !darkGrey; ++x)
        for (int y : rows)
            darkGrey = darkGrey || stamped.pixel(x, y) == kCaption;
    EXPECT_TRUE(darkGrey);
    // The caption starts with a space and its fixed text, and carries no web address.
    EXPECT_TRUE(ScreenShotCaption().startsWith(QStringLiteral(" Created with Corvath")));
    EXPECT_FALSE(ScreenShotCaption().contains(QStringLiteral("www")));
}

TEST(ScreenshotNames, AutomaticWallpaperAndDialogStartNames)
{
    // The automatic name is day_month_year_hour_minute_second, each part two digits (7:05:09
    // becomes 07_05_09). An empty folder falls back to the pictures folder passed third.
    const QDateTime at(QDate(2007, 12, 24), QTime(20, 15, 3));
    EXPECT_EQ(AutomaticScreenShotName(QStringLiteral("/shots"), at, QStringLiteral("/home/u/Pictures")),
              QStringLiteral("/shots/screenshot_24_12_2007_20_15_03.jpg"));
    EXPECT_EQ(AutomaticScreenShotName(QString(), at, QStringLiteral("/home/u/Pictures")),
              QStringLiteral("/home/u/Pictures/screenshot_24_12_2007_20_15_03.jpg"));
    EXPECT_EQ(AutomaticScreenShotName(QStringLiteral("/shots"), QDateTime(QDate(2008, 1, 2), QTime(7, 5, 9)),
                                      QString()),
              QStringLiteral("/shots/screenshot_02_01_2008_07_05_09.jpg"));
    const QDateTime morning(QDate(2008, 1, 2), QTime(7, 5, 9));
    // The wallpaper name uses yyyyMMdd_HHmmss. A counter, when given, is appended after an
    // underscore, as in _3.
    EXPECT_EQ(WallpaperFileName(QStringLiteral("/home/u/Pictures"), morning),
              QStringLiteral("/home/u/Pictures/qhs_wallpaper_20080102_070509.bmp"));
    EXPECT_EQ(WallpaperFileName(QStringLiteral("/home/u/Pictures"), morning, 3),
              QStringLiteral("/home/u/Pictures/qhs_wallpaper_20080102_070509_3.bmp"));

    struct Case
    {
        const char *last;
        const char *initial;
        qint16 enabled;
        const char *expected;
    };
    // A remembered last folder wins whatever the setting. The initial folder is used only when the
    // setting is 1, without doubling a trailing slash. With neither, the bare ScreenShot.jpg is
    // proposed.
    const Case cases[] = {
        {"", "/pics", 1, "/pics/ScreenShot.jpg"},       {"", "/pics/", 1, "/pics/ScreenShot.jpg"},
        {"/else/", "/pics", 1, "/else/ScreenShot.jpg"}, {"", "/pics", 0, "ScreenShot.jpg"},
        {"/else/", "/pics", 0, "/else/ScreenShot.jpg"}, {"", "", 1, "ScreenShot.jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SaveDialogStartName(QString::fromLatin1(c.last), QString::fromLatin1(c.initial), c.enabled),
                  QString::fromLatin1(c.expected))
            << c.last << " " << c.initial << " " << c.enabled;
}

// The status bar says where the picture went.
TEST_F(SavingTest, AutomaticSaveWritesAStampedJpegUnderTheClocksName)
{
    // Both an explicit pictures folder and an empty setting must land in pictures(), because an
    // empty folder falls back to it.
    for (const QString &folder : {pictures(), QString()}) {
        qhs::UserSettings.CorvathInitialDir = folder;
        QSignalSpy status(&saving, &ScreenshotSaving::statusText);
        bool automatic = true;
        saving.SaveScreenShot(automatic, greenFrame(), nullptr);
        const QString name = pictures() + QStringLiteral("/screenshot_24_12_2007_20_15_03.jpg");
        // The save finishes on another thread, so the test waits for the status signal before
        // reading the file.
        ASSERT_TRUE(testsupport::waitFor([&] { return !status.isEmpty(); }));
        EXPECT_EQ(status.first().first().toString(), qhs::mdLanguage::LoadLanguageString(4302).arg(name));
        QImageReader reader(name);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage saved = reader.read();
        EXPECT_EQ(saved.size(), QSize(720, 576));
        // The in-between picture must not be left behind in the cache folder.
        EXPECT_FALSE(QFile::exists(temporary()));
        // Both passes use the same fixed clock and so the same name, so the first file is removed
        // before the second pass.
        QFile::remove(name);
    }
}

TEST_F(SavingTest, FailedSaveNamesThePathAndLeavesNoTemporary)
{
    struct Case
    {
        const char *name;
        QString target;
        qint32 width, height;
    };
    const QString missing = home() + QStringLiteral("/no/such/folder/shot.png");
    // Each case must throw RunTimeError from the synchronous call. The cases cover a missing
    // folder, a zero width, a 99999 by 99999 picture and an unsupported extension.
    const Case cases[] = {
        {"missing folder", missing, 720, 576},
        {"zero size", pictures() + QStringLiteral("/a.png"), 0, 576},
        {"huge size", pictures() + QStringLiteral("/b.bmp"), 99999, 99999},
        {"unknown type", pictures() + QStringLiteral("/c.tif"), 720, 576},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            StampAndConvert(greenFrame(), c.target, c.width, c.height, 100);
            ADD_FAILURE() << "no error";
        } catch (const qhs::RunTimeError &e) {
            // Whatever the cause, the message must contain the target path.
            EXPECT_TRUE(e.description().contains(c.target)) << e.description().toStdString();
        }
        // A failed conversion leaves neither a target file nor a cache file.
        EXPECT_FALSE(QFile::exists(c.target));
        EXPECT_FALSE(QFile::exists(temporary()));
    }
}

// A disk too full for the stamped picture in the cache folder, or for the saved picture only, keeps
// the picture saved earlier under the name and leaves nothing in the cache folder; the message
// gives the system's reason.
TEST_F(SavingTest, AFullDiskKeepsTheEarlierPictureAndSaysWhy)
{
    const QString target = pictures() + QStringLiteral("/shot.bmp");
    const struct
    {
        const char *name;
        qint32 side; // the saved picture's width; its height is four fifths
        rlim_t limit;
    } cases[] = {
        {"the cache folder is full", 720, 4096},
        // The stamped 720 x 576 bitmap fits, the saved picture four times its size does not.
        {"only the target is full", 1440, 2 * 1024 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier content is written first so the test can check that a failed save leaves it
        // intact rather than cut short.
        testsupport::writeRaw(target, "earlier picture");
        QString message;
        {
            // The cap lasts only for this block, so the checks below and later cases write without
            // it. The test expects writes past the cap to fail with EFBIG.
            testsupport::FileSizeLimit full(c.limit);
            try {
                StampAndConvert(greenFrame(), target, c.side, c.side * 4 / 5, 100);
                ADD_FAILURE() << "no error";
            } catch (const qhs::RunTimeError &e) {
                message = e.description();
            }
        }
        // The message carries the system's own text for EFBIG, decoded from the local encoding.
        EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << message.toStdString();
        EXPECT_EQ(testsupport::readAll(target), QByteArray("earlier picture"));
        // Hidden files are listed too, so a leftover dot-file in the cache folder would also fail
        // this check.
        EXPECT_EQ(QDir(qhs::mdFolder::GetInternetCacheFolder()).entryList(QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

TEST_F(SavingTest, DialogSavesA360By288BitmapAndStartsThereNextTime)
{
    const QString other = home() + QStringLiteral("/other");
    QDir().mkpath(other);
    ModalAnswerer answerer;
    QString firstProposal, secondProposal;
    // The name typed has no extension. Choosing type 1 (BMP) gives mine.bmp, and the 360 by 288
    // fields halve the 720 by 576 frame.
    answerer.then([&](QWidget *dialog) {
        answer(dialog, {other + QStringLiteral("/mine"), 1, "360", "288", "100"}, &firstProposal);
    });
    bool automatic = false;
    saving.SaveScreenShot(automatic, greenFrame(), nullptr);
    ASSERT_TRUE(written());
    // Before any save, the dialog proposes ScreenShot.jpg in the pictures folder.
    EXPECT_EQ(firstProposal, pictures() + QStringLiteral("/ScreenShot.jpg"));
    QImageReader reader(other + QStringLiteral("/mine.bmp"));
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage saved = reader.read();
    EXPECT_EQ(saved.size(), QSize(360, 288));
    EXPECT_FALSE(QFile::exists(temporary()));
    // The folder of a successful save is kept with a trailing slash, and the next dialog starts
    // from it.
    EXPECT_EQ(saving.LastScreenShotFolder, other + QStringLiteral("/"));

    answerer.then([&](QWidget *dialog) {
        // The second dialog is only inspected and then cancelled, so nothing more is written.
        answer(dialog, {QString(), 0, "", "", "", true}, &secondProposal);
    });
    saving.SaveScreenShot(automatic, greenFrame(), nullptr);
    EXPECT_EQ(secondProposal, other + QStringLiteral("/ScreenShot.jpg"));
    // The test requires no modal window beyond the queued answers.
    EXPECT_EQ(answerer.unexpected, 0);
}

// A wildcard typed in the Save-As filters the list and names no file: the dialog stays open with its
// three types, nothing is written, and a name typed then is saved with the chosen type.
TEST_F(SavingTest, AWildcardTypedInTheSaveAsFiltersAndNamesNoFile)
{
    ModalAnswerer answerer;
    QStringList stayedOpen;
    QStringList typesAfter;
    answerer.then([&](QWidget *widget) {
        auto *dialog = qobject_cast<SaveAsDialog *>(widget);
        ASSERT_NE(dialog, nullptr);
        // Accepting a wildcard must leave the dialog visible. The typed text is recorded only in
        // that case.
        for (const QString &typed : {QStringLiteral("*"), QStringLiteral("*.bmp")}) {
            dialog->fileNameBox()->setText(typed);
            dialog->accept();
            if (dialog->isVisible())
                stayedOpen << typed;
        }
        // The filter list must still hold its three types after the wildcards have been applied.
        typesAfter = dialog->nameFilters();
        if (dialog->isVisible())
            answer(dialog, {QStringLiteral("named"), 2, "", "", ""});
    });
    bool automatic = false;
    saving.SaveScreenShot(automatic, greenFrame(), nullptr);
    ASSERT_TRUE(written());
    EXPECT_EQ(stayedOpen, (QStringList{QStringLiteral("*"), QStringLiteral("*.bmp")}));
    EXPECT_EQ(typesAfter.size(), 3);
    const QStringList written = QDir(pictures()).entryList(QDir::Files);
    // Only the name typed after the wildcards is written, and type 2 adds .png.
    EXPECT_EQ(written, QStringList{QStringLiteral("named.png")});
    EXPECT_EQ(answerer.unexpected, 0);
}

// A start folder that is missing (a disk not plugged in) is not made when the dialog opens: the dialog
// opens at its nearest existing parent.
TEST_F(SavingTest, TheDialogMakesNoMissingStartFolder)
{
    // Neither shots nor shots/missing exists under home(), and the setting is enabled, so the
    // dialog has to fall back.
    qhs::UserSettings.CorvathInitialDir = home() + QStringLiteral("/shots/missing");
    qhs::UserSettings.EnableCorvathInitialDir = 1;
    ModalAnswerer answerer;
    QString opened;
    answerer.then([&](QWidget *dialog) {
        opened = qobject_cast<SaveAsDialog *>(dialog)->directory().absolutePath();
        answer(dialog, {QString(), 0, "", "", "", true});
    });
    bool automatic = false;
    saving.SaveScreenShot(automatic, greenFrame(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/shots")));
    // The nearest existing parent of shots/missing is home() itself, and shots must not be
    // created.
    EXPECT_EQ(opened, QDir(home()).absolutePath());
    EXPECT_EQ(answerer.unexpected, 0);
}

TEST_F(SavingTest, DialogFieldsTypeSwitchAndCancel)
{
    struct Case
    {
        const char *name;
        DialogAnswer answer;
        bool cancelled;
        const char *file; // below pictures()
        const char *width, *height, *quality;
    };
    // The sign is dropped and a fraction rounds half to even (12.5 becomes 12, 13.5 becomes 14,
    // 14.5 becomes 14). Empty or non-numeric fields fall back to the frame's 720 by 576 and
    // quality 100. A cancelled dialog reports those same defaults.
    const Case cases[] = {
        {"negative and fraction", {"a", 0, "-640", "12.5", "80"}, false, "a.jpg", "640", "12", "80"},
        {"empty fields", {"b.jpg", 0, "", "", ""}, false, "b.jpg", "720", "576", "100"},
        {"not numbers", {"c.x.png", 2, "wide", "1,5", "q"}, false, "c.x.png", "720", "576", "100"},
        {"half to even", {"d", 1, "13.5", "14.5", "99"}, false, "d.bmp", "14", "14", "99"},
        {"cancel", {"e", 0, "1", "2", "3", true}, true, "", "720", "576", "100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmSaveScreenShot form;
        // The dialog is deleted before the form is read. The form's results must therefore outlive
        // the dialog they were taken from.
        auto *dialog = new SaveAsDialog();
        dialog->setNameFilters({QStringLiteral("Images (*.JPG)"), QStringLiteral("Images (*.BMP)"),
                                QStringLiteral("Images (*.PNG)")});
        form.setDialog(dialog);
        dialog->setDirectory(pictures());
        dialog->selectFile(QStringLiteral("ScreenShot.jpg"));
        ModalAnswerer answerer;
        answerer.then([&](QWidget *widget) { answer(widget, c.answer); });
        dialog->exec();
        delete dialog;
        EXPECT_EQ(form.Cancelled(), c.cancelled);
        if (!c.cancelled) {
            // The expected names show that a missing extension gets the chosen type's extension,
            // and a matching one ("b.jpg", "c.x.png") is kept.
            EXPECT_EQ(form.Filename(), pictures() + QLatin1Char('/') + QString::fromLatin1(c.file));
        }
        EXPECT_EQ(form.pWidth(), QString::fromLatin1(c.width));
        EXPECT_EQ(form.PHeight(), QString::fromLatin1(c.height));
        EXPECT_EQ(form.PQuality(), QString::fromLatin1(c.quality));
    }
}

// The save dialog names its file by the rule of every save dialog: a trailing dot takes the extension,
// an extension in any case counts. The file is of the type chosen; a name that keeps another type's
// extension, one of blanks or one longer than a file name may be is refused with a message, and the
// dialog stays open.
TEST_F(SavingTest, TheSaveAsNamesFilesByTheSharedRuleAndRefusesBlankOrLongNames)
{
    const QString tooLong = qhs::mdLanguage::LoadLanguageString(4301);
    const QString otherType = qhs::mdLanguage::LoadLanguageString(4522);
    // These are the formats the readers must find for types 0, 1 and 2.
    const QByteArray formats[] = {"jpeg", "bmp", "png"};
    const struct
    {
        QString typed;
        int type;
        QString file;    // below pictures(); empty: refused
        QString refusal; // the message then
    } cases[] = {
        {QStringLiteral("shot1."), 0, QStringLiteral("shot1.jpg"), {}},
        {QStringLiteral("x.JPG"), 0, QStringLiteral("x.JPG"), {}},
        {QStringLiteral("y.Png"), 2, QStringLiteral("y.Png"), {}},
        {QStringLiteral("Dr. House"), 1, QStringLiteral("Dr. House.bmp"), {}},
        {QStringLiteral("z.jpeg"), 0, QStringLiteral("z.jpeg"), {}},
        {QStringLiteral("x.png"),
         0,
         {},
         otherType.arg(QStringLiteral("JPEG"), QStringLiteral(".jpg"), QStringLiteral("x.png"))},
        {QStringLiteral("x.txt"),
         0,
         {},
         otherType.arg(QStringLiteral("JPEG"), QStringLiteral(".jpg"), QStringLiteral("x.txt"))},
        {QStringLiteral("w.jpg"),
         1,
         {},
         otherType.arg(QStringLiteral("BMP"), QStringLiteral(".bmp"), QStringLiteral("w.jpg"))},
        {QString(251, QLatin1Char('a')) + QStringLiteral(".jpg"),
         0,
         QString(251, QLatin1Char('a')) + QStringLiteral(".jpg"),
         {}},
        {QStringLiteral(" "), 0, {}, qhs::mdLanguage::LoadLanguageString(4300)},
        {QString(252, QLatin1Char('a')) + QStringLiteral(".jpg"), 0, {}, tooLong.arg(256).arg(255)},
        // The extension added makes it too long; a file name's limit counts bytes, not characters.
        {QString(126, QChar(0xFC)), 0, {}, tooLong.arg(256).arg(255)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ModalAnswerer answerer;
        bool stayedOpen = false;
        QString said;
        answerer.then([&](QWidget *widget) {
            answer(widget, {c.typed, c.type, "", "", ""});
            stayedOpen = widget->isVisible();
            // A refused name keeps the dialog open, so it is rejected here to let SaveScreenShot
            // return.
            if (stayedOpen)
                static_cast<QDialog *>(widget)->reject();
        });
        // The refusal box is answered only when a refusal is expected. Any other box is then
        // counted as unexpected.
        if (!c.refusal.isEmpty())
            answerer.then([&](QWidget *box) {
                said = qobject_cast<QMessageBox *>(box)->text();
                box->close();
            });
        QSignalSpy status(&saving, &ScreenshotSaving::statusText);
        bool automatic = false;
        saving.SaveScreenShot(automatic, greenFrame(), nullptr);
        ASSERT_TRUE(written());
        EXPECT_EQ(answerer.unexpected, 0);
        const QStringList files = QDir(pictures()).entryList(QDir::Files | QDir::Hidden);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(files, QStringList{c.file});
            QImageReader picture(pictures() + QLatin1Char('/') + c.file);
            EXPECT_EQ(picture.format(), formats[c.type]);
            EXPECT_EQ(picture.size(), QSize(720, 576));
            // A successful save sends exactly one status line, naming the full path.
            ASSERT_EQ(status.size(), 1);
            EXPECT_EQ(status.first().first().toString(),
                      qhs::mdLanguage::LoadLanguageString(4302).arg(pictures() + QLatin1Char('/') + c.file));
        } else {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(said, c.refusal);
            EXPECT_EQ(files, QStringList());
        }
        // The pictures folder is emptied so the next case's listing starts empty.
        for (const QString &file : files)
            QFile::remove(pictures() + QLatin1Char('/') + file);
    }
}

TEST_F(SavingTest, TypeSwitchFollowsTheExtensionAndTheQualityField)
{
    frmSaveScreenShot form;
    SaveAsDialog dialog;
    dialog.setNameFilters({QStringLiteral("Images (*.JPG)"), QStringLiteral("Images (*.BMP)"),
                           QStringLiteral("Images (*.PNG)")});
    form.setDialog(&dialog);
    dialog.setDirectory(pictures());
    // The name has two dots, so the type switch must replace only the last suffix.
    dialog.selectFile(QStringLiteral("holiday.snap.jpg"));
    dialog.show();
    // The form's controls appear only once the dialog is shown, and they must be placed inside the
    // dialog's own window.
    ASSERT_TRUE(testsupport::waitFor([&] { return form.m_Controls->isVisible(); }));
    EXPECT_EQ(form.m_Controls->window(), &dialog);
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    struct Step
    {
        int type;
        const char *name;
        bool quality;
    };
    const Step steps[] = {
        {1, "holiday.snap.bmp", false}, {2, "holiday.snap.png", false}, {0, "holiday.snap.jpg", true}};
    for (const Step &s : steps) {
        types->setCurrentIndex(s.type);
        emit types->activated(s.type);
        EXPECT_EQ(dialog.fileNameBox()->text(), QString::fromLatin1(s.name));
        EXPECT_EQ(form.txtQuality->isEnabled(), s.quality);
        EXPECT_EQ(form.Label3[2]->isEnabled(), s.quality);
    }
    const struct
    {
        const char *typed;
        int type;
        const char *name;
    } names[] = {{"plain", 1, "plain.bmp"}, {"shot1.", 1, "shot1.bmp"}, {"x.txt", 2, "x.png"}};
    for (const auto &n : names) {
        dialog.fileNameBox()->setText(QString::fromUtf8(n.typed));
        types->setCurrentIndex(n.type);
        emit types->activated(n.type);
        EXPECT_EQ(dialog.fileNameBox()->text(), QString::fromUtf8(n.name)) << n.typed;
    }
    // The width and height fields allow up to five digits (99999), and quality allows three.
    EXPECT_EQ(form.txtNewWidth->maxLength(), 5);
    EXPECT_EQ(form.txtNewHeight->maxLength(), 5);
    EXPECT_EQ(form.txtQuality->maxLength(), 3);
    dialog.reject();
}

TEST_F(SavingTest, WallpaperBitmapGoesToThePortalAndTheOutcomeToTheStatusBar)
{
    const QString expectedFile = pictures() + QStringLiteral("/qhs_wallpaper_20071224_201503.bmp");
    struct Case
    {
        const char *name;
        int portal; // -1 none
        qint16 text;
        qint16 reason; // 0: none
    };
    // The portal's reply codes follow the desktop portal convention: 0 success, 1 cancelled, 2
    // ended otherwise; -1 starts no portal. Success appends the path to text 1410. Each failure
    // formats 4160 with its reason and the path.
    const Case cases[] = {{"portal sets it", 0, 1410, 0},
                          {"portal refuses", 2, 4160, 3800},
                          {"portal cancelled", 1, 4160, 3799},
                          {"no portal", -1, 4160, 3797}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PrivateBus bus;
        ASSERT_TRUE(bus.isConnected());
        if (c.portal >= 0) {
            ASSERT_TRUE(bus.startPortal(uint(c.portal)));
        }
        // This sends the wallpaper request over the test's private bus instead of the session bus.
        saving.setDesktopBus(bus.connection());
        QSignalSpy status(&saving, &ScreenshotSaving::statusText);
        saving.SetScreenShotAsWallpaper(greenFrame());
        // This case allows 20 seconds rather than the default wait.
        ASSERT_TRUE(testsupport::waitFor([&] { return status.size() > 0; }, 20000));
        const QString text = status.first().first().toString();
        // The reason, the user's text and never the bus's own error, comes before the long path.
        const QString said = qhs::mdLanguage::LoadLanguageString(c.text);
        EXPECT_EQ(text, c.reason ? said.arg(qhs::mdLanguage::LoadLanguageString(c.reason), expectedFile)
                                 : said + expectedFile);
        const QImage written(expectedFile);
        EXPECT_EQ(written.size(), QSize(720, 576));
        // The wallpaper bitmap is the plain frame, written at full size whatever the portal
        // answers.
        EXPECT_EQ(written.pixel(0, 0), qRgb(0, 160, 0)); // no caption
        // A connection made from an empty name is not connected, so later cases and tests do not
        // reach the destroyed bus.
        saving.setDesktopBus(QDBusConnection(QString()));
        QFile::remove(expectedFile);
    }
}

// A disk too full for the wallpaper leaves no cut picture, and the message gives the file and the
// reason in the user's words.
TEST_F(SavingTest, AFullDiskLeavesNoCutWallpaperAndSaysWhy)
{
    // With no bus connected, the request stops at writing the bitmap, which is the failure under
    // test.
    saving.setDesktopBus(QDBusConnection(QString()));
    ModalAnswerer answerer;
    QString said;
    answerer.then([&](QWidget *box) {
        said = qobject_cast<QMessageBox *>(box)->text();
        box->close();
    });
    {
        // Half of the 1,244,214-byte bitmap fits.
        testsupport::FileSizeLimit full(600000);
        saving.SetScreenShotAsWallpaper(greenFrame());
        // The message box comes on the window's thread after the write fails. The test then also
        // waits for the writer to finish before the cap is lifted.
        ASSERT_TRUE(testsupport::waitFor([&] { return !said.isEmpty(); }));
        ASSERT_TRUE(written());
    }
    EXPECT_EQ(said, qhs::mdLanguage::LoadLanguageString(4483).arg(
                        qhs::StoredFileMessage(qhs::StoredFileError::system(
                            pictures() + QStringLiteral("/qhs_wallpaper_20071224_201503.bmp"), EFBIG))));
    EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << qPrintable(said);
    // No cut wallpaper file remains, counting hidden files.
    EXPECT_EQ(QDir(pictures()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(answerer.unexpected, 0);
}

// A screenshot that can't be saved is named in the message with the reason in the user's words.
TEST_F(SavingTest, AFailedSaveSaysWhyInTheUsersWords)
{
    ModalAnswerer answerer;
    QString said;
    answerer.then([&](QWidget *box) {
        said = qobject_cast<QMessageBox *>(box)->text();
        box->close();
    });
    const QString target = pictures() + QStringLiteral("/shot.bmp");
    {
        testsupport::FileSizeLimit full(600000);
        // SaveAs queues the write and returns at once. The 600000-byte cap cannot hold the 720 by
        // 576 bitmap, so the failure comes later as a message box.
        saving.SaveAs(greenFrame(), target, 720, 576, 100, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return !said.isEmpty(); }));
        ASSERT_TRUE(written());
    }
    // The save failure uses text 4482 around the same stored-file message that the wallpaper test
    // builds with 4483.
    EXPECT_EQ(said, qhs::mdLanguage::LoadLanguageString(4482).arg(
                        qhs::StoredFileMessage(qhs::StoredFileError::system(target, EFBIG))));
    EXPECT_EQ(answerer.unexpected, 0);
}

// A wallpaper never replaces an earlier picture: one of another day at the same second, or one
// already under the name, keeps its file.
TEST_F(SavingTest, AWallpaperNeverReplacesAnEarlierPicture)
{
    saving.setDesktopBus(QDBusConnection(QString()));
    QSignalSpy status(&saving, &ScreenshotSaving::statusText);
    const QTime second(20, 15, 3);
    for (const QDate day : {QDate(2007, 12, 24), QDate(2007, 12, 25), QDate(2007, 12, 25)}) {
        // The day is captured by value, because the clock is read when each request is handled.
        saving.now = [=] { return QDateTime(day, second); };
        saving.SetScreenShotAsWallpaper(greenFrame());
    }
    // The first 25 December wallpaper takes the plain name and the second gets _2, while the 24
    // December one is plain.
    ASSERT_TRUE(testsupport::waitFor([&] { return status.size() == 3; }));
    // A file of the user's is placed on the next counter, so the following request must skip it
    // and take _4.
    testsupport::writeRaw(pictures() + QStringLiteral("/qhs_wallpaper_20071225_201503_3.bmp"), "mine");
    saving.SetScreenShotAsWallpaper(greenFrame());
    ASSERT_TRUE(testsupport::waitFor([&] { return status.size() == 4; }));
    const QStringList expected{QStringLiteral("qhs_wallpaper_20071224_201503.bmp"),
                               QStringLiteral("qhs_wallpaper_20071225_201503.bmp"),
                               QStringLiteral("qhs_wallpaper_20071225_201503_2.bmp"),
                               QStringLiteral("qhs_wallpaper_20071225_201503_3.bmp"),
                               QStringLiteral("qhs_wallpaper_20071225_201503_4.bmp")};
    EXPECT_EQ(QDir(pictures()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    // The user's file still holds its own bytes, so nothing was written over it.
    EXPECT_EQ(testsupport::readAll(pictures() + QLatin1Char('/') + expected[3]), QByteArray("mine"));
    for (const QString &name : {expected[0], expected[1], expected[2], expected[4]})
        EXPECT_EQ(QImage(pictures() + QLatin1Char('/') + name).size(), QSize(720, 576)) << name.toStdString();
    EXPECT_TRUE(status.last().first().toString().endsWith(expected[4]));
}

// Saving keeps its in-between picture in memory: it needs no room in the cache folder.
TEST_F(SavingTest, SavingWritesNothingIntoTheCacheFolder)
{
    const QString cache = qhs::mdFolder::GetInternetCacheFolder();
    ASSERT_TRUE(QDir(cache).removeRecursively());
    // The cache folder's path is replaced by an ordinary file, so anything written into the cache
    // folder would fail. The automatic save must still succeed.
    testsupport::writeRaw(cache, "not a folder");
    ModalAnswerer answerer;
    bool automatic = true;
    saving.SaveScreenShot(automatic, greenFrame(), nullptr);
    ASSERT_TRUE(written());
    EXPECT_EQ(answerer.unexpected, 0);
    EXPECT_EQ(QImage(pictures() + QStringLiteral("/screenshot_24_12_2007_20_15_03.jpg")).size(),
              QSize(720, 576));
}

// The picture is encoded and written away from the window's thread: the call returns before it is
// reported. Pictures asked for meanwhile follow in turn, and one asked for before the saving ends
// is still written whole.
TEST_F(SavingTest, PicturesAreWrittenAwayFromTheWindowInTurn)
{
    QSignalSpy status(&saving, &ScreenshotSaving::statusText);
    const QString big = pictures() + QStringLiteral("/big.png");
    const QString small = pictures() + QStringLiteral("/small.jpg");
    // Both calls return before anything is written: the saver reports itself busy and no status
    // has been sent yet.
    saving.SaveAs(greenFrame(), big, 1920, 1080, 100, nullptr);
    saving.SaveAs(greenFrame(), small, 360, 288, 90, nullptr);
    EXPECT_TRUE(saving.Writing());
    EXPECT_TRUE(status.isEmpty());
    ASSERT_TRUE(written());
    const QString saved = qhs::mdLanguage::LoadLanguageString(4302);
    ASSERT_EQ(status.size(), 2);
    // Reports come in the order the pictures were asked for, the large PNG first.
    EXPECT_EQ(status.at(0).first().toString(), saved.arg(big));
    EXPECT_EQ(status.at(1).first().toString(), saved.arg(small));
    EXPECT_EQ(QImage(big).size(), QSize(1920, 1080));

    const QString last = pictures() + QStringLiteral("/last.png");
    auto ending = std::make_unique<ScreenshotSaving>();
    // The saver is destroyed right after queuing. The full 1920 by 1080 file must still appear, so
    // destruction waits for the pending write.
    ending->SaveAs(greenFrame(), last, 1920, 1080, 100, nullptr);
    ending.reset();
    EXPECT_EQ(QImage(last).size(), QSize(1920, 1080));
}

TEST_F(SavingTest, MissingFolderOrDeclinedOverwriteKeepsTheDialogOpenAndCancelled)
{
    // This existing 8 by 8 JPEG is the file whose overwrite is declined.
    QImage(8, 8, QImage::Format_RGB32).save(pictures() + QStringLiteral("/taken.jpg"), "JPEG");
    struct Case
    {
        const char *name;
        QString fileName;
    };
    const Case cases[] = {{"missing folder", home() + QStringLiteral("/missing/shot")},
                          {"overwrite declined", QStringLiteral("taken")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmSaveScreenShot form;
        SaveAsDialog dialog;
        dialog.setNameFilters({QStringLiteral("Images (*.JPG)"), QStringLiteral("Images (*.BMP)"),
                               QStringLiteral("Images (*.PNG)")});
        form.setDialog(&dialog);
        dialog.setDirectory(pictures());
        ModalAnswerer answerer;
        bool stayedOpen = false;
        answerer.then([&](QWidget *widget) {
            answer(widget, {c.fileName, 0, "1", "2", "3"});
            stayedOpen = widget->isVisible();
            static_cast<QDialog *>(widget)->reject();
        });
        // The warning or the overwrite question: answered with its escape button (No).
        answerer.then([](QWidget *box) { box->close(); });
        dialog.exec();
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(form.Cancelled());
        // Exactly two modal windows appear: the dialog and one warning or question.
        EXPECT_EQ(answerer.seen.size(), 2);
    }
    // The declined overwrite leaves the old picture at its 8 by 8 size.
    EXPECT_EQ(QImage(pictures() + QStringLiteral("/taken.jpg")).size(), QSize(8, 8));
}

// Before the first screenshot there is nothing to keep: saving and "as wallpaper" say so, and
// write nothing (no white picture, no error dialog).
TEST_F(SavingTest, BeforeAnyScreenshotSavingAndWallpaperSaySoAndWriteNothing)
{
    ModalAnswerer answerer;
    QStringList messages;
    // Three boxes are expected: one for each automatic mode and one for the wallpaper request.
    for (int i = 0; i < 3; ++i)
        answerer.then([&](QWidget *box) {
            messages << qobject_cast<QMessageBox *>(box)->text();
            qobject_cast<QMessageBox *>(box)->accept();
        });
    for (bool automatic : {false, true})
        saving.SaveScreenShot(automatic, QImage(), nullptr);
    saving.SetScreenShotAsWallpaper(QImage());
    const QString none = qhs::mdLanguage::LoadLanguageString(3106);
    // All three give the same text 3106, and no file is written.
    EXPECT_EQ(messages, (QStringList{none, none, none}));
    EXPECT_EQ(answerer.unexpected, 0);
    EXPECT_TRUE(QDir(pictures()).entryList(QDir::Files).isEmpty());
}

// A pictures or screenshot folder that does not exist is made; one that can't be made gets a
// plain message naming it, never the error dialog.
TEST_F(SavingTest, AMissingFolderIsMadeOrRefusedWithAPlainMessage)
{
    saving.setDesktopBus(QDBusConnection(QString()));
    // The pictures folder is removed, so the wallpaper request must create it again.
    QDir(pictures()).removeRecursively();
    saving.SetScreenShotAsWallpaper(greenFrame());
    ASSERT_TRUE(written());
    EXPECT_TRUE(QFile::exists(pictures() + QStringLiteral("/qhs_wallpaper_20071224_201503.bmp")));

    // Two levels that do not exist, shots and new, are created for the automatic save.
    qhs::UserSettings.CorvathInitialDir = home() + QStringLiteral("/shots/new");
    bool automatic = true;
    saving.SaveScreenShot(automatic, greenFrame(), nullptr);
    ASSERT_TRUE(written());
    EXPECT_TRUE(QFile::exists(home() + QStringLiteral("/shots/new/screenshot_24_12_2007_20_15_03.jpg")));

    ModalAnswerer answerer;
    QStringList messages;
    for (int i = 0; i < 2; ++i)
        answerer.then([&](QWidget *box) {
            messages << qobject_cast<QMessageBox *>(box)->text();
            qobject_cast<QMessageBox *>(box)->accept();
        });
    // Folders cannot be made under /proc, so these paths cannot be created.
    qhs::UserSettings.CorvathInitialDir = QStringLiteral("/proc/no/shots");
    saving.SaveScreenShot(automatic, greenFrame(), nullptr);
    const QByteArray oldHome = qgetenv("HOME");
    // HOME is pointed under /proc so the pictures folder resolves to a path that cannot be made.
    // The folder is read during the call, so HOME is restored right after it.
    qputenv("HOME", "/proc/no/home");
    const QString unmade = qhs::mdFolder::GetMyPicturesFolder();
    saving.SetScreenShotAsWallpaper(greenFrame());
    qputenv("HOME", oldHome);
    const QString text = qhs::mdLanguage::LoadLanguageString(3100);
    // The plain message is text 3100 with the folder appended, not formatted into it.
    EXPECT_EQ(messages, (QStringList{text + QStringLiteral("/proc/no/shots"), text + unmade}));
    EXPECT_FALSE(answerer.seen.contains(QStringLiteral("frmError")));
}

// A picture that can't be written is told in the user's language as it is when the message comes:
// the text is made on the window's thread from the failure, never on the writer's thread, where
// looking the language up would race a change of it.
TEST_F(SavingTest, APicturesFailureIsPutIntoWordsOnTheWindowsThread)
{
    saving.setDesktopBus(QDBusConnection(QString()));
    testsupport::LanguageReads reads;
    qhs::LanguageId = QStringLiteral("Resource.English");
    qhs::mdLanguage::LoadLanguageString(4482);
    // The reads made so far are taken here, so the check below covers only later look-ups.
    reads.opened();
    // Changed as a language choice does it, without a look-up.
    qhs::LanguageId = QStringLiteral("Resource.German");
    ModalAnswerer answerer;
    QStringList said;
    for (int i = 0; i < 2; ++i)
        answerer.then([&](QWidget *box) {
            said << qobject_cast<QMessageBox *>(box)->text();
            box->close();
        });
    const QString after = pictures() + QStringLiteral("/after.jpg");
    {
        // The wallpaper's bitmap does not fit; the small picture after it does.
        testsupport::FileSizeLimit full(600000);
        // Three jobs are queued in turn. The first fails for its missing folder, the wallpaper
        // bitmap fails against the 600000-byte cap, and the 8 by 8 JPEG fits.
        saving.SaveAs(greenFrame(), pictures() + QStringLiteral("/missing/shot.jpg"), 720, 576, 100, nullptr);
        saving.SetScreenShotAsWallpaper(greenFrame());
        saving.SaveAs(greenFrame(), after, 8, 8, 50, nullptr);
        // The pictures are written in turn: once the last is there, the failures are done, and their
        // reports wait for this thread.
        QElapsedTimer clock;
        clock.start();
        // The thread sleeps instead of running the event loop, so the queued failure reports stay
        // unhandled. Any look-up during this wait could only come from the writer's thread.
        while (!QFileInfo::exists(after) && clock.elapsed() < testsupport::WaitMs)
            QThread::msleep(10);
    }
    EXPECT_EQ(reads.opened().join(QLatin1Char(' ')).toStdString(), "")
        << "a text was looked up on the writer's thread";
    ASSERT_TRUE(written());
    ASSERT_EQ(said.size(), 2);
    // In either order: a message's own loop shows the next one.
    const auto saidOf = [&](qint16 text) {
        // A message is recognised by its text's fixed part before %1, which tells the two failures
        // apart whichever was shown first.
        const QString start = qhs::mdLanguage::LoadLanguageString(text).section(QStringLiteral("%1"), 0, 0);
        return said[0].startsWith(start) ? said[0] : said[1];
    };
    // Each failure's message must carry its own reason text: 4206 for the missing folder and 4212
    // for the wallpaper.
    EXPECT_TRUE(saidOf(4482).contains(qhs::mdLanguage::LoadLanguageString(4206))) << qPrintable(saidOf(4482));
    EXPECT_TRUE(saidOf(4483).contains(qhs::mdLanguage::LoadLanguageString(4212))) << qPrintable(saidOf(4483));
    EXPECT_EQ(answerer.unexpected, 0);
}
