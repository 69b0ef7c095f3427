#include "tv/TimersView.h"

#include "core/errors/ErrorPattern.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/ScreenPointer.h"
#include "core/settings/ProgramState.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/ColumnTree.h"
#include "platform/ui/Toolbar.h"
#include "tv/TimerDialogSupport.h"
#include "tv/TimerRequests.h"
#include "tv/TimerTimes.h"
#include "tv/frmAddTimerEvent.h"
#include "tv/frmEditTimerEvent.h"
#include "tv/frmTimerEvent.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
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
        tree().SetFirstColumn(QStringLiteral("Satus"), 150);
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
    });
}

QString TimersView::request(const QString &pathAndQuery) const
{
    return tv::ReceiverRequest(CurrentProfile->IP, pathAndQuery, CurrentProfile->UserName,
                               CurrentProfile->Passwort, tv::ProfileHttpPort());
}

void TimersView::status(int textId)
{
    m_form.StatusBar1Panel1->setText(Text(textId));
}

QTreeWidgetItem *TimersView::addTop(const QString &caption)
{
    return tree().AddNode(nullptr, caption, caption, 4, 4);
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

void TimersView::GetTimerList()
{
    Proc("frmQuillhavenSuite", "GetTimerList", [&] {
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        tree().Clear();
        m_TimerCount = 0;
        m_SingleTimerNode = addTop(Text(524));
        m_RepeatingTimerNode = addTop(Text(525));
        QCoreApplication::processEvents();
        status(525);
        const QString answer = request(QStringLiteral("/xml/timers"));
        if (answer.isEmpty())
            MsgBox(&m_form, Text(2005) + CurrentProfile->IP + QStringLiteral("..."), QMessageBox::NoIcon);
        else if (answer.contains(QLatin1String("Error 401")))
            MsgBox(&m_form, Text(2004), QMessageBox::NoIcon);
        else
            CreateXMLFilmList(answer);
        status(2002);
    });
}

void TimersView::CreateXMLFilmList(const QString &answer)
{
    Proc("frmQuillhavenSuite", "CreateXMLFilmList", [&] {
        bool parsed = false;
        const QList<tv::TimerRecord> timers = tv::ReadTimerList(answer, parsed);
        if (!parsed)
            return;
        status(527);
        DisplayTimerListNode(timers);
    });
}

void TimersView::DisplayTimerListNode(const QList<tv::TimerRecord> &timers)
{
    Proc("frmQuillhavenSuite", "DisplayTimerListNode", [&] {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        for (const tv::TimerRecord &timer : timers) {
            const bool single = timer.type == QLatin1String("SINGLE");
            QTreeWidgetItem *node =
                addTimerHeader(single ? m_SingleTimerNode : m_RepeatingTimerNode, timer.status);
            tree().SetCellText(node, QStringLiteral("Action"), timer.action);
            tree().SetCellText(node, QStringLiteral("Channel"), timer.name);
            tree().SetCellText(node, QStringLiteral("Start"),
                               tv::TimerTimes::ListTimeText(timer.start, QString(), single, zone));
            tree().SetCellText(node, QStringLiteral("End"),
                               tv::TimerTimes::ListTimeText(timer.start, timer.duration, single, zone));
            tree().SetCellText(node, QStringLiteral("Description"), timer.description);
            tree().SetCellText(node, QStringLiteral("typedata"), timer.typedata);
            tree().SetCellText(node, QStringLiteral("iStart"), timer.start);
            tree().SetCellText(node, QStringLiteral("duration"), timer.duration);
            tree().SetCellText(node, QStringLiteral("Status"), timer.status);
            tree().SetCellText(node, QStringLiteral("Days"), timer.days);
            tree().SetCellText(node, QStringLiteral("After Event do"),
                               timer.postaction.isEmpty() ? QStringLiteral("Nothing") : timer.postaction);
            tree().SetNodeTag(node, timer.reference);
        }
        m_SingleTimerNode->setExpanded(true);
        m_RepeatingTimerNode->setExpanded(true);
    });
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
    Proc("frmQuillhavenSuite", "AddNewTimer", [&] {
        tv::frmTimerEvent dialog(&m_form);
        dialog.Intitialize(CurrentProfile->IP, CurrentProfile->UserName, CurrentProfile->Passwort, true, 1);
        dialog.exec();
    });
    GetTimerList();
}

void TimersView::EditTimer()
{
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
        {
            tv::frmEditTimerEvent dialog;
            dialog.Intitialize(CurrentProfile->IP, CurrentProfile->UserName, CurrentProfile->Passwort,
                               cell("iStart"), cell("typedata"), cell("duration"), cell("Description"),
                               cell("Channel"), tree().NodeTag(node), cell("Action"), cell("After Event do"),
                               node->parent()->text(0), cell("Days"));
            dialog.exec();
        }
        GetTimerList();
    });
}

void TimersView::DeleteTimer(bool force)
{
    Proc("frmQuillhavenSuite", "DeleteTimer", [&] { deleteTimer(tree().SelectedNode(), force); });
}

void TimersView::deleteTimer(QTreeWidgetItem *node, bool force)
{
    if (!node) {
        MsgBox(&m_form, QStringLiteral("No timer selected!"), QMessageBox::Critical);
        return;
    }
    const QString query = tv::TimerRequests::DeleteTimerEvent(
        tree().NodeTag(node), tree().CellText(node, QStringLiteral("iStart")),
        tree().CellText(node, QStringLiteral("typedata")), force);
    if (!force) {
        if (isGroup(node)) {
            MsgBox(&m_form, Text(530), QMessageBox::Critical);
            return;
        }
        if (MsgBox(&m_form, Text(529), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return;
    }
    QString answer;
    {
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        status(531);
        answer = request(query);
    }
    if (answer.isEmpty()) {
        MsgBox(&m_form, Text(2005) + CurrentProfile->IP, QMessageBox::NoIcon);
    } else if (answer.contains(QLatin1String("Error 401"))) {
        MsgBox(&m_form, Text(2004), QMessageBox::NoIcon);
    } else if (answer.contains(QLatin1String("Timer event deleted successfully."))) {
        status(2002);
        MsgBox(&m_form, Text(532), QMessageBox::Information);
        GetTimerList();
    } else if (answer.contains(QLatin1String("This timer event is currently active"))) {
        if (MsgBox(&m_form, Text(533) + QChar(13) + QChar(13) + Text(534), QMessageBox::Question,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            deleteTimer(node, true);
    } else {
        MsgBox(&m_form, Text(535), QMessageBox::Critical);
    }
    status(2002);
}

// A command on the whole list: sent under the hourglass, then the list is read again unless the
// login was refused.
void TimersView::sendListCommand(int statusText, const QString &pathAndQuery)
{
    QString answer;
    {
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        status(statusText);
        answer = request(pathAndQuery);
    }
    if (answer.contains(QLatin1String("Error 401")))
        MsgBox(&m_form, Text(2004), QMessageBox::NoIcon);
    else
        GetTimerList();
    status(2002);
}

void TimersView::CleanUpTimerList()
{
    Proc("frmQuillhavenSuite", "CleanUpTimerList",
         [&] { sendListCommand(528, QStringLiteral("/cleanupTimerList")); });
}

void TimersView::DeleteAllTimer()
{
    Proc("frmQuillhavenSuite", "DeleteAllTimer", [&] {
        if (MsgBox(&m_form, Text(537), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return;
        sendListCommand(538, QStringLiteral("/clearTimerList"));
    });
}

void TimersView::AddToTimerlist(const QString &title, const QString &channel, const QString &reference,
                                const QString &start, const QString &duration)
{
    tv::AddToTimerlist(&m_form, title, channel, reference, start, duration);
}

} // namespace qhs
