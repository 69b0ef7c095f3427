/*
 * Builds a fixed-size dialog for a one-time timer. The constructor creates the fields, captions
 * and buttons, calls Form_Load to set the texts, and only then lays the fields out. AddToTimerlist
 * runs the whole sequence: it constructs the dialog, calls Initialisieren, and calls exec only if
 * the programme's times parse. A click on Command3 saves through the RequestGate with the current
 * profile's address and credentials, and a successful save closes the dialog.
 */
#include "tv/frmAddTimerEvent.h"

#include "core/errors/ErrorPattern.h"
#include "core/settings/ProgramState.h"
#include "platform/ui/TabStripBackGroundMain.h"
#include "tv/TimerTimes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qhs::tv {

namespace {
// Left edge of the input fields before Place shifts them.
constexpr int FieldLeft = 120;
// Left edge of the time pickers; Place and ShowLayout must get the same value.
constexpr int TimeLeft = 250;
} // namespace

frmAddTimerEvent::frmAddTimerEvent(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddTimerEvent"));
    setFixedSize(430, 290);
    auto *background = new ui::TabStripBackGroundMain(this);
    background->setObjectName(QStringLiteral("TabStripBackGroundMain1"));
    background->setGeometry(6, 6, 418, 236);
    auto *Label3 = new QLabel(background);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(10, 13, 100, 20);
    Text2 = new QLineEdit(background);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setGeometry(FieldLeft, 10, 200, 24);
    m_fields.Create(background, false);
    // Form_Load finds Label1 to Label4 by these object names, so renaming one leaves its caption
    // without text.
    const std::array<QLabel *, 5> captions = TimerFields::CreateCaptions(
        background, {QStringLiteral("Label5"), QStringLiteral("Label6"), QStringLiteral("Label1"),
                     QStringLiteral("Label2"), QStringLiteral("Label4")});
    Command3 = new QPushButton(this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(210, 252, 100, 28);
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(320, 252, 100, 28);
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // Enter in a field saves.
    Command3->setDefault(true);
    // Form_Load has to run before Place, because the layout is measured from the caption texts it
    // sets.
    Form_Load();
    // Placed with the captions' texts; the channel's field stands in line with the others.
    m_fields.Place(40, 10, FieldLeft, TimeLeft, captions);
    m_fields.ShowLayout(false, TimeLeft);
    // fieldShift is set by Place, so this move must come after it.
    Text2->move(FieldLeft + m_fields.fieldShift, Text2->y());
}

void frmAddTimerEvent::Form_Load()
{
    Proc("frmAddTimerEvent", "Form_Load", [&] {
        setWindowTitle(Text(300));
        // Label1 to Label4 get texts 301 to 304 in order.
        for (int i = 1; i <= 4; ++i)
            findChild<QLabel *>(QStringLiteral("Label%1").arg(i))->setText(Text(300 + i));
        Command3->setText(Text(305));
        Command2->setText(Text(306));
        m_fields.cboAction->setCurrentIndex(0);
        m_fields.cboAfterEventAction->setCurrentIndex(0);
    });
}

bool frmAddTimerEvent::Initialisieren(const QString &description, const QString &channelName,
                                      const QString &reference, const QString &start, const QString &duration)
{
    // Every number is checked before any field is filled, so a rejected programme leaves the
    // dialog untouched.
    const std::optional<qint64> startSeconds = TimerTimes::ParseSeconds(start);
    const std::optional<qint64> durationSeconds = TimerTimes::ParseSeconds(duration);
    if (!startSeconds || !durationSeconds || !TimerTimes::StopSeconds(*startSeconds, *durationSeconds))
        return false;
    m_fields.txtDescription->setText(description);
    // The receiver's seconds are shown in the machine's local time zone.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    m_fields.SetStart(TimerTimes::LocalFromSeconds(*startSeconds, zone));
    m_fields.SetStop(TimerTimes::LocalStop(*startSeconds, *durationSeconds, zone));
    // The reference is kept for the save; the read-only field shows only the name.
    m_ChannelRef = reference;
    Text2->setText(channelName);
    m_ChannelName = channelName;
    return true;
}

void frmAddTimerEvent::Command3_Click()
{
    Proc("frmAddTimerEvent", "Command3_Click", [&] { Save(true); });
}

void frmAddTimerEvent::Command2_Click()
{
    close();
}

void frmAddTimerEvent::Save(bool closeOnSuccess)
{
    // pass lives until Save returns, so the gate covers the whole request.
    const auto pass = m_saving.Enter();
    if (!pass)
        return;
    Proc("frmAddTimerEvent", "Save", [&] {
        // The profile's address and credentials are read at save time, not when the dialog opened.
        const bool created = SaveNewTimer(this, m_fields, m_ChannelRef, m_ChannelName, CurrentProfile->IP,
                                          CurrentProfile->UserName, CurrentProfile->Passwort);
        // If the timer is not created, the dialog stays open with the user's entries.
        if (created && closeOnSuccess)
            close();
    });
}

void AddToTimerlist(QWidget *owner, const QString &description, const QString &channelName,
                    const QString &reference, const QString &start, const QString &duration)
{
    Proc("frmQuillhavenSuite", "AddToTimerlist", [&] {
        // The dialog lives on the stack: exec blocks until it closes, and it is destroyed when
        // Proc's lambda returns.
        frmAddTimerEvent dialog(owner);
        if (dialog.Initialisieren(description, channelName, reference, start, duration))
            dialog.exec();
    });
}

} // namespace qhs::tv
