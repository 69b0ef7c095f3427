// The window's own commands: the view switcher, the band-drag ends, options and the about box.
#include "core/dialogs/frmAbout.h"
#include "core/dialogs/frmOptions.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"
#include "mainwindow/TelnetPaneView.h"
#include "mainwindow/cSplitter.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "terminal/Telnet.h"
#include "terminal/VT100Control.h"
#include "tv/ChannelsView.h"
#include "tv/TimersView.h"

namespace qhs {

namespace {

// Marks a running switch on every way out of it. The window keeps drawing meanwhile: a switch may
// wait for the receiver, and the status text it sets before must show.
class SwitchGuard
{
public:
    explicit SwitchGuard(bool &switching) : m_switching(switching) { m_switching = true; }
    ~SwitchGuard() { m_switching = false; }
    SwitchGuard(const SwitchGuard &) = delete;
    SwitchGuard &operator=(const SwitchGuard &) = delete;

private:
    bool &m_switching;
};

// The view switcher's button of each view (CurrentView 1 .. 5).
constexpr const char *ViewButtonKeys[] = {"Vistrel", "Marrowby", "TimerManager", "Corvath", "Telnet"};

// A window kept on top leaves the topmost band while one of its dialogs is open, so the dialog
// can come to the front; it returns there on every way out.
class TopmostPause
{
public:
    TopmostPause(QWidget *window, bool onTop) : m_window(window), m_onTop(onTop)
    {
        if (m_onTop)
            mdStart::AlwaysOnTop(m_window, false);
    }
    ~TopmostPause()
    {
        if (m_onTop)
            mdStart::AlwaysOnTop(m_window, true);
    }
    TopmostPause(const TopmostPause &) = delete;
    TopmostPause &operator=(const TopmostPause &) = delete;

private:
    QWidget *m_window;
    bool m_onTop;
};

} // namespace

// The telnet view shows the suite's own terminal (not a separate telnet window or outside client).
bool frmQuillhavenSuite::TerminalInWindow()
{
    return UserSettings.ExternalTelnet == 2 && UserSettings.TelnetAutoLogin == 0;
}

qint32 frmQuillhavenSuite::MainSplitterOffset(qint32 view)
{
    return view == 1 ? 40 : view == 5 ? 17 : 0;
}

frmQuillhavenSuite::ViewParts frmQuillhavenSuite::Parts(qint32 view) const
{
    switch (view) {
    case 1:
        return {pctMainVistrel,   nullptr,         m_cSplitMainVistrel.get(), m_cSplitMiddleVistrel.get(),
                pctBottomVistrel, pctBottomVistrel};
    case 2:
        return {pctVideoManager,
                "VideoManager",
                m_cSplitMainVideoManager.get(),
                m_cSplitMiddleVideoManager.get(),
                pctMainRightVideoManager,
                pctRightVideoManager};
    case 3:
        return {pctTimerManager,
                "TimerManager",
                m_cSplitMainTimerManager.get(),
                m_cSplitMiddleTimerManager.get(),
                pctMainRightTimerManager,
                pctRightTimerManager};
    case 4:
        return {pctCorvath,          "Corvath",      m_cSplitMainCorvath.get(), m_cSplitMiddleCorvath.get(),
                pctMainRightCorvath, pctRightCorvath};
    default:
        return {pctTelnet,          "TelnetCommands", m_cSplitMainTelnet.get(), m_cSplitMiddleTelnet.get(),
                pctMainRightTelnet, pctRightTelnet};
    }
}

void frmQuillhavenSuite::CopyFromOldView(qint32 oldView, qint32 newView)
{
    if (oldView == newView || oldView < 1 || oldView > 5)
        return;
    const ViewParts from = Parts(oldView);
    const ViewParts to = Parts(newView);
    // A closed lower pane stays closed in the other view, whatever its height.
    const qint32 main = from.main->KeptPosition();
    to.main->SetPosition(
        from.main->SecondClosed() ? main : main - MainSplitterOffset(oldView) + MainSplitterOffset(newView));
    to.middle->SetPosition(from.middle->KeptPosition());
}

void frmQuillhavenSuite::ShowViewBand(const char *band)
{
    for (const char *key : {"TimerManager", "TelnetCommands", "Corvath", "VideoManager"})
        cReBarHaupt->SetBandVisible(cReBarHaupt->BandIndexForKey(QString::fromLatin1(key)),
                                    band && qstrcmp(key, band) == 0);
}

void frmQuillhavenSuite::SwitchView(qint32 view)
{
    const ViewParts parts = Parts(view);
    const qint32 oldView = CurrentView;
    ShowViewBand(parts.band);
    if (view == 1)
        CopyFromOldView(oldView, 1); // the TV view copies before its panes change
    CurrentView = view;
    if (view == 3) {
        SetStatusText(mdLanguage::LoadLanguageString(403));
        Timers().GetTimerList();
        SetStatusText(mdLanguage::LoadLanguageString(2002));
    }
    for (qint32 other = 1; other <= 5; ++other)
        if (other != view)
            ViewContainer(other)->hide();
    pctTV->SetContainer(parts.tvHost);
    pctMainRight->SetContainer(parts.mainRightHost);
    if (view == 1) {
        ResizeTVPane();
        m_cSplitMainVistrel->Resize();
        m_cSplitMiddleVistrel->Resize();
        m_cSplitVistrelTop->Resize();
        parts.root->show();
        return;
    }
    parts.root->show();
    Form_Resize();
    CopyFromOldView(oldView, view);
    parts.main->Resize();
    parts.middle->Resize();
    if (view == 2) {
        if (UserSettings.lm_cSplitVideoManagerTop != 0)
            m_cSplitVideoManagerTop->SetPosition(UserSettings.lm_cSplitVideoManagerTop);
        if (UserSettings.lm_cSplitVideoManagerTopRight != 0)
            m_cSplitVideoManagerTopRight->SetPosition(UserSettings.lm_cSplitVideoManagerTopRight);
    }
}

void frmQuillhavenSuite::PressCurrentViewButton()
{
    if (CurrentView >= 1 && CurrentView <= 5)
        cToolbarHaupt->SetButtonPressed(QString::fromLatin1(ViewButtonKeys[CurrentView - 1]), true);
}

void frmQuillhavenSuite::cToolbarHaupt_ButtonClick(int index)
{
    // A click while the window is still built, or while a switch runs its event loop, is ignored;
    // the toolbar has pressed its button already, so the shown view's button is pressed again.
    if (FirstActivatePending || m_switching) {
        PressCurrentViewButton();
        return;
    }
    Proc("frmQuillhavenSuite", "cToolbarHaupt_ButtonClick", [&] {
        SwitchGuard guard(m_switching);
        const QString key = cToolbarHaupt->ButtonKey(index);
        if (key == QLatin1String("Vistrel"))
            SwitchView(1);
        else if (key == QLatin1String("Marrowby"))
            SwitchView(2);
        else if (key == QLatin1String("TimerManager"))
            SwitchView(3);
        else if (key == QLatin1String("Corvath"))
            SwitchView(4);
        else if (key == QLatin1String("Telnet")) {
            if (TerminalInWindow()) {
                SwitchView(5);
                TelnetPane().ConnectTerminal();
            } else if (UserSettings.ExternalTelnet == 2) {
                // The view stays, and so does its command band.
                TelnetPane().StartTelnetWindow();
            } else {
                TelnetPane().StartTelnet();
                // A client that is not installed may have been swapped for the terminal in the window.
                if (TerminalInWindow()) {
                    cToolbarHaupt->SetButtonStyle(QStringLiteral("Telnet"), ui::ButtonCheckGroup);
                    SwitchView(5);
                    TelnetPane().ConnectTerminal();
                }
            }
        }
        Form_Resize();
    });
    PressCurrentViewButton();
}

void frmQuillhavenSuite::Options()
{
    Proc("frmQuillhavenSuite", "Options", [&] {
        {
            TopmostPause pause(this, cToolbar1->ButtonPressed(QStringLiteral("AOT")));
            frmOptions options(this, ilsTitleIcons.Icons());
            options.exec();
        }
        // The window follows the settings, changed or not.
        if (TerminalInWindow()) {
            cToolbarHaupt->SetButtonStyle(QStringLiteral("Telnet"), ui::ButtonCheckGroup);
        } else {
            cToolbarHaupt->SetButtonStyle(QStringLiteral("Telnet"), ui::ButtonAutoSize);
            cToolbarHaupt->SetButtonPressed(QStringLiteral("Telnet"), false);
            TelnetPane().DisconnectTerminal();
            if (CurrentView == 5) {
                VT100Control1->vt100_eraseSCREEN();
                VT100Control1->SetCursor(false);
                TelnetPane().StartTelnet();
                if (TerminalInWindow()) {
                    cToolbarHaupt->SetButtonStyle(QStringLiteral("Telnet"), ui::ButtonCheckGroup);
                    TelnetPane().ConnectTerminal();
                }
            }
        }
        combo_füllen();
        Channels().EnableAutoRefresh();
    });
}

void frmQuillhavenSuite::ShowAbout()
{
    Proc("frmQuillhavenSuite", "ShowAbout", [&] {
        TopmostPause pause(this, cToolbar1->ButtonPressed(QStringLiteral("AOT")));
        frmAbout about(this);
        about.exec();
    });
}

} // namespace qhs
