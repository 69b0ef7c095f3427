// The add-timer dialog's bouquets, channels and zap.
#include "core/errors/ErrorPattern.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/ScreenPointer.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/Grid.h"
#include "servers/common/QueryValue.h"
#include "tv/TimerListXml.h"
#include "tv/TimerRequests.h"
#include "tv/frmTimerEvent.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <pugixml.hpp>

namespace qhs::tv {

namespace {

bool named(const pugi::xml_node &node, const char *name)
{
    // Matches element nodes only, so a text or comment node never counts as a tag of that name.
    return node.type() == pugi::node_element && qstrcmp(node.name(), name) == 0;
}

QString text(const pugi::xml_node &node)
{
    // Element text read as UTF-8 with its HTML entities decoded; an element without text gives an
    // empty string.
    return DecodeHtmlEntities(QString::fromUtf8(node.text().get()));
}

} // namespace

void frmTimerEvent::GetChannels(const QString &ip, const QString &userName, const QString &passwort,
                                qint16 bouquetNumber)
{
    Proc("frmTimerEvent", "GetChannels", [&] {
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        // A false DoEvents means the program is ending, so nothing is asked. An empty answer is
        // reported with message 2005 and the IP; a body containing "Error 401" gets the
        // refused-login message 2004.
        if (!ui::DoEvents())
            return;
        const QString answer = ReceiverRequest(ip, QStringLiteral("/xml/services?mode=0&submode=4"), userName,
                                               passwort, ProfileHttpPort());
        if (answer.isEmpty())
            MsgBox(this, Text(2005) + ip, QMessageBox::Critical);
        else if (answer.contains(QLatin1String("Error 401")))
            MsgBox(this, Text(2004), QMessageBox::Critical);
        else
            CreateXMLChannelList(answer, bouquetNumber);
    });
}

void frmTimerEvent::CreateXMLChannelList(const QString &answer, qint16 bouquetNumber)
{
    Proc("frmTimerEvent", "CreateXMLChannelList", [&] {
        // The services list escapes "&" twice; a bare one is escaped and the entities left decoded once.
        const QByteArray bytes = ByteText::ToBytes(CleanReceiverXml(answer));
        pugi::xml_document document;
        document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                             pugi::encoding_utf8);

        grdThis->SetRedraw(false);
        grdThis->Clear();
        const QFont font(this->font().family(), 8);
        int bouquets = 0;
        // The window's events run between entries; once the program ends, the fill stops.
        bool goOn = true;
        // Expected shape: bouquets, then bouquet elements holding reference, name and service
        // children, with each service holding its own reference and name.
        for (pugi::xml_node list = document.first_child(); goOn && list; list = list.next_sibling()) {
            if (!named(list, "bouquets") || !list.first_child())
                continue;
            for (pugi::xml_node bouquet = list.first_child(); goOn && bouquet;
                 bouquet = bouquet.next_sibling()) {
                if (!named(bouquet, "bouquet") || !bouquet.first_child())
                    continue;
                // Each bouquet and each service starts from empty values.
                QString bouquetRef;
                // Children are read in order: a bouquet's reference must come before its name, or
                // cboBouquetRef gets an empty entry for it.
                for (pugi::xml_node child = bouquet.first_child(); child; child = child.next_sibling()) {
                    goOn = ui::DoEvents();
                    if (!goOn)
                        break;
                    if (named(child, "reference")) {
                        bouquetRef = text(child);
                    } else if (named(child, "name")) {
                        if (m_FillBouquets) {
                            cboBouquet->blockSignals(true);
                            cboBouquet->addItem(text(child));
                            cboBouquet->blockSignals(false);
                            cboBouquetRef->addItem(bouquetRef);
                        }
                        // Bouquets are counted by their names, from 1. So with bouquetNumber 2,
                        // the services met after the second name and before the third are listed.
                        ++bouquets;
                    } else if (named(child, "service") && child.first_child()) {
                        QString channelRef, channelName;
                        for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
                            if (named(item, "reference"))
                                channelRef = text(item);
                            else if (named(item, "name"))
                                channelName = text(item);
                        }
                        // A service without a reference can't be recorded: no row for it.
                        if (bouquets == bouquetNumber && !channelRef.isEmpty()) {
                            const int row = grdThis->AddRow();
                            grdThis->CellDetails(row, 1, channelName, 0x40020, -1, QColor(),
                                                 QColor(Qt::black), font);
                            grdThis->SetCellValue(row, 2, channelRef);
                        }
                    }
                }
            }
        }
        // Only a fill that ran to the end selects a row. Row 1 is chosen with signals blocked so
        // that grdThis_SelectionChange fetches no EPG here; Intitialize does that next. The combo
        // index is bouquetNumber - 1 because bouquets count from 1.
        if (goOn && grdThis->Rows() > 0) {
            grdThis->blockSignals(true);
            grdThis->SetSelectedRow(1);
            grdThis->blockSignals(false);
            cboBouquet->blockSignals(true);
            cboBouquet->setCurrentIndex(bouquetNumber - 1);
            cboBouquet->blockSignals(false);
            cboBouquetRef->setCurrentIndex(bouquetNumber - 1);
        }
        grdThis->SetRedraw(true);
    });
}

void frmTimerEvent::cboBouquet_Click()
{
    // A negative index means the combos are still empty.
    if (m_Initialising || cboBouquetRef->currentIndex() < 0)
        return;
    Proc("frmTimerEvent", "cboBouquet_Click", [&] {
        cboBouquetRef->setCurrentIndex(cboBouquet->currentIndex());
        grdThis->SetRedraw(false);
        grdThis->Clear();
        grdThis->SetRedraw(true);
        grdThisEPG->SetRedraw(false);
        grdThisEPG->Clear();
        grdThisEPG->SetRedraw(true);
        // Reloads through Intitialize with firstLoad false, so the bouquet list stays and only the
        // channels of bouquet index + 1 are read. The timer fields go back to their defaults too.
        Intitialize(m_IP, m_UserName, m_Passwort, false, qint16(cboBouquetRef->currentIndex() + 1));
    });
}

void frmTimerEvent::grdThis_SelectionChange()
{
    if (m_Initialising)
        return;
    Proc("frmTimerEvent", "grdThis_SelectionChange", [&] {
        const int row = grdThis->SelectedRow();
        // Row 0 means no channel: the timer loses its channel and Text2 shows n/a.
        if (row > 0) {
            GetChannelEPG(m_IP, m_UserName, m_Passwort, grdThis->CellValue(row, 2).toString());
            SetTimerData();
        } else {
            m_ChannelRef.clear();
            m_ChannelName.clear();
            Text2->setText(QStringLiteral("n/a"));
        }
    });
}

void frmTimerEvent::Command4_Click()
{
    Proc("frmTimerEvent", "Command4_Click", [&] {
        const int row = grdThis->SelectedRow();
        // Does nothing when no channel is selected.
        if (row > 0) {
            GetChannelEPG(m_IP, m_UserName, m_Passwort, grdThis->CellValue(row, 2).toString());
            SetTimerData();
        }
    });
}

void frmTimerEvent::Command5_Click()
{
    Proc("frmTimerEvent", "Command5_Click", [&] {
        if (!ui::DoEvents())
            return;
        const int row = grdThis->SelectedRow();
        // Without a selected channel, message 309 is shown and nothing is sent.
        if (row <= 0) {
            MsgBox(this, Text(309), QMessageBox::Critical);
            return;
        }
        const QString reference = grdThis->CellValue(row, 2).toString();
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        // The zap answer is not read.
        ReceiverRequest(m_IP, QStringLiteral("/cgi-bin/zapTo?path=") + TimerRequests::Value(reference),
                        m_UserName, m_Passwort, ProfileHttpPort());
        // The receiver needs a moment on the new channel before its EPG is there; the window keeps
        // painting meanwhile, but takes no input.
        setEnabled(false);
        QEventLoop wait7s;
        // The timer belongs to the loop and quits it after m_zapWaitMs, 7000 by default; the loop
        // still handles painting and timers meanwhile.
        QTimer::singleShot(m_zapWaitMs, &wait7s, &QEventLoop::quit);
        wait7s.exec(QEventLoop::ExcludeUserInputEvents);
        setEnabled(true);
        // The program may have begun to end during the wait.
        if (!ui::DoEvents())
            return;
        GetChannelEPG(m_IP, m_UserName, m_Passwort, reference);
        SetTimerData();
    });
}

} // namespace qhs::tv
