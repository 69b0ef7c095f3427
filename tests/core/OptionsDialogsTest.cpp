// The options hub and its settings dialogs: each shows the program-wide settings, Save writes the
// changes to them, Close writes nothing.
#include "CoreFixture.h"
#include "DialogScript.h"

#include "core/dialogs/frmOptions.h"
#include "core/dialogs/frmOptionsCorvath.h"
#include "core/dialogs/frmOptionsMarrowby.h"
#include "core/dialogs/frmOptionsTelnetSession.h"
#include "core/dialogs/frmOptionsVistrel.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/frmProfiles.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "platform/ui/TabStrip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>

using qhs::UserSettings;

namespace {

// Looks up a descendant of type T by object name; findChild searches the whole tree below parent.
// A missing widget is reported as a non-fatal failure that names it, and nullptr is returned, so
// the test goes on to report the rest.
template <class T>
T *child(QWidget *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// A left click as the user makes it: disabled widgets ignore it.
void clickLabel(QWidget *label)
{
    // The point (2, 2) lies inside any label that is laid out. The same point is mapped to global
    // coordinates, so the local and screen positions of the event agree.
    const QPointF at(2, 2);
    // The press carries the left button as both the changing button and the held one. The release
    // below lists no held buttons, because none is down once it is let go.
    QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers each event at once, with no event loop in between. Whatever the click
    // toggles can therefore be checked as soon as this function returns.
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
}

// Types a path into a file dialog's name box and presses its accept button, as a user does.
void typeIntoFileDialog(QFileDialog *dialog, const QString &path)
{
    // "fileNameEdit" is the object name Qt gives the name box of its widget-based file dialog. If
    // it is absent, ASSERT_NE returns from this void helper before any text is set.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(path);
    // The accept slot is called by name through the meta-object, so the dialog runs its own accept
    // handling. It takes the typed text as the selection, just as pressing its accept button does.
    QMetaObject::invokeMethod(dialog, "accept");
}

// Points both stored start folders at new folders under the test home and creates them. The folder
// tests and the file choosers then start from directories that exist.
class Options : public coretest::CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        UserSettings.MarrowbyInitialDir = home() + QStringLiteral("/docs");
        UserSettings.CorvathInitialDir = home() + QStringLiteral("/pics");
        QDir().mkpath(UserSettings.MarrowbyInitialDir);
        QDir().mkpath(UserSettings.CorvathInitialDir);
    }
    // Answers modal dialogs in the order they appear, one then() handler per dialog. The tests
    // read back seen, the object names of the dialogs it handled, and expect unexpected to stay 0.
    dialogtest::DialogScript answerer;
};

// Gets no start folders and no shared answerer. Each error case makes its own ModalAnswerer, so
// the reports are counted one click at a time.
class HubErrors : public coretest::CoreTest
{
};

// --- Telnet session -----------------------------------------------------------------------

struct TelnetView
{
    // Collects the widgets by their naming pattern: four options OptionTelnet_0..3 with
    // LabelOption_0..3, and three boxes CheckTelnet_0..2 with LabelCheck_0..2. A misnamed widget
    // is reported by child and then left as nullptr.
    explicit TelnetView(QWidget *d) : dialog(d)
    {
        for (int i = 0; i < 4; ++i) {
            option[i] = child<QRadioButton>(d, QStringLiteral("OptionTelnet_%1").arg(i));
            optionLabel[i] = child<QLabel>(d, QStringLiteral("LabelOption_%1").arg(i));
        }
        for (int i = 0; i < 3; ++i) {
            check[i] = child<QCheckBox>(d, QStringLiteral("CheckTelnet_%1").arg(i));
            checkLabel[i] = child<QLabel>(d, QStringLiteral("LabelCheck_%1").arg(i));
        }
        path = child<QLineEdit>(d, QStringLiteral("txtAppPath"));
        pathButton = child<QPushButton>(d, QStringLiteral("cmdPath"));
    }
    // "c" checked and enabled, "e" enabled, "-" disabled, for check boxes 0..2, then path box.
    QString state() const
    {
        QString s;
        // A checked box gives 'c' whether or not it is enabled. Option 2 with autologin on
        // therefore reads "--c-": boxes 0 and 1 disabled, box 2 checked, path box off.
        for (int i = 0; i < 3; ++i) {
            s += check[i]->isChecked() ? QLatin1Char('c')
                                       : (check[i]->isEnabled() ? QLatin1Char('e') : QLatin1Char('-'));
            // Each label must be enabled exactly when its box is, because clicking the label is
            // another way to toggle the box.
            EXPECT_EQ(check[i]->isEnabled(), checkLabel[i]->isEnabled());
        }
        // The fourth letter covers the path box. Its browse button must share that enabled state,
        // which the next line checks.
        s += path->isEnabled() ? QLatin1Char('p') : QLatin1Char('-');
        EXPECT_EQ(path->isEnabled(), pathButton->isEnabled());
        return s;
    }
    QWidget *dialog;
    QRadioButton *option[4];
    QLabel *optionLabel[4];
    QCheckBox *check[3];
    QLabel *checkLabel[3];
    QLineEdit *path;
    QPushButton *pathButton;
};

// Options 0 and 1 give "----" whatever the autologin value. Option 2 shows its box checked for any
// non-zero autologin (5 as well as 1) and enabled but unchecked for 0. Option 3 enables only the
// path.
TEST_F(Options, TelnetLoadShowsTheStoredChoice)
{
    const struct
    {
        qint32 choice;
        qint16 autoLogin;
        const char *state;
    } cases[] = {{0, 1, "----"}, {1, 1, "----"}, {1, 0, "----"},
                 {2, 5, "--c-"}, {2, 0, "--e-"}, {3, 1, "---p"}};
    for (const auto &c : cases) {
        UserSettings.ExternalTelnet = c.choice;
        UserSettings.TelnetAutoLogin = c.autoLogin;
        UserSettings.TelnetExternalPath = QStringLiteral("/usr/bin/x");
        qhs::frmOptionsTelnetSession dialog;
        TelnetView view(&dialog);
        // The stored option is used directly as an index into the four buttons, so every case
        // keeps it within 0..3.
        EXPECT_TRUE(view.option[c.choice]->isChecked());
        EXPECT_EQ(view.state(), QLatin1String(c.state)) << c.choice;
        // The stored path is set in every case, but the box shows it only for option 3. For the
        // other options it stays empty.
        EXPECT_EQ(view.path->text(), c.choice == 3 ? QStringLiteral("/usr/bin/x") : QString());
        // An outside client opens at the login prompt: its box says so instead of offering a login.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(view.checkLabel[i]->text(), qhs::mdLanguage::LoadLanguageString(3864));
    }
}

// Starts from option 2 with autologin on, which reads "--c-". Each step then changes one option or
// box and checks the new state string.
TEST_F(Options, TelnetChoosingAnOptionClearsEveryCheckBox)
{
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 1;
    qhs::frmOptionsTelnetSession dialog;
    TelnetView view(&dialog);
    EXPECT_EQ(view.state(), QStringLiteral("--c-"));
    // Choosing option 0 unchecks box 2 and disables it along with its label, so the string drops
    // to "----".
    view.option[0]->click();
    EXPECT_EQ(view.state(), QStringLiteral("----"));
    clickLabel(view.checkLabel[0]); // an outside client's box stays off
    EXPECT_EQ(view.state(), QStringLiteral("----"));
    // Going back to option 2 enables its box but leaves it unchecked ("--e-"). The earlier choice
    // of option 0 has cleared it.
    view.option[2]->click();
    EXPECT_EQ(view.state(), QStringLiteral("--e-"));
    clickLabel(view.checkLabel[2]); // toggles the chosen option's box
    EXPECT_EQ(view.state(), QStringLiteral("--c-"));
    clickLabel(view.checkLabel[1]); // disabled: no effect
    EXPECT_EQ(view.state(), QStringLiteral("--c-"));
    clickLabel(view.optionLabel[2]); // the label of the chosen option clears its box
    EXPECT_EQ(view.state(), QStringLiteral("--e-"));
    // Clicking the label of an option selects that option, as a click on its radio button would.
    // Option 3 enables only the path ("---p").
    clickLabel(view.optionLabel[3]);
    EXPECT_TRUE(view.option[3]->isChecked());
    EXPECT_EQ(view.state(), QStringLiteral("---p"));
}

// Each block makes a fresh dialog from UserSettings as it stands. That dialog is destroyed at the
// end of its scope, before the stored values are checked.
TEST_F(Options, TelnetSaveAndClose)
{
    UserSettings.ExternalTelnet = 1;
    UserSettings.TelnetAutoLogin = 1;
    UserSettings.TelnetExternalPath = QStringLiteral("/old");
    {
        // Close discards.
        qhs::frmOptionsTelnetSession dialog;
        TelnetView view(&dialog);
        view.option[3]->click();
        view.path->setText(QStringLiteral("/opt/term"));
        // Close rejects the dialog. Option 3 and the typed path are dropped, so the stored option
        // 1 and "/old" remain.
        child<QPushButton>(&dialog, QStringLiteral("cmdClose"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(UserSettings.ExternalTelnet, 1);
    EXPECT_EQ(UserSettings.TelnetExternalPath, QStringLiteral("/old"));
    {
        // Choice 3 stores the path as typed and keeps the autologin.
        qhs::frmOptionsTelnetSession dialog;
        TelnetView view(&dialog);
        view.option[3]->click();
        // A path with a space is stored exactly as typed, with no quoting added.
        view.path->setText(QStringLiteral("/opt/my term"));
        child<QPushButton>(&dialog, QStringLiteral("cmdSave"))->click();
    }
    EXPECT_EQ(UserSettings.ExternalTelnet, 3);
    EXPECT_EQ(UserSettings.TelnetExternalPath, QStringLiteral("/opt/my term"));
    EXPECT_EQ(UserSettings.TelnetAutoLogin, 1);
    {
        // Choice 2 without its box empties the path and turns autologin off.
        qhs::frmOptionsTelnetSession dialog;
        TelnetView view(&dialog);
        view.option[2]->click();
        child<QPushButton>(&dialog, QStringLiteral("cmdSave"))->click();
    }
    EXPECT_EQ(UserSettings.ExternalTelnet, 2);
    EXPECT_EQ(UserSettings.TelnetExternalPath, QString());
    EXPECT_EQ(UserSettings.TelnetAutoLogin, 0);
    // Autologin is set back to 1 so the next block shows that saving option 0 clears it, not that
    // a 0 from the block above stayed.
    UserSettings.TelnetAutoLogin = 1;
    {
        // An outside client is saved without a login of its own.
        qhs::frmOptionsTelnetSession dialog;
        TelnetView view(&dialog);
        view.option[0]->click();
        child<QPushButton>(&dialog, QStringLiteral("cmdSave"))->click();
    }
    EXPECT_EQ(UserSettings.ExternalTelnet, 0);
    EXPECT_EQ(UserSettings.TelnetAutoLogin, 0);
}

// The path button opens a file chooser twice. The first handler cancels, and the box keeps
// "/keep"; the second types the path of a real file.
TEST_F(Options, TelnetPathDialogCancelKeepsTheText)
{
    UserSettings.ExternalTelnet = 3;
    UserSettings.TelnetExternalPath = QStringLiteral("/keep");
    qhs::frmOptionsTelnetSession dialog;
    TelnetView view(&dialog);
    answerer.then([](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
    view.pathButton->click();
    EXPECT_EQ(view.path->text(), QStringLiteral("/keep"));
    // The file is created and made owner-executable before the second click, so the chooser has a
    // real program file to accept.
    const QString program = home() + QStringLiteral("/client");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    file.close();
    answerer.then([program](QWidget *d) {
        auto *chooser = static_cast<QFileDialog *>(d);
        typeIntoFileDialog(chooser, program);
    });
    view.pathButton->click();
    EXPECT_EQ(view.path->text(), program);
    // Both clicks opened only the choosers that had handlers queued for them.
    EXPECT_EQ(answerer.unexpected, 0);
}

// The stored option 7 is outside the four buttons. DialogScript is told to ignore frmError, so the
// error form goes to ModalAnswerer, and continueErrors lets loading go on after the report.
TEST_F(Options, TelnetStoredChoiceOutOfRangeIsReported)
{
    answerer.ignore(QStringLiteral("frmError"));
    coretest::ModalAnswerer errors;
    errors.continueErrors();
    UserSettings.ExternalTelnet = 7;
    qhs::frmOptionsTelnetSession dialog;
    // Only the constructor runs here, so the single report comes from loading the form, and it
    // names both the form and Form_Load.
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports.first().contains(QStringLiteral("frmOptionsTelnetSession")));
    EXPECT_TRUE(errors.reports.first().contains(QStringLiteral("Form_Load")));
}

// --- TV options ------------------------------------------------------------------------------

TEST_F(Options, VistrelLoadShowsTheStoredValues)
{
    // Auto-refresh is off and the stored interval is 3; index 3 of the interval list reads "10
    // min". A -1 for EPG entries and for the visualisation means no limit and no selection.
    UserSettings.AutoRefresh = 0;
    UserSettings.AutoRefreshTime = 3;
    UserSettings.EPGEntries = -1;
    UserSettings.RadioVisual = -1;
    // Only a stored 1 shows as checked, so this 2 shows Check2 unchecked, and the save below
    // writes 0 for it.
    UserSettings.StartVLCStreamingAfterProfileChange = 2; // only exactly 1 is on
    UserSettings.StartVLCStreamingAfterSwitching = 1;
    qhs::frmOptionsVistrel dialog;
    auto *refresh = child<QComboBox>(&dialog, QStringLiteral("cboAutoRefreshTime"));
    EXPECT_FALSE(child<QCheckBox>(&dialog, QStringLiteral("CheckAutoRefresh"))->isChecked());
    EXPECT_EQ(refresh->currentText(), QStringLiteral("10 min"));
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&dialog, QStringLiteral("Check1"))->isChecked());
    EXPECT_FALSE(child<QLineEdit>(&dialog, QStringLiteral("Text1"))->isEnabled());
    EXPECT_EQ(child<QComboBox>(&dialog, QStringLiteral("Combo1"))->currentIndex(), -1);
    EXPECT_FALSE(child<QCheckBox>(&dialog, QStringLiteral("Check2"))->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, QStringLiteral("Check3"))->isChecked());
    // Saving unchanged keeps the interval of a disabled refresh and the missing visualisation.
    child<QPushButton>(&dialog, QStringLiteral("cmdSave"))->click();
    // The interval 3 is stored again even though auto-refresh stays off. The -1 values come back
    // unchanged, since nothing was selected or typed.
    EXPECT_EQ(UserSettings.AutoRefreshTime, 3);
    EXPECT_EQ(UserSettings.RadioVisual, -1);
    EXPECT_EQ(UserSettings.EPGEntries, -1);
    EXPECT_EQ(UserSettings.StartVLCStreamingAfterProfileChange, 0);
}

// Stored limit 5 is shown, then 9 is typed. Unchecking the limit empties and disables the box;
// checking it again brings back the stored 5, not the typed 9.
TEST_F(Options, VistrelCheckingTheLimitRestoresTheStoredNumber)
{
    UserSettings.EPGEntries = 5;
    qhs::frmOptionsVistrel dialog;
    auto *limit = child<QCheckBox>(&dialog, QStringLiteral("Check1"));
    auto *text = child<QLineEdit>(&dialog, QStringLiteral("Text1"));
    EXPECT_EQ(text->text(), QStringLiteral("5"));
    text->setText(QStringLiteral("9"));
    limit->click();
    EXPECT_EQ(text->text(), QString());
    EXPECT_FALSE(text->isEnabled());
    limit->click();
    EXPECT_EQ(text->text(), QStringLiteral("5"));
    EXPECT_TRUE(text->isEnabled());
    // The interval list is enabled exactly when auto-refresh is checked, whichever way the click
    // turned it.
    auto *autoRefresh = child<QCheckBox>(&dialog, QStringLiteral("CheckAutoRefresh"));
    autoRefresh->click();
    EXPECT_EQ(child<QComboBox>(&dialog, QStringLiteral("cboAutoRefreshTime"))->isEnabled(),
              autoRefresh->isChecked());
}

// Converts box text to a qint16 entry count. Halves round to the nearest even number, so 2.5 gives
// 2 and 3.5 gives 4. Surrounding blanks are ignored, and both qint16 limits pass. Empty text,
// letters, or 99999, which is above 32767, give -1.
TEST_F(Options, VistrelEpgEntriesFromText)
{
    // The current locale's decimal point is used, so the fractional cases parse as the dialog
    // parses them under any locale the tests run in.
    const QString point = QLocale().decimalPoint();
    const struct
    {
        QString text;
        qint16 expected;
    } cases[] = {{QStringLiteral("9"), 9},
                 {QStringLiteral("0"), 0},
                 {QStringLiteral("-1"), -1},
                 {"2" + point + "5", 2},
                 {"3" + point + "5", 4},
                 {QString(), -1},
                 {QStringLiteral("abc"), -1},
                 {QStringLiteral("99999"), -1},
                 {QStringLiteral(" 7 "), 7},
                 {QStringLiteral("32767"), 32767},
                 {QStringLiteral("-32768"), -32768}};
    for (const auto &c : cases)
        EXPECT_EQ(qhs::frmOptionsVistrel::EPGEntriesFromText(c.text), c.expected) << c.text.toStdString();
}

TEST_F(Options, VistrelSaveAndClose)
{
    // The same set of changes is made in both dialogs below. Only the button that ends the dialog
    // differs, Close in the first and Save in the second.
    const auto edit = [](QWidget *dialog) {
        child<QCheckBox>(dialog, QStringLiteral("CheckAutoRefresh"))->setChecked(false);
        child<QComboBox>(dialog, QStringLiteral("cboAutoRefreshTime"))->setCurrentIndex(4);
        child<QLineEdit>(dialog, QStringLiteral("Text1"))->setText(QStringLiteral("12"));
        child<QComboBox>(dialog, QStringLiteral("Combo1"))->setCurrentIndex(4);
        child<QCheckBox>(dialog, QStringLiteral("Check2"))->setChecked(true);
        child<QCheckBox>(dialog, QStringLiteral("Check3"))->setChecked(false);
        child<QCheckBox>(dialog, QStringLiteral("Check4"))->setChecked(false);
    };
    // This copy of every setting is compared after Close to show that none of the edits were
    // stored.
    const qhs::cUserSettings before = UserSettings;
    {
        qhs::frmOptionsVistrel dialog;
        edit(&dialog);
        child<QPushButton>(&dialog, QStringLiteral("cmdClose"))->click();
    }
    EXPECT_EQ(UserSettings.AutoRefresh, before.AutoRefresh);
    EXPECT_EQ(UserSettings.EPGEntries, before.EPGEntries);
    EXPECT_EQ(UserSettings.RadioVisual, before.RadioVisual);
    {
        qhs::frmOptionsVistrel dialog;
        edit(&dialog);
        child<QPushButton>(&dialog, QStringLiteral("cmdSave"))->click();
    }
    EXPECT_EQ(UserSettings.AutoRefresh, 0);
    // Interval index 4 is stored even though auto-refresh was switched off. This matches the load
    // test, where a disabled refresh keeps its interval.
    EXPECT_EQ(UserSettings.AutoRefreshTime, 4);
    EXPECT_EQ(UserSettings.EPGEntries, 12);
    // The visualisation stores the selected list index, 4 here. Check2 stores 1, and Check3 and
    // Check4 store 0 for their streaming switches.
    EXPECT_EQ(UserSettings.RadioVisual, 4);
    EXPECT_EQ(UserSettings.StartVLCStreamingAfterProfileChange, 1);
    EXPECT_EQ(UserSettings.StartVLCStreamingAfterSwitching, 0);
    EXPECT_EQ(UserSettings.StartVLCStreamingAfterStarting, 0);
    // Letters in the box store -1, and the next opening shows the limit unchecked.
    {
        qhs::frmOptionsVistrel dialog;
        // Letters in the limit box go through EPGEntriesFromText and are stored as -1. The check
        // below shows that the next dialog treats -1 as no limit.
        child<QLineEdit>(&dialog, QStringLiteral("Text1"))->setText(QStringLiteral("many"));
        child<QPushButton>(&dialog, QStringLiteral("cmdSave"))->click();
    }
    EXPECT_EQ(UserSettings.EPGEntries, -1);
    qhs::frmOptionsVistrel again;
    EXPECT_FALSE(child<QCheckBox>(&again, QStringLiteral("Check1"))->isChecked());
}

// --- Label spacing ------------------------------------------------------------------------------

// Every label of the telnet and screenshot options keeps clear of the page's frame and of the other
// labels by a clear gap, as the dialog opens (its size follows its content, not the screen).
TEST_F(Options, LabelsKeepClearOfTheirFrameAndEachOther)
{
    // Both gaps are fixed at 8 so the result does not depend on the style's own margins and
    // spacing.
    constexpr int FrameGap = 8; // label to the page's border
    constexpr int LabelGap = 8; // label to label, whatever the style's own spacing
    auto check = [&](QDialog &dialog) {
        SCOPED_TRACE(dialog.objectName().toStdString());
        // The dialog is shown and pending events are processed so layouts are applied. Geometry
        // and isVisible reflect what a user sees only after that.
        dialog.show();
        QApplication::processEvents();
        auto *page = child<QWidget>(&dialog, QStringLiteral("TabStripBackGroundMain1"));
        // The page's contents rectangle is shrunk by FrameGap on every side. Each label must fit
        // entirely inside it.
        const QRect inner = page->contentsRect().adjusted(FrameGap, FrameGap, -FrameGap, -FrameGap);
        QList<QRect> placed;
        QStringList names;
        for (QLabel *label : page->findChildren<QLabel *>()) {
            // Hidden labels and labels with no text take no visible space, so they are left out of
            // both checks.
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // Label rectangles are mapped into page coordinates so labels inside nested frames can
            // be compared with one another.
            const QRect at(label->mapTo(page, QPoint(0, 0)), label->size());
            EXPECT_TRUE(inner.contains(at)) << label->objectName().toStdString();
            // Each new label, grown by LabelGap on every side, must not touch any label placed
            // before it. Every pair is checked once: n labels give n(n-1)/2 checks.
            for (int i = 0; i < placed.size(); ++i)
                EXPECT_FALSE(at.adjusted(-LabelGap, -LabelGap, LabelGap, LabelGap).intersects(placed.at(i)))
                    << label->objectName().toStdString() << " / " << names.at(i).toStdString();
            placed.append(at);
            names.append(label->objectName());
        }
        // At least four labels must be checked, so a page whose labels were all skipped cannot
        // pass.
        EXPECT_GE(placed.size(), 4);
    };
    {
        qhs::frmOptionsTelnetSession dialog;
        check(dialog);
    }
    {
        qhs::frmOptionsCorvath dialog;
        check(dialog);
    }
}

// --- Folder and screenshot options --------------------------------------------------------------

TEST_F(Options, FolderSaveCloseAndEmptyBox)
{
    {
        // The stored folder is shown and its switch is checked. A folder typed and then closed
        // leaves the stored one, home/docs, as it was.
        qhs::frmOptionsMarrowby dialog;
        EXPECT_TRUE(child<QCheckBox>(&dialog, QStringLiteral("Check1"))->isChecked());
        EXPECT_EQ(child<QLineEdit>(&dialog, QStringLiteral("Text1"))->text(),
                  UserSettings.MarrowbyInitialDir);
        child<QLineEdit>(&dialog, QStringLiteral("Text1"))->setText(QStringLiteral("/closed"));
        child<QPushButton>(&dialog, QStringLiteral("cmdClose"))->click();
    }
    EXPECT_EQ(UserSettings.MarrowbyInitialDir, home() + QStringLiteral("/docs"));
    {
        // A folder that can't be made, or a relative one, is refused with a plain message naming
        // it; nothing is saved.
        for (const QString &refused : {QStringLiteral("/proc/does/not/exist"), QStringLiteral("Documents")}) {
            // A fresh dialog is made for each refused folder. A handler is queued for the message
            // box each save brings up.
            qhs::frmOptionsMarrowby dialog;
            QString message;
            answerer.then([&](QWidget *box) {
                message = qobject_cast<QMessageBox *>(box)->text();
                qobject_cast<QMessageBox *>(box)->accept();
            });
            child<QCheckBox>(&dialog, QStringLiteral("Check1"))->setChecked(false);
            child<QLineEdit>(&dialog, QStringLiteral("Text1"))->setText(refused);
            child<QPushButton>(&dialog, QStringLiteral("cmdSave"))->click();
            // The message is language text 3100 followed directly by the refused path.
            EXPECT_EQ(message, qhs::mdLanguage::LoadLanguageString(3100) + refused);
            // A result of 0 is QDialog::Rejected, so a refused save does not accept the dialog.
            EXPECT_EQ(dialog.result(), 0);
        }
    }
    EXPECT_EQ(UserSettings.MarrowbyInitialDir, home() + QStringLiteral("/docs"));
    // Check1 was unchecked in both refused attempts, but the switch is still 1 because a refused
    // save stores nothing.
    EXPECT_EQ(UserSettings.EnableMarrowbyInitialDir, 1);
    {
        // A missing folder that can be made is made and saved.
        qhs::frmOptionsMarrowby dialog;
        child<QCheckBox>(&dialog, QStringLiteral("Check1"))->setChecked(false);
        // The folder named here does not exist yet. Saving creates it, as the isDir check below
        // shows, and stores it.
        child<QLineEdit>(&dialog, QStringLiteral("Text1"))->setText(home() + QStringLiteral("/new/folder"));
        child<QPushButton>(&dialog, QStringLiteral("cmdSave"))->click();
    }
    EXPECT_EQ(UserSettings.MarrowbyInitialDir, home() + QStringLiteral("/new/folder"));
    EXPECT_TRUE(QFileInfo(home() + QStringLiteral("/new/folder")).isDir());
    // The unchecked Check1 is stored as 0 together with the new folder.
    EXPECT_EQ(UserSettings.EnableMarrowbyInitialDir, 0);
    {
        // An empty box keeps folder and switch; the screenshot switches are saved all the same.
        qhs::frmOptionsCorvath dialog;
        // Unlike the folder dialog above, this one has Check2 and Check3. The save below stores
        // them as 1 and 0, while the empty folder box leaves folder and switch alone.
        EXPECT_FALSE(child<QCheckBox>(&dialog, QStringLiteral("Check2"))->isChecked());
        EXPECT_TRUE(child<QCheckBox>(&dialog, QStringLiteral("Check3"))->isChecked());
        child<QCheckBox>(&dialog, QStringLiteral("Check1"))->setChecked(false);
        child<QLineEdit>(&dialog, QStringLiteral("Text1"))->clear();
        child<QCheckBox>(&dialog, QStringLiteral("Check2"))->setChecked(true);
        child<QCheckBox>(&dialog, QStringLiteral("Check3"))->setChecked(false);
        child<QPushButton>(&dialog, QStringLiteral("cmdSave"))->click();
    }
    EXPECT_EQ(UserSettings.CorvathInitialDir, home() + QStringLiteral("/pics"));
    EXPECT_EQ(UserSettings.EnableCorvathInitialDir, 1);
    EXPECT_EQ(UserSettings.iSaveScreenShotAutomatically, 1);
    EXPECT_EQ(UserSettings.iSHowScreenShotAutomaticallyAR, 0);
    // The folder dialog has no Check2, so the screenshot switches exist only in the screenshot
    // options. The temporary dialog is destroyed at the end of the statement.
    EXPECT_EQ(qhs::frmOptionsMarrowby().findChild<QCheckBox *>(QStringLiteral("Check2")), nullptr);
}

// Two handlers are queued: the first records the chooser's start folder and picks "chosen", the
// second records it and cancels.
TEST_F(Options, FolderChooserStartsAtTheStoredFolder)
{
    const QString chosen = home() + QStringLiteral("/chosen");
    QDir().mkpath(chosen);
    QStringList startFolders;
    answerer.then([&](QWidget *d) {
        auto *chooser = static_cast<QFileDialog *>(d);
        startFolders << chooser->directory().absolutePath();
        typeIntoFileDialog(chooser, chosen);
    });
    answerer.then([&](QWidget *d) {
        startFolders << static_cast<QFileDialog *>(d)->directory().absolutePath();
        static_cast<QDialog *>(d)->reject();
    });
    qhs::frmOptionsCorvath dialog;
    auto *button = child<QPushButton>(&dialog, QStringLiteral("Command1"));
    auto *text = child<QLineEdit>(&dialog, QStringLiteral("Text1"));
    button->click();
    EXPECT_EQ(text->text(), chosen);
    button->click(); // cancelled: the box keeps the folder just chosen
    EXPECT_EQ(text->text(), chosen);
    // Both choosers start at the stored folder, even though the box already held "chosen" before
    // the second click.
    EXPECT_EQ(startFolders, (QStringList{UserSettings.CorvathInitialDir, UserSettings.CorvathInitialDir}));
}

// --- The hub ---------------------------------------------------------------------------------

TEST_F(Options, HubOpensEachDialogAnewAndWritesNothingItself)
{
    // Stored value 5 is the baseline. The two openings of the TV options below must leave 8 in its
    // place.
    UserSettings.EPGEntries = 5;
    qhs::frmOptions hub;
    // The hub is modal itself: between two dialogs it is the active modal window, not a dialog to answer.
    answerer.ignore(QStringLiteral("frmOptions"));
    // Panel 0 belongs to tab 0 and panel 1 to tab 1. Selecting a tab shows its panel and hides the
    // other.
    auto *panel0 = child<QWidget>(&hub, QStringLiteral("pctPanel_0"));
    auto *panel1 = child<QWidget>(&hub, QStringLiteral("pctPanel_1"));
    hub.show();
    EXPECT_TRUE(panel0->isVisible());
    EXPECT_FALSE(panel1->isVisible());
    auto *tabs = hub.findChild<qhs::ui::TabStrip *>(QStringLiteral("TabStrip1"));
    ASSERT_NE(tabs, nullptr);
    // Tabs are switched through the TabStrip itself, with no click. The panels follow straight
    // away, as the checks on the next lines show.
    tabs->SetSelectedIndex(1);
    EXPECT_FALSE(panel0->isVisible());
    EXPECT_TRUE(panel1->isVisible());
    // The plugin page says what the receiver plugin does.
    for (const auto &[name, text] : {std::pair{"Label3_1", 3603}, std::pair{"Label3_2", 3604}}) {
        auto *label = child<QLabel>(panel1, QLatin1String(name));
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), qhs::mdLanguage::LoadLanguageString(qint16(text)));
    }
    tabs->SetSelectedIndex(0);
    EXPECT_TRUE(panel0->isVisible());
    // Headings of four groups keep their built-in captions.
    EXPECT_EQ(child<QLabel>(&hub, QStringLiteral("Label1_2"))->text(), QStringLiteral("Vistrel"));
    EXPECT_EQ(child<QLabel>(&hub, QStringLiteral("Label1_7"))->text(), QStringLiteral("Corvath"));
    EXPECT_EQ(child<QLabel>(&hub, QStringLiteral("Label1_0"))->text(),
              qhs::mdLanguage::LoadLanguageString(911));

    // Save in the TV options, then open them again: the new dialog shows the saved value.
    QString shownSecondTime;
    // The first handler edits the TV options and saves; the second reads the box and closes. Each
    // click on Command4 makes a new dialog, so the second one shows the saved 8.
    answerer.then([](QWidget *d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("frmOptionsVistrel"));
        d->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("8"));
        dialogtest::DialogScript::click(d, QStringLiteral("cmdSave"));
    });
    answerer.then([&](QWidget *d) {
        const QPointer<QLineEdit> edit = d->findChild<QLineEdit *>(QStringLiteral("Text1"));
        ASSERT_FALSE(edit.isNull()) << d->objectName().toStdString();
        shownSecondTime = edit->text();
        dialogtest::DialogScript::click(d, QStringLiteral("cmdClose"));
    });
    child<QPushButton>(&hub, QStringLiteral("Command4"))->click();
    child<QPushButton>(&hub, QStringLiteral("Command4"))->click();
    EXPECT_EQ(shownSecondTime, QStringLiteral("8"));
    EXPECT_EQ(UserSettings.EPGEntries, 8);

    // Each button of the hub is paired with the object name of the dialog it must open. Each of
    // these is rejected at once.
    const char *const others[][2] = {{"Command3", "frmOptionsTelnetSession"},
                                     {"Command5", "frmOptionsMarrowby"},
                                     {"Command6", "frmOptionsCorvath"},
                                     {"Command1", "frmProfiles"}};
    for (const auto &other : others) {
        const QString expected = QLatin1String(other[1]);
        answerer.then([expected](QWidget *d) {
            EXPECT_EQ(d->objectName(), expected);
            static_cast<QDialog *>(d)->reject();
        });
        child<QPushButton>(&hub, QLatin1String(other[0]))->click();
    }
    // There are six dialogs in all: the TV options twice and the four others once each.
    EXPECT_EQ(answerer.seen.size(), 6);
    EXPECT_EQ(answerer.unexpected, 0);
    // Command2 closes the hub. Neither the hub nor its dialogs have written user.dat, even though
    // the TV options saved a value into UserSettings.
    child<QPushButton>(&hub, QStringLiteral("Command2"))->click();
    EXPECT_FALSE(hub.isVisible());
    EXPECT_FALSE(QFile::exists(qhs::mdSettings::FilePath())); // nothing reached user.dat
}

// An error in a settings dialog the hub opens goes to the error reporter under the hub's button
// handler; it never escapes the click.
TEST_F(HubErrors, SettingsDialogErrorsAreReported)
{
    // One hub serves all three buttons. Each button gets its own ModalAnswerer, so exactly one
    // report is expected per click.
    qhs::frmOptions hub;
    for (const char *button : {"Command4", "Command5", "Command6"}) {
        SCOPED_TRACE(button);
        coretest::ModalAnswerer answerer;
        answerer.continueErrors();
        // With a language that does not exist, every text lookup fails while the dialog loads. The
        // language is set back before the asserts, so a failed ASSERT cannot leave the next button
        // with it.
        qhs::LanguageId = QStringLiteral("Resource.Klingon"); // no such language: every text fails
        child<QPushButton>(&hub, QLatin1String(button))->click();
        qhs::LanguageId = QStringLiteral("Resource.German");
        // The report names the hub's click handler and the hub's module, not the dialog that
        // failed, so the error went no further than the click.
        ASSERT_EQ(answerer.reports.size(), 1);
        EXPECT_TRUE(
            answerer.reports.first().contains(QStringLiteral("Procedure Name:\t%1_Click").arg(button)))
            << qPrintable(answerer.reports.first());
        EXPECT_TRUE(answerer.reports.first().contains(QStringLiteral("Module Name:\tfrmOptions")));
        EXPECT_EQ(answerer.unexpected, 0);
    }
}

// Once a profile exists it is edited from the hub's profile manager, which also adds one; the
// editor refuses a port that is no port and the file holds what the manager shows.
TEST_F(Options, HubProfileManagerEditsAndAddsProfiles)
{
    using dialogtest::DialogScript;
    // The data folder is made so profiles can be written to disk. Profiles are numbered from 1:
    // the fifth argument becomes the telnet port (23) and the sixth the HTTP port (80), as
    // editorShows below records.
    makeDataFolder();
    qhs::ProfileList->Add(QStringLiteral("Wohnzimmer"), QStringLiteral("10.0.0.1"), QStringLiteral("root"),
                          QStringLiteral("pw"), QStringLiteral("23"), QStringLiteral("80"));
    qhs::CurrentProfile = qhs::ProfileList->Item(1);
    const auto first = qhs::CurrentProfile;

    QStringList managerShows, editorShows;
    QString refusal;
    // Gives the list's items joined by '|', then " @" and the current item; two profiles with the
    // second chosen read "Wohnzimmer|Keller @Keller".
    auto comboText = [](QWidget *manager) {
        auto *combo = manager->findChild<QComboBox *>(QStringLiteral("cboProfiles"));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items.join(QLatin1Char('|')) + QStringLiteral(" @") + combo->currentText();
    };
    // Handlers are used in the order dialogs open, nested ones included. The hub opens the
    // manager; edit opens the editor titled 801; new opens the one titled 800, whose first save
    // brings up the refusal box.
    answerer.then([](QWidget *hub) {
        EXPECT_EQ(hub->objectName(), QStringLiteral("frmOptions"));
        DialogScript::click(hub, QStringLiteral("Command1"));
        DialogScript::click(hub, QStringLiteral("Command2"));
    });
    answerer.then([&](QWidget *manager) {
        EXPECT_EQ(manager->objectName(), QStringLiteral("frmProfiles"));
        managerShows << comboText(manager);
        DialogScript::click(manager, QStringLiteral("Command4")); // edit
        managerShows << comboText(manager);
        DialogScript::click(manager, QStringLiteral("Command1")); // new
        managerShows << comboText(manager);
        DialogScript::click(manager, QStringLiteral("Command2"));
    });
    answerer.then([&](QWidget *editor) {
        EXPECT_EQ(editor->windowTitle(), qhs::mdLanguage::LoadLanguageString(801));
        for (const char *name :
             {"txtName", "txtIP", "txtUser", "txtPasswort", "txtHTTPPort", "txtTelnetPort"})
            editorShows << editor->findChild<QLineEdit *>(QLatin1String(name))->text();
        editor->findChild<QLineEdit *>(QStringLiteral("txtIP"))->setText(QStringLiteral("10.0.0.9"));
        editor->findChild<QLineEdit *>(QStringLiteral("txtHTTPPort"))->setText(QStringLiteral("8080"));
        DialogScript::click(editor, QStringLiteral("cmdSave"));
    });
    answerer.then([&](QWidget *editor) {
        EXPECT_EQ(editor->windowTitle(), qhs::mdLanguage::LoadLanguageString(800));
        editor->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("Keller"));
        editor->findChild<QLineEdit *>(QStringLiteral("txtIP"))->setText(QStringLiteral("10.0.0.3"));
        editor->findChild<QLineEdit *>(QStringLiteral("txtTelnetPort"))->setText(QStringLiteral("abc"));
        // The save with port "abc" brings up the box queued after this handler. That box is
        // answered while this click is still running, and the editor stays open for the corrected
        // port.
        DialogScript::click(editor, QStringLiteral("cmdSave")); // refused, stays open
        editor->findChild<QLineEdit *>(QStringLiteral("txtTelnetPort"))->setText(QStringLiteral("2323"));
        DialogScript::click(editor, QStringLiteral("cmdSave"));
    });
    answerer.then([&](QWidget *box) {
        refusal = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    // exec shows the hub modally, and the first queued handler runs. The whole chain of dialogs
    // completes before exec returns.
    qhs::frmOptions hub;
    hub.exec();

    EXPECT_EQ(answerer.unexpected, 0) << answerer.seen.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(editorShows,
              (QStringList{QStringLiteral("Wohnzimmer"), QStringLiteral("10.0.0.1"), QStringLiteral("root"),
                           QStringLiteral("pw"), QStringLiteral("80"), QStringLiteral("23")}));
    EXPECT_EQ(managerShows,
              (QStringList{QStringLiteral("Wohnzimmer @Wohnzimmer"), QStringLiteral("Wohnzimmer @Wohnzimmer"),
                           QStringLiteral("Wohnzimmer|Keller @Keller")}));
    EXPECT_EQ(refusal, qhs::mdLanguage::LoadLanguageString(811));
    // The edited profile changed in place; the new one is active and current.
    EXPECT_EQ(first->IP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(first->HTTPPort, QStringLiteral("8080"));
    ASSERT_EQ(qhs::ProfileList->Count(), 2);
    // The profile added through new becomes both the active entry, number 2, and CurrentProfile.
    EXPECT_EQ(qhs::ProfileList->Active(), 2);
    EXPECT_EQ(qhs::CurrentProfile, qhs::ProfileList->Item(2));

    // Queued file writes are awaited first. A fresh profile list loaded from disk then proves the
    // file holds the edit, the kept password and the new telnet port.
    qhs::StoredFileWriteQueue::WaitUntilWritten();
    qhs::ProfileList = std::make_shared<qhs::cProfileSettings>();
    qhs::ProfileList->LoadProfiles();
    ASSERT_EQ(qhs::ProfileList->Count(), 2);
    EXPECT_EQ(qhs::ProfileList->Item(1)->IP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(qhs::ProfileList->Item(1)->Passwort, QStringLiteral("pw"));
    EXPECT_EQ(qhs::ProfileList->Item(2)->TelnetPort, QStringLiteral("2323"));
    EXPECT_EQ(qhs::ProfileList->Active(), 2);
}

} // namespace
