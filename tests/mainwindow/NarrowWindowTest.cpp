// The window at every size it can be given, down to the least it allows: every control lies whole
// inside the window and its pane, and every list shows a readable first column (the EPG lists their
// titles as well, the search's hits too).
#include "tests/mainwindow/MainWindowFixture.h"

#include "platform/ui/Grid.h"
#include "platform/ui/Toolbar.h"
#include "tests/mainwindow/Controls.h"
#include "tv/EpgDisplay.h"
#include "tv/EpgRecords.h"

#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

using namespace qhs;

namespace mainwindowtest {

namespace {

// The parts a user reads or presses, and the window's bars.
bool isControlOrBar(const QWidget *part)
{
    return isControl(part) || qobject_cast<const ui::Toolbar *>(part);
}

// The part of `widget` that its ancestors up to the window leave in sight, in window coordinates.
QRect sightOf(const QWidget *widget)
{
    QRect sight(widget->mapTo(widget->window(), QPoint()), widget->size());
    for (const QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        sight &= QRect(up->mapTo(up->window(), QPoint()), up->size());
    return sight & widget->window()->rect();
}

// How wide a list shows a column: the part of it inside the viewport.
int shownWidth(const QAbstractItemView &list, const QHeaderView &header, int column)
{
    const int left = header.sectionViewportPosition(column);
    const QRect shown = QRect(left, 0, header.sectionSize(column), 1) & list.viewport()->rect();
    return shown.width();
}

int firstShownColumn(const QHeaderView &header)
{
    for (int visual = 0; visual < header.count(); ++visual)
        if (!header.isSectionHidden(header.logicalIndex(visual)))
            return header.logicalIndex(visual);
    return -1;
}

// Hits of an EPG search as the receiver gives them: long titles, channel names of a few words.
std::vector<tv::EpgSearchHit> searchHits()
{
    std::vector<tv::EpgSearchHit> hits;
    const char *const titles[] = {"Tatort: Borowski und der Schatten des Mondes",
                                  "Tatort: Der Fluch des Geldes", "Tatort: Im toten Winkel"};
    const char *const channels[] = {"Das Erste HD", "ONE HD", "NDR FS NDS HD"};
    for (int i = 0; i < 3; ++i) {
        tv::EpgSearchHit hit;
        hit.reference = QStringLiteral("1:0:19:283D:3FB:1:C00000:0:0:0:");
        hit.name = QString::fromLatin1(channels[i]);
        hit.title = QString::fromLatin1(titles[i]);
        hit.start = QStringLiteral("1797534900");
        hit.duration = QStringLiteral("5400");
        hit.localDay = QDate(2026, 12, 17);
        hit.localStart = QStringLiteral("17.12.2026 - 2%1:15").arg(i);
        hits.push_back(hit);
    }
    return hits;
}

// The width a grid's cell needs to show `text` whole in the cells' font.
int neededWidth(const ui::Grid &grid, const QString &text)
{
    const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 4;
    QFont font(grid.window()->font().family());
    font.setPointSize(8);
    return QFontMetrics(font).horizontalAdvance(text) + margin;
}

} // namespace

// The EPG search's hits in a narrow window: the titles stay readable and the times show whole.
TEST_F(MainWindowTest, TheEpgSearchShowsItsTimesWholeAndItsTitlesReadableInANarrowWindow)
{
    frmQuillhavenSuite &form = open(1000, 700);
    coretest::ModalAnswerer answerer;
    form.cToolbarEPG->ClickButton(form.cToolbarEPG->ButtonIndex(QStringLiteral("SearchEPGList")));
    ui::Grid &search = *form.grdThisEPGSearch;
    ASSERT_FALSE(search.isHidden());
    const auto hits = searchHits();
    const int readable = ui::Grid::ReadableCharsAtLeast * form.fontMetrics().averageCharWidth();
    const int time = search.ColumnIndex(QStringLiteral("uhrzeit")) - 1;
    const int title = search.ColumnIndex(QStringLiteral("sendung")) - 1;
    // Searched in a wide window that is then narrowed, and searched in the narrow one.
    for (const QSize searchedAt : {QSize(1000, 700), QSize(722, 640)}) {
        form.resize(searchedAt);
        testsupport::settle(100);
        ASSERT_EQ(tv::DisplayNodeSearchEPG(search, hits, {form.font().family(), QString(), {}}),
                  tv::EpgFill::Rows);
        for (const QSize size : {QSize(722, 640), QSize(1000, 700), QSize(722, 640)}) {
            SCOPED_TRACE(QStringLiteral("searched at %1x%2, shown at %3x%4")
                             .arg(searchedAt.width())
                             .arg(searchedAt.height())
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            form.resize(size);
            testsupport::settle(100);
            EXPECT_GE(shownWidth(search, *search.horizontalHeader(), time),
                      neededWidth(search, hits[0].localStart));
            EXPECT_GE(shownWidth(search, *search.horizontalHeader(), title), readable);
        }
    }
}

TEST_F(MainWindowTest, EveryControlLiesInsideTheWindowAndEveryListStaysReadableAtAnySize)
{
    frmQuillhavenSuite &form = open(1000, 700);
    // The timer view says in a message box that there is no receiver; each is closed.
    coretest::ModalAnswerer answerer;
    const QSize least = form.minimumSize();
    EXPECT_GT(least.width(), 0) << "the window allows any size";
    // A list's first column, and the EPG's titles, show at least this many characters.
    const int readable = ui::Grid::ReadableCharsAtLeast * form.fontMetrics().averageCharWidth();
    struct View
    {
        const char *key;
        qint32 view;
    };
    const View views[] = {{"Vistrel", 1}, {"Marrowby", 2}, {"TimerManager", 3}, {"Corvath", 4}};
    // The EPG pane shows the search's list (its columns stand without hits).
    form.cToolbarEPG->ClickButton(form.cToolbarEPG->ButtonIndex(QStringLiteral("SearchEPGList")));
    ASSERT_FALSE(form.grdThisEPGSearch->isHidden());
    for (const QSize size : {least, QSize(722, 640), QSize(800, 600), QSize(1024, 700), QSize(640, 480)}) {
        form.resize(size);
        testsupport::settle(100);
        // No size below the least the window allows.
        ASSERT_GE(form.width(), least.width());
        ASSERT_GE(form.height(), least.height());
        for (const View &v : views) {
            SCOPED_TRACE(QStringLiteral("%1x%2, view %3")
                             .arg(form.width())
                             .arg(form.height())
                             .arg(QString::fromLatin1(v.key))
                             .toStdString());
            form.cToolbarHaupt->ClickButton(form.cToolbarHaupt->ButtonIndex(QString::fromLatin1(v.key)));
            testsupport::settle(50);
            ASSERT_EQ(form.CurrentView, v.view);
            for (const QWidget *part : form.findChildren<QWidget *>()) {
                if (!isControlOrBar(part) || !part->isVisible() || part->window() != &form)
                    continue;
                const QRect whole(part->mapTo(&form, QPoint()), part->size());
                EXPECT_EQ(sightOf(part), whole)
                    << part->objectName().toStdString() << " at " << rectText(whole).toStdString()
                    << ", in sight " << rectText(sightOf(part)).toStdString();
            }
            for (const QAbstractItemView *list : form.findChildren<QAbstractItemView *>()) {
                if (!list->isVisible() || list->window() != &form || list->objectName().isEmpty())
                    continue;
                auto *tree = qobject_cast<const QTreeWidget *>(list);
                auto *grid = qobject_cast<const ui::Grid *>(list);
                const QHeaderView *header = tree ? tree->header() : grid ? grid->horizontalHeader() : nullptr;
                if (!header)
                    continue;
                // The queue's first column is its status icon: its name is what a user reads.
                QList<int> columns{list == form.grdDownloadQueue
                                       ? grid->ColumnIndex(QStringLiteral("Name")) - 1
                                       : firstShownColumn(*header)};
                if (list == form.grdThisEPG || list == form.grdThisEPGSearch)
                    columns << grid->ColumnIndex(QStringLiteral("sendung")) - 1;
                for (int column : columns)
                    EXPECT_GE(shownWidth(*list, *header, column), readable)
                        << list->objectName().toStdString() << " column " << column;
            }
        }
    }
    form.cToolbarHaupt->ClickButton(form.cToolbarHaupt->ButtonIndex(QStringLiteral("Vistrel")));
}

} // namespace mainwindowtest
