#include "tv/TimersView.h"

#include "core/errors/ErrorPattern.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/PortNumber.h"
#include "core/helpers/ScreenPointer.h"
#include "core/settings/ProgramState.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/ColumnTree.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/Toolbar.h"
#include "tv/EpgDisplay.h"
#include "tv/TimerDialogSupport.h"
#include "tv/TimerRequests.h"
#include "tv/TimerTimes.h"
#include "tv/frmAddTimerEvent.h"
#include "tv/frmEditTimerEvent.h"
#include "tv/frmTimerEvent.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <limits>

namespace qhs {

using tv::MsgBox;
using tv::Text;

namespace {

// Cells of a timer node, by column key, in column order (column 0 holds the status image).
struct ColumnDef
{
    const char *key;
    int textId; // 0: the key is the caption
    int width;
};
// The description column is never narrower than this when it gives room to the others.
constexpr int kDescriptionAtLeast = 120;

constexpr ColumnDef Columns[] = {
    {"Action", 519, 45}, {"Channel", 485, 100},       {"Start", 520, 110},
    {"End", 521, 110},   {"Description", 487, 500},   {"typedata", 0, 0},
    {"iStart", 0, 0},    {"duration", 0, 0},          {"Status", 0, 0},
    {"Days", 522, 140},  {"After Event do", 523, 90},
};

} // namespace

TimersView::TimersView(frmQuillhavenSuite &form) : m_form(form) {}

void TimersView::Bind() {}

ui::ColumnTree &TimersView::tree()
{
    // The window's controls exist only after the view is made.
    if (!m_tree)
        m_tree = new ui::ColumnTree(m_form.tvwColumns);
    return *m_tree;
}

void TimersView::setUpColumns(bool &init)
{
    if (!init)
        return;
    Proc("frmQuillhavenSuite", "setUpColumns", [&] {
        tree().SetFirstColumn(QStringLiteral("Status"), 150);
        for (const ColumnDef &column : Columns) {
            const QString key = QString::fromLatin1(column.key);
            tree().AddColumn(key, column.textId ? Text(column.textId) : key, column.width);
        }
        tree().SetImageList(ui::ColumnTree::StatusImages());
        QTreeWidget *tree = m_form.tvwColumns;
        tree->setIndentation(16);
        tree->setAllColumnsShowFocus(true);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        QFont font = tree->font();
        font.setFamily(m_form.font().family());
        tree->setFont(font);
        // A width the user drags keeps its place over the widths the content asks for.
        connect(tree->header(), &QHeaderView::sectionResized, this, [this](int column) {
            if (m_fitting)
                return;
            if (QGuiApplication::mouseButtons() & Qt::LeftButton)
                m_userSized.insert(column);
            fitDescription();
        });
        tree->viewport()->installEventFilter(this);
    });
}

QString TimersView::request(const cProfiles &profile, const QString &pathAndQuery) const
{
    return tv::ReceiverRequest(profile.IP, pathAndQuery, profile.UserName, profile.Passwort,
                               HttpPortValue(profile.HTTPPort), [this] { return m_closing; });
}

void TimersView::status(int textId)
{
    m_form.SetStatusText(Text(textId));
}

QTreeWidgetItem *TimersView::addTop(const QString &caption)
{
    QTreeWidgetItem *group = tree().AddNode(nullptr, caption, caption, 4, 4);
    // A group row has only its caption: it takes the whole row, not the narrow status column.
    group->setFirstColumnSpanned(true);
    return group;
}

QTreeWidgetItem *TimersView::addTimerHeader(QTreeWidgetItem *group, const QString &status)
{
    if (m_TimerCount == std::numeric_limits<qint32>::max())
        throw RunTimeError(ErrOverflow, QStringLiteral("Overflow"));
    ++m_TimerCount;
    int image = 0;
    if (status == QLatin1String("FINISHED"))
        image = 1;
    else if (status == QLatin1String("ERROR"))
        image = 2;
    else if (status == QLatin1String("ACTIVE"))
        image = 3;
    // A status the program doesn't know gets a node without image, so the timer still shows.
    QTreeWidgetItem *node = tree().AddNode(group, QString::number(m_TimerCount), QString(), image, image);
    if (image == 2)
        tree().SetNodeForeColor(node, QColor(255, 0, 0));
    return node;
}

void TimersView::Close()
{
    m_closing = true;
    if (m_reading)
        m_reading->store(true);
    m_list.Renew();
}

void TimersView::GetTimerList()
{
    Proc("frmQuillhavenSuite", "GetTimerList", [&] {
        if (m_reading)
            m_reading->store(true);
        const tv::AnswerTicket ticket = m_list.Renew();
        const auto reading = std::make_shared<std::atomic_bool>(false);
        m_reading = reading;
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        tree().Clear();
        m_TimerCount = 0;
        m_SingleTimerNode = addTop(Text(524));
        m_RepeatingTimerNode = addTop(Text(525));
        if (!ui::DoEvents() || !m_list.Holds(ticket))
            return; // a newer reading took the tree meanwhile, or the program is ending
        status(525);
        const tv::TimerListSource source{CurrentProfile->IP, CurrentProfile->UserName,
                                         CurrentProfile->Passwort, tv::ProfileHttpPort(),
                                         HttpClientSettings::current()};
        const tv::TimerListRead read =
            tv::ReadTimerListInWorker(source, QTimeZone::systemTimeZone(), reading);
        if (!m_list.Holds(ticket))
            return;
        if (!read.answered)
            MsgBox(&m_form, Text(2005) + CurrentProfile->IP + QStringLiteral("..."), QMessageBox::NoIcon);
        else if (read.refused)
            MsgBox(&m_form, Text(2004), QMessageBox::NoIcon);
        else
            CreateXMLFilmList(read, ticket);
        status(2002);
    });
}

void TimersView::CreateXMLFilmList(const tv::TimerListRead &read, const tv::AnswerTicket &ticket)
{
    Proc("frmQuillhavenSuite", "CreateXMLFilmList", [&] {
        if (!read.parsed)
            return;
        status(527);
        DisplayTimerListNode(read.timers, ticket);
    });
}

void TimersView::DisplayTimerListNode(const QList<tv::TimerListEntry> &timers, const tv::AnswerTicket &ticket)
{
    Proc("frmQuillhavenSuite", "DisplayTimerListNode", [&] {
        QTreeWidgetItem *single = m_SingleTimerNode;
        QTreeWidgetItem *repeating = m_RepeatingTimerNode;
        const tv::FillYield yield = tv::EventYield();
        for (const tv::TimerListEntry &entry : timers) {
            // The tree belongs to a newer reading now, or the program is ending.
            if (!yield() || !m_list.Holds(ticket))
                return;
            const tv::TimerRecord &timer = entry.record;
            QTreeWidgetItem *node =
                addTimerHeader(timer.type == QLatin1String("SINGLE") ? single : repeating, timer.status);
            tree().SetCellText(node, QStringLiteral("Action"), timer.action);
            tree().SetCellText(node, QStringLiteral("Channel"), timer.name);
            tree().SetCellText(node, QStringLiteral("Start"), entry.startText);
            tree().SetCellText(node, QStringLiteral("End"), entry.endText);
            tree().SetCellText(node, QStringLiteral("Description"), timer.description);
            tree().SetCellText(node, QStringLiteral("typedata"), timer.typedata);
            tree().SetCellText(node, QStringLiteral("iStart"), timer.start);
            tree().SetCellText(node, QStringLiteral("duration"), timer.duration);
            tree().SetCellText(node, QStringLiteral("Status"), timer.status);
            tree().SetCellText(node, QStringLiteral("Days"), timer.days);
            tree().SetCellText(node, QStringLiteral("After Event do"),
                               timer.postaction.isEmpty() ? Text(4540) : timer.postaction);
            tree().SetNodeTag(node, timer.reference);
        }
        // The steps after the rows each take milliseconds on a long list: events run before each.
        if (!yield() || !m_list.Holds(ticket))
            return;
        single->setExpanded(true);
        repeating->setExpanded(true);
        fitColumns([&] { return yield() && m_list.Holds(ticket); });
    });
}

// Columns with short cells (times, channel, action, days) grow to what their cells and caption
// need, so nothing is elided while the description has room; a width the user chose stays.
// Measuring a column reads up to a thousand rows: `goOn` lets events run before each column and
// ends the fitting once the tree shows another reading.
void TimersView::fitColumns(const std::function<bool()> &goOn)
{
    QTreeWidget *widget = m_form.tvwColumns;
    for (const char *key : {"Action", "Channel", "Start", "End", "Days", "After Event do"}) {
        if (!goOn())
            return;
        const int column = tree().ColumnIndex(QString::fromLatin1(key));
        if (widget->isColumnHidden(column) || m_userSized.contains(column))
            continue;
        const int before = widget->columnWidth(column);
        m_fitting = true;
        widget->resizeColumnToContents(column);
        if (widget->columnWidth(column) < before)
            widget->setColumnWidth(column, before);
        m_fitting = false;
    }
    fitDescription();
}

// The description takes the room the other columns leave, so the list needs no sideways scroll
// (which hid the status images after a click); a width the user chose stays.
void TimersView::fitDescription()
{
    QTreeWidget *widget = m_form.tvwColumns;
    const int description = tree().ColumnIndex(QStringLiteral("Description"));
    if (widget->isColumnHidden(description) || m_userSized.contains(description))
        return;
    int others = 0;
    for (int column = 0; column < widget->columnCount(); ++column)
        if (column != description && !widget->isColumnHidden(column))
            others += widget->columnWidth(column);
    m_fitting = true;
    widget->setColumnWidth(description, std::max(kDescriptionAtLeast, widget->viewport()->width() - others));
    m_fitting = false;
}

bool TimersView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_form.tvwColumns->viewport())
        fitDescription();
    return QObject::eventFilter(watched, event);
}

void TimersView::cToolbarTimerManager_ButtonClick(int index)
{
    const QString key = m_form.cToolbarTimerManager->ButtonKey(index);
    if (key == QLatin1String("AddNewTimer"))
        AddNewTimer();
    else if (key == QLatin1String("EditTimer"))
        EditTimer();
    else if (key == QLatin1String("CleanUpTimerlist"))
        CleanUpTimerList();
    else if (key == QLatin1String("DeleteTimer"))
        DeleteTimer(false);
    else if (key == QLatin1String("DeleteAllTimer"))
        DeleteAllTimer();
}

bool TimersView::isGroup(const QTreeWidgetItem *node)
{
    const QString caption = node->text(0).isEmpty() ? tree().NodeKey(node) : node->text(0);
    return !node->parent() && (caption == Text(524) || caption == Text(525));
}

void TimersView::AddNewTimer()
{
    const auto pass = m_commands.Enter();
    if (!pass)
        return;
    Proc("frmQuillhavenSuite", "AddNewTimer", [&] {
        tv::frmTimerEvent dialog(&m_form);
        dialog.Intitialize(CurrentProfile->IP, CurrentProfile->UserName, CurrentProfile->Passwort, true, 1);
        dialog.exec();
    });
    GetTimerList();
}

void TimersView::EditTimer()
{
    const auto pass = m_commands.Enter();
    if (!pass)
        return;
    Proc("frmQuillhavenSuite", "EditTimer", [&] {
        QTreeWidgetItem *node = tree().SelectedNode();
        if (!node || isGroup(node)) {
            MsgBox(&m_form, Text(530), QMessageBox::Critical);
            return;
        }
        auto cell = [&](const char *key) { return tree().CellText(node, QString::fromLatin1(key)); };
        if (cell("Status") != QLatin1String("ACTIVE")) {
            MsgBox(&m_form, Text(539) + QChar(13) + Text(540), QMessageBox::Critical);
            return;
        }
        // The list is read anew afterwards: the timer is found again by what identifies it.
        const TimerRow edited = rowOf(node);
        QString movedTo;
        {
            tv::frmEditTimerEvent dialog;
            dialog.Intitialize(CurrentProfile->IP, CurrentProfile->UserName, CurrentProfile->Passwort,
                               cell("iStart"), cell("typedata"), cell("duration"), cell("Description"),
                               cell("Channel"), tree().NodeTag(node), cell("Action"), cell("After Event do"),
                               node->parent()->text(0), cell("Days"));
            dialog.exec();
            movedTo = QString::number(dialog.fields().Start().toSecsSinceEpoch());
        }
        GetTimerList();
        // The edited timer stays selected, at its new start when it moved.
        QTreeWidgetItem *again = shownNode({edited.reference, movedTo, {}}, true);
        if (!again)
            again = shownNode({edited.reference, edited.start, {}}, true);
        if (again)
            m_form.tvwColumns->setCurrentItem(again);
    });
}

TimersView::TimerRow TimersView::rowOf(const QTreeWidgetItem *node)
{
    return {tree().NodeTag(node), tree().CellText(node, QStringLiteral("iStart")),
            tree().CellText(node, QStringLiteral("typedata"))};
}

QTreeWidgetItem *TimersView::shownNode(const TimerRow &row, bool anyType)
{
    for (QTreeWidgetItem *group : {m_SingleTimerNode, m_RepeatingTimerNode}) {
        for (int i = 0; group && i < group->childCount(); ++i) {
            QTreeWidgetItem *node = group->child(i);
            const TimerRow shown = rowOf(node);
            if (shown.reference == row.reference && shown.start == row.start &&
                (anyType || shown.typedata == row.typedata))
                return node;
        }
    }
    return nullptr;
}

void TimersView::DeleteTimer(bool force)
{
    const auto pass = m_commands.Enter();
    if (!pass)
        return;
    Proc("frmQuillhavenSuite", "DeleteTimer", [&] {
        QTreeWidgetItem *node = tree().SelectedNode();
        if (!node) {
            MsgBox(&m_form, QStringLiteral("No timer selected!"), QMessageBox::Critical);
            return;
        }
        // The node may be freed while a question or request waits: go on with the timer's identity.
        const TimerRow row = rowOf(node);
        const tv::CommandReceiver receiver;
        if (!force) {
            if (isGroup(node)) {
                MsgBox(&m_form, Text(530), QMessageBox::Critical);
                return;
            }
            if (MsgBox(&m_form, Text(529), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
                    QMessageBox::Yes ||
                receiver.Changed(&m_form) || !shownNode(row))
                return;
        }
        deleteTimer(row, receiver, force);
    });
}

void TimersView::deleteTimer(const TimerRow &row, const tv::CommandReceiver &receiver, bool force)
{
    const QString query = tv::TimerRequests::DeleteTimerEvent(row.reference, row.start, row.typedata, force);
    QString answer;
    {
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        status(531);
        answer = request(receiver.Profile(), query);
    }
    // An answer from the receiver of another profile no longer belongs to what the window shows.
    if (!receiver.StillActive()) {
        status(2002);
        return;
    }
    if (answer.isEmpty()) {
        MsgBox(&m_form, Text(2005) + receiver.Profile().IP, QMessageBox::NoIcon);
    } else if (answer.contains(QLatin1String("Error 401"))) {
        MsgBox(&m_form, Text(2004), QMessageBox::NoIcon);
    } else if (answer.contains(QLatin1String("Timer event deleted successfully."))) {
        status(2002);
        // The row leaves before the message, which would otherwise show it as still there.
        if (QTreeWidgetItem *node = shownNode(row))
            tree().RemoveNode(node);
        MsgBox(&m_form, Text(532), QMessageBox::Information);
        GetTimerList();
    } else if (answer.contains(QLatin1String("This timer event is currently active"))) {
        // Forced only while the same timer is still shown when the user says Yes.
        if (shownNode(row) &&
            MsgBox(&m_form, Text(533) + QChar(13) + QChar(13) + Text(534), QMessageBox::Question,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
            !receiver.Changed(&m_form) && shownNode(row))
            deleteTimer(row, receiver, true);
    } else {
        MsgBox(&m_form, Text(535), QMessageBox::Critical);
    }
    status(2002);
}

// A command on the whole list: sent under the hourglass, then the list is read again unless the
// login was refused.
void TimersView::sendListCommand(int statusText, const QString &pathAndQuery,
                                 const tv::CommandReceiver &receiver)
{
    if (receiver.Changed(&m_form))
        return;
    QString answer;
    {
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        status(statusText);
        answer = request(receiver.Profile(), pathAndQuery);
    }
    if (!receiver.StillActive()) {
        status(2002);
        return;
    }
    if (answer.contains(QLatin1String("Error 401")))
        MsgBox(&m_form, Text(2004), QMessageBox::NoIcon);
    else
        GetTimerList();
    status(2002);
}

void TimersView::CleanUpTimerList()
{
    const auto pass = m_commands.Enter();
    if (!pass)
        return;
    Proc("frmQuillhavenSuite", "CleanUpTimerList",
         [&] { sendListCommand(528, QStringLiteral("/cleanupTimerList"), tv::CommandReceiver()); });
}

void TimersView::DeleteAllTimer()
{
    const auto pass = m_commands.Enter();
    if (!pass)
        return;
    Proc("frmQuillhavenSuite", "DeleteAllTimer", [&] {
        // The question was about the timers of the receiver shown now.
        const tv::CommandReceiver receiver;
        if (MsgBox(&m_form, Text(537), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return;
        sendListCommand(538, QStringLiteral("/clearTimerList"), receiver);
    });
}

void TimersView::AddToTimerlist(const QString &title, const QString &channel, const QString &reference,
                                const QString &start, const QString &duration)
{
    tv::AddToTimerlist(&m_form, title, channel, reference, start, duration);
}

} // namespace qhs
