/*
 * Runs one screenshot request at a time and shows its result in the viewer pane. GetScreenShot
 * clears the pane, starts the busy indicator and creates a new server object whose events come
 * back to the lcCorvath handlers. Every handler first asks Abandoned, which ends the request
 * quietly once the active profile names another receiver than the one asked. On completion the
 * reported size and format are stored, and the aspect button's click has RenderScreenShot compose
 * the picture into pctScreenShot. ShowScreenShot then paints it into the placeholder frame beside
 * the status lines, and SetUpScrollBars sizes the bars.
 */
#include "recordings/ScreenshotsView.h"
#include "platform/component/ReleaseClient.h"

#include "components/busyindicator/SpinnowLoad.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Toolbar.h"
#include "recordings/ScreenshotComposer.h"
#include "recordings/ScreenshotGeometry.h"
#include "servers/screenshot/CorvathClient.h"
#include "tv/LiveTVView.h"

#include <QCursor>
#include <QScrollBar>

#include <cmath>

namespace qhs {

namespace {

using corvath::CorvathClient;

// The frame's size in the viewer pane's twips.
constexpr double kFrameWidthTwips = recordings::kFrameWidth * recordings::kTwipsPerPixel;
constexpr double kFrameHeightTwips = recordings::kFrameHeight * recordings::kTwipsPerPixel;

// A step of the frame's layout: a step that fails is skipped and the next one runs.
template <class Step>
void Attempt(Step &&step)
{
    // Every exception is swallowed, so a failing step neither stops the later steps nor reaches
    // the caller, and whatever the step changed before it failed stays changed.
    try {
        step();
    } catch (...) {
    }
}

// Used for the pane's size and for the right edge of the printed status lines, which the frame's
// layout measures in twips.
double ToTwips(int pixels)
{
    return ui::ScaleValue(pixels, ui::vbPixels, ui::vbTwips);
}

// The frame's picture once a screenshot has arrived, else none: the frame is painted at every layout,
// only a received picture makes it a screenshot.
QImage ShownScreenShot(const frmQuillhavenSuite &form)
{
    // pctScreenShot holds the composed source and the placeholder holds it painted into the frame.
    // Without a source an empty image goes to saving, which then reports that there is no picture.
    return form.pctScreenShot->Picture().isNull() ? QImage() : form.pctScreenShotPlaceHolder->Picture();
}

} // namespace

// The default makes the real client; tests replace CreateServer before calling GetScreenShot.
ScreenshotsView::ScreenshotsView(frmQuillhavenSuite &form) : m_form(form)
{
    CreateServer = [] { return CorvathClient::create(); };
}

ScreenshotsView::~ScreenshotsView() = default;

void ScreenshotsView::Bind()
{
    // A drag moves the frame as it goes: the value changes during the drag too.
    connect(m_form.HScroll1, &QScrollBar::valueChanged, this, &ScreenshotsView::HScroll1_Change);
    connect(m_form.VScroll1, &QScrollBar::valueChanged, this, &ScreenshotsView::VScroll1_Change);
    // The saving's outcomes, such as where a file went, appear in the form's status bar.
    connect(&m_saving, &recordings::ScreenshotSaving::statusText, &m_form,
            &frmQuillhavenSuite::SetStatusText);
    // Idle: no frame and no scroll bars until the first screenshot arrives.
    m_form.pctScreenShotPlaceHolder->hide();
    SetUpScrollBars();
}

void ScreenshotsView::GetScreenShot(qint16 aType)
{
    Proc("frmQuillhavenSuite", "GetScreenShot", [&] {
        // The aspect button starts released; lcCorvath_Fertig presses button 1 again only when
        // ArrivesCorrected says so.
        m_form.cToolbarCorvath->SetButtonPressed(QStringLiteral("APR"), false);
        // With the frame's picture cleared, a save, wallpaper or right-click during the download
        // finds no picture.
        m_form.pctScreenShotPlaceHolder->SetPicture(QImage());
        m_form.pctTopCorvath->Cls();
        ScreenShotType = aType;
        m_form.pctScreenShot->hide();
        m_form.pctScreenShotPlaceHolder->hide();
        // The frame is hidden at this point, so this hides both bars and the grip.
        SetUpScrollBars();
        m_form.SpinnowScreenShotDownload->setVisible(true);
        m_form.SpinnowScreenShotDownload->RestartAnimate();
        SetScreenPointer(ScreenPointer::ArrowHourglass);
        m_form.pctTopCorvath->Print(mdLanguage::LoadLanguageString(402));

        // Releasing first stops the previous request's events, so only the newest request's events
        // are handled.
        ReleaseServer();
        m_form.lcCorvath = CreateServer();
        CorvathClient *server = m_form.lcCorvath.get();
        connect(server, &CorvathClient::ConnectionError, this, &ScreenshotsView::lcCorvath_ConnectionError);
        connect(server, &CorvathClient::Fertig, this, &ScreenshotsView::lcCorvath_Fertig);
        connect(server, &CorvathClient::FileTransferProgress, this,
                &ScreenshotsView::lcCorvath_FileTransferProgress);
        connect(server, &CorvathClient::Message, this, &ScreenshotsView::lcCorvath_Message);
        // A server that dies or refuses the call ends the request like a failure, not with a
        // busy indicator that turns for ever.
        connect(server, &CorvathClient::serverFailed, this, &ScreenshotsView::lcCorvath_ConnectionError);
        connect(server, &CorvathClient::callFailed, this, [this](const QString &, const QString &message) {
            lcCorvath_ConnectionError(
                servers::QueryServerClient::RefusedCallText(QStringLiteral("corvath"), message));
        });
        // Abandoned compares this receiver with the active profile's receiver on every event of
        // the request.
        m_asked = tv::ShownContent::ReceiverNow();
        // The pane's width is sent as a whole number.
        server->GetScreenShot(aType, CurrentProfile->IP, CurrentProfile->UserName, CurrentProfile->Passwort,
                              CurrentProfile->HTTPPort,
                              qint32(std::nearbyint(m_form.pctTopCorvath->width())));
    });
}

void ScreenshotsView::ReleaseServer()
{
    component::ReleaseClient(m_form.lcCorvath, this);
}

void ScreenshotsView::StopBusyIndicator()
{
    m_form.SpinnowScreenShotDownload->setVisible(false);
    m_form.SpinnowScreenShotDownload->StopAnimate(true, true);
}

bool ScreenshotsView::Abandoned()
{
    // Same receiver: the request goes on and the caller handles the event.
    if (tv::ShownContent::SameReceiver(m_asked))
        return false;
    m_form.pctTopCorvath->Cls();
    StopBusyIndicator();
    ReleaseServer();
    // The server may have replaced the picture files of the last screenshot: nothing renders them.
    ScreenShotWidth = 0;
    ScreenShotHeight = 0;
    SetScreenPointer(ScreenPointer::Default);
    return true;
}

void ScreenshotsView::ProfileChanged()
{
    // Only a running request can be abandoned; if the new profile names the same receiver,
    // Abandoned leaves the request running.
    if (m_form.lcCorvath)
        Abandoned();
}

void ScreenshotsView::lcCorvath_ConnectionError(const QString &sText)
{
    // Abandoned has already cleaned up, and the other receiver's error text is not shown.
    if (Abandoned())
        return;
    m_form.pctTopCorvath->Cls();
    StopBusyIndicator();
    ReleaseServer();
    // The size and format of the last completed screenshot are kept, so the aspect button can
    // still render that screenshot.
    m_form.SetStatusText(sText);
    SetScreenPointer(ScreenPointer::Default);
}

void ScreenshotsView::lcCorvath_Fertig(qint32 lBreite, qint32 lHoehe, const QString &sFormat)
{
    Proc("frmQuillhavenSuite", "lcCorvath_Fertig", [&] {
        if (Abandoned())
            return;
        m_form.pctTopCorvath->Cls();
        StopBusyIndicator();
        ReleaseServer();
        // These values gate rendering and are what RenderScreenShot reads.
        ScreenShotWidth = lBreite;
        ScreenShotHeight = lHoehe;
        ScreenShotFormat = sFormat;
        // The two printed lines set the pane's printed right edge, which StatusTextRight turns
        // into the frame's left margin.
        m_form.pctTopCorvath->Print(mdLanguage::LoadLanguageString(479) + QLatin1Char('\t') +
                                    QString::number(lBreite) + QStringLiteral(" x ") +
                                    QString::number(lHoehe));
        m_form.pctTopCorvath->Print(mdLanguage::LoadLanguageString(480) + QLatin1Char('\t') + sFormat);
        if (recordings::ArrivesCorrected(sFormat, lBreite, UserSettings.iSHowScreenShotAutomaticallyAR))
            m_form.cToolbarCorvath->SetButtonPressed(1, true);
        // Acts like a click on button 1, which composes the picture when its key is "APR".
        cToolbarCorvath_ButtonClick(1);
        SetScreenPointer(ScreenPointer::Default);
        // This runs after rendering, so ShownScreenShot already finds the composed picture.
        if (UserSettings.iSaveScreenShotAutomatically != 0)
            SaveScreenShot(true);
    });
}

void ScreenshotsView::lcCorvath_FileTransferProgress(const QString &sText)
{
    // Abandoned also tears down a request that no longer matches the active profile.
    if (!Abandoned())
        m_form.SetStatusText(sText);
}

void ScreenshotsView::lcCorvath_Message(const QString &sText)
{
    if (!Abandoned())
        m_form.SetStatusText(sText);
}

void ScreenshotsView::ShowScreenShot()
{
    ui::PictureBox *pane = m_form.pctTopCorvath;
    ui::PictureBox *frame = m_form.pctScreenShotPlaceHolder;
    SpinnowLoad *busy = m_form.SpinnowScreenShotDownload;
    // The source holder stays hidden; only the frame shows the picture.
    Attempt([&] {
        m_form.pctScreenShot->hide();
        frame->SetPicture(QImage());
    });
    // The frame keeps its position and takes the 720 x 576 size in twips.
    Attempt([&] { ui::MoveWidget(frame, frame->Left(), frame->Top(), kFrameWidthTwips, kFrameHeightTwips); });
    const double paneWidth = ToTwips(pane->width());
    const double paneHeight = ToTwips(pane->height());
    Attempt([&] {
        // Without a value from FrameLeftBesideText the frame keeps its current left.
        if (const auto left = recordings::FrameLeftBesideText(paneWidth, frame->Width(), StatusTextRight()))
            ui::SetLeftOf(frame, *left);
    });
    Attempt([&] {
        // The busy indicator is centred only while it lives in the pane.
        if (busy->parentWidget() == pane)
            ui::SetLeftOf(busy, (paneWidth - ui::WidthOf(busy)) / 2);
    });
    Attempt([&] {
        if (const auto top = recordings::CentredFrameEdge(paneHeight, frame->Height()))
            ui::SetTopOf(frame, *top);
        if (busy->parentWidget() == pane)
            ui::SetTopOf(busy, (paneHeight - ui::HeightOf(busy)) / 2);
    });
    // The composed frame is kept as the frame's picture: repaints and saving use it as it is. Before
    // any screenshot the frame stays without a picture, so that saving can tell there is none.
    Attempt([&] {
        const QImage &shot = m_form.pctScreenShot->Picture();
        frame->SetPicture(shot.isNull() ? QImage() : recordings::PaintIntoFrame(shot));
    });
    Attempt([&] { SetUpScrollBars(); });
}

void ScreenshotsView::SetUpScrollBars()
{
    QScrollBar *hBar = m_form.HScroll1;
    QScrollBar *vBar = m_form.VScroll1;
    Attempt([&] {
        if (m_form.pctScreenShotPlaceHolder->isHidden()) {
            hBar->hide();
            vBar->hide();
            m_form.picGrip->hide();
            return;
        }
        const ui::PictureBox *pane = m_form.pctTopCorvath;
        const ui::PictureBox *frame = m_form.pctScreenShotPlaceHolder;
        // Passes the pane's inner size, the width the frame needs (its placeholder width plus the
        // status text's right edge) and the frame's size; the result says which bars and grip are
        // needed.
        const recordings::ScrollBarLayout bars = recordings::LayOutScrollBars(
            pane->ScaleWidth(), pane->ScaleHeight(), m_form.PlaceholderWidth + StatusTextRight(),
            m_form.PlaceholderHeight, frame->Width(), frame->Height());
        if (bars.horizontal) {
            ui::MoveWidget(hBar, ui::LeftOf(hBar), bars.hTop, bars.hWidth, ui::HeightOf(hBar));
            hBar->setRange(0, bars.hMax);
            hBar->setPageStep(bars.hLargeChange);
            hBar->setSingleStep(bars.hSmallChange);
            hBar->show();
        } else {
            // If the value was not 0, setValue fires valueChanged, and HScroll1_Change moves the
            // frame back to its unscrolled place before the bar hides.
            hBar->setValue(0);
            hBar->hide();
        }
        if (bars.vertical) {
            ui::MoveWidget(vBar, bars.vLeft, ui::TopOf(vBar), ui::WidthOf(vBar), bars.vHeight);
            vBar->setRange(0, bars.vMax);
            vBar->setPageStep(bars.vLargeChange);
            vBar->setSingleStep(bars.vSmallChange);
            vBar->show();
        } else {
            // As for the horizontal bar, this resets the frame's top to 0 through VScroll1_Change.
            vBar->setValue(0);
            vBar->hide();
        }
        if (bars.grip) {
            // The grip fills the corner where the vertical bar's left meets the horizontal bar's
            // top.
            ui::SetLeftOf(m_form.picGrip, ui::LeftOf(vBar));
            ui::SetTopOf(m_form.picGrip, ui::TopOf(hBar));
            m_form.picGrip->show();
        } else {
            m_form.picGrip->hide();
        }
    });
}

void ScreenshotsView::HScroll1_Change()
{
    // The frame scrolls left from its place beside the text: with the text ending at 1500 twips
    // and a value of 300, its left is 1200.
    ui::SetLeftOf(m_form.pctScreenShotPlaceHolder, StatusTextRight() - m_form.HScroll1->value());
}

double ScreenshotsView::StatusTextRight() const
{
    constexpr int kGapPixels = 8;
    const int right = m_form.pctTopCorvath->PrintedRight();
    // PrintedRight is in pixels and is 0 when nothing is printed. A right edge of 100 gives
    // ToTwips(108).
    return right == 0 ? 0 : ToTwips(right + kGapPixels);
}

void ScreenshotsView::VScroll1_Change()
{
    // The vertical scroll has no text offset: a value of 200 puts the frame's top at -200.
    ui::SetTopOf(m_form.pctScreenShotPlaceHolder, -m_form.VScroll1->value());
}

void ScreenshotsView::cToolbarCorvath_ButtonClick(int index)
{
    Proc("frmQuillhavenSuite", "cToolbarCorvath_ButtonClick", [&] {
        SetScreenPointer(ScreenPointer::Hourglass);
        if (m_form.cToolbarCorvath->ButtonKey(index) == QLatin1String("ShowRC"))
            m_form.LiveTV().ShowRC();
        // Rendering happens only after a completed screenshot, whose size is stored by
        // lcCorvath_Fertig and cleared by Abandoned.
        if (ScreenShotWidth != 0 && ScreenShotHeight != 0)
            RenderScreenShot(index);
        SetScreenPointer(ScreenPointer::Default);
    });
}

void ScreenshotsView::RenderScreenShot(int index)
{
    // Only the aspect button composes anew: another button leaves the picture, which a later
    // resize of the pane paints into the frame again and a save keeps.
    if (m_form.cToolbarCorvath->ButtonKey(index) != QLatin1String("APR"))
        return;
    // Clearing and hiding first means that a render yielding no picture leaves no stale frame; the
    // bars hide with the frame.
    m_form.pctScreenShot->SetPicture(QImage());
    m_form.pctScreenShotPlaceHolder->hide();
    SetUpScrollBars();
    const bool checked = m_form.cToolbarCorvath->ButtonPressed(index);
    const QImage picture = recordings::RenderScreenShot(mdFolder::GetInternetCacheFolder(), ScreenShotType,
                                                        checked, ScreenShotFormat, ScreenShotWidth);
    // The holder takes the picture's size, which places it in the frame.
    m_form.pctScreenShot->SetPicture(picture);
    // A null picture leaves the holder's size unchanged, and ShowScreenShot then gives the frame
    // no picture.
    if (!picture.isNull())
        m_form.pctScreenShot->resize(picture.size());
    m_form.pctScreenShotPlaceHolder->show();
    ShowScreenShot();
}

void ScreenshotsView::cToolbarCorvath_DropDownPress(int index, const QPoint &screenPos)
{
    // Only buttons 0 and 4 have a pop-up; other indices do nothing.
    if (index == 0)
        m_form.ShowPopUp(QStringLiteral("CorvathPopUp"), screenPos);
    else if (index == 4)
        m_form.ShowPopUp(QStringLiteral("CorvathPopUp1"), screenPos);
}

void ScreenshotsView::pctScreenShotPlaceHolder_MouseUp(qint16 Button, qint16, float, float)
{
    // The pop-up opens only for button 2 and only once the frame holds a picture, at the cursor's
    // screen position.
    if (Button == 2 && !m_form.pctScreenShotPlaceHolder->Picture().isNull())
        m_form.ShowPopUp(QStringLiteral("CorvathPopUp1"), QCursor::pos());
}

void ScreenshotsView::SaveScreenShot(bool bAutomatic)
{
    m_saving.SaveScreenShot(bAutomatic, ShownScreenShot(m_form), &m_form);
}

void ScreenshotsView::SetScreenShotAsWallpaper()
{
    m_saving.SetScreenShotAsWallpaper(ShownScreenShot(m_form), &m_form);
}

} // namespace qhs
