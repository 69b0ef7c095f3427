/*
 * Measures, with the widgets' own styles and font metrics, the texts that a window's shown
 * controls, list cells, headers, status bar labels and tabs cut off. Each check walks the window's
 * child widgets and skips any that are hidden or belong to another top-level window. It compares
 * the room a part gives its text with the room the text needs, and emits one readable line per
 * shortfall. cutTextsOnEveryTab repeats cutTexts with each tab selected in turn, so controls on
 * pages that are not shown are measured as well.
 */
#include "tests/mainwindow/TextFit.h"

#include "tests/support/WaitFor.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTreeView>
#include <algorithm>

namespace mainwindowtest {

namespace {

// A part without an object name is reported by its class name, so two unnamed parts of one class
// give the same prefix.
QString partName(const QWidget *part)
{
    return part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className())
                                        : part->objectName();
}

int textWidth(const QWidget *part, const QString &text)
{
    // TextShowMnemonic measures an '&' marker the way it is drawn, as an underline and not as a
    // character.
    return part->fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

// The room the text needs beside the control's own parts; 0 where the control shows no text.
int neededWidth(const QWidget *part, QString &text)
{
    // `text` is an out parameter: it receives the text that was measured, even where 0 is
    // returned, and it stays untouched for other kinds of widget.
    if (const auto *push = qobject_cast<const QPushButton *>(part)) {
        // The style draws the label centred in its contents rect and cuts what does not fit there:
        // the button needs as much more than its width as its text (and icon) is wider than that rect.
        text = push->text();
        if (text.isEmpty())
            return 0;
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = text;
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        const int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
        // Example: a button 80 px wide whose contents rect is 64 px and whose text is 70 px needs
        // 80 - 64 + 70 = 86 px, so it is reported as cut; an icon adds its width plus 4 px.
        return push->width() - room + textWidth(push, text) + icon;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(part)) {
        text = button->text();
        return text.isEmpty() ? 0 : button->sizeHint().width();
    }
    if (const auto *label = qobject_cast<const QLabel *>(part)) {
        text = label->text();
        // A wrapped label grows in height and not in width; cutTexts checks its height separately.
        if (text.isEmpty() || label->wordWrap())
            return 0;
        return label->sizeHint().width();
    }
    if (const auto *group = qobject_cast<const QGroupBox *>(part)) {
        text = group->title();
        // A group box is measured against its minimum size hint, which covers the title together
        // with the frame.
        return text.isEmpty() ? 0 : group->minimumSizeHint().width();
    }
    return 0;
}

QString cutLine(const QWidget *part, const QString &text, const char *what, int has, int needs)
{
    // Each .arg call fills the lowest-numbered marker that is left, so `has` lands in %3 and
    // `what` in %4: "tree: "x" is 80 px wide, its text needs 90".
    return QStringLiteral("%1: \"%2\" is %3 px %4, its text needs %5")
        .arg(partName(part), text)
        .arg(has)
        .arg(QString::fromLatin1(what))
        .arg(needs);
}

// The room a cell leaves its text, as the view's style lays out the cell: a spanned first cell
// reaches to the last column.
int textRoom(const QTreeView *tree, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.widget = tree;
    option.rect = tree->visualRect(index);
    // A spanned first cell reaches the header's full length, shifted by the header's scroll offset
    // into viewport coordinates.
    if (tree->isFirstColumnSpanned(index.row(), index.parent()))
        option.rect.setRight(tree->header()->length() - tree->header()->offset() - 1);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = index.data(Qt::DisplayRole).toString();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Without an icon size set on the view, the decoration is sized as a square of the style's
    // small icon size.
    const QSize iconSize =
        tree->iconSize().isValid()
            ? tree->iconSize()
            : QSize(1, 1) * tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    if (const QIcon icon = decoration.value<QIcon>(); !icon.isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.icon = icon;
        option.decorationSize = icon.actualSize(iconSize);
    } else if (const QPixmap pixmap = decoration.value<QPixmap>(); !pixmap.isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = pixmap.deviceIndependentSize().toSize();
    }
    // Example: a text rect 120 px wide with a focus frame margin of 2 leaves 120 - 2 * 3 = 114 px.
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    return tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree).width() - 2 * margin;
}

// The cells of a column of the tree's top rows that cut their texts.
QStringList cutCells(const QTreeView *tree, int column, const char *what)
{
    QStringList cut;
    // The callers pass only trees that have a model, so dereferencing it here is guarded.
    const QAbstractItemModel &model = *tree->model();
    for (int row = 0; row < model.rowCount(tree->rootIndex()); ++row) {
        const QModelIndex index = model.index(row, column, tree->rootIndex());
        const QString text = index.data(Qt::DisplayRole).toString();
        // Only rows directly under the root index are checked; rows that are empty or hidden
        // cannot cut anything.
        if (text.isEmpty() || tree->isRowHidden(row, tree->rootIndex()))
            continue;
        const int room = textRoom(tree, index);
        const int need = tree->fontMetrics().horizontalAdvance(text);
        if (need > room)
            cut << cutLine(tree, text, what, room, need);
    }
    return cut;
}

// The header captions a header cuts.
QStringList cutHeaderCaptions(const QHeaderView *header)
{
    QStringList cut;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
        const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
        if (header->isSectionHidden(section) || header->sectionSize(section) == 0 || text.isEmpty())
            continue;
        // The header's margin is taken from both sides of the section.
        const int room = header->sectionSize(section) - 2 * margin;
        const int need = header->fontMetrics().horizontalAdvance(text);
        if (need > room)
            cut << cutLine(header->parentWidget(), text, "wide in its column header", room, need);
    }
    return cut;
}

} // namespace

QStringList cutColumns(const QWidget *window)
{
    QStringList cut;
    for (const QTreeView *tree : window->findChildren<QTreeView *>()) {
        const QHeaderView *header = tree->header();
        // Only lists shown in this window with a visible header are checked.
        if (!tree->isVisible() || tree->window() != window || !tree->model() || header->isHidden())
            continue;
        cut << cutHeaderCaptions(header);
        const QAbstractItemModel &model = *tree->model();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            // The viewport position includes horizontal scrolling, so a column scrolled partly out
            // of view is reported as ending past the list.
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            if (right > tree->viewport()->width())
                cut << QStringLiteral("%1: the column \"%2\" ends at %3 px, past the list's %4 px")
                           .arg(partName(tree), model.headerData(column, Qt::Horizontal).toString())
                           .arg(right)
                           .arg(tree->viewport()->width());
            // Cells of the first column are not checked here; cutCaptions covers its top rows.
            if (column > 0)
                cut << cutCells(tree, column, "wide in its column");
        }
    }
    // Identical lines, such as those of two unnamed lists with the same caption, are kept once.
    cut.removeDuplicates();
    return cut;
}

QStringList cutCaptions(const QWidget *window)
{
    QStringList cut;
    const auto shown = [window](const QWidget *part) {
        return part->isVisible() && part->window() == window;
    };
    for (const QTreeView *tree : window->findChildren<QTreeView *>()) {
        if (shown(tree) && tree->model())
            cut << cutCells(tree, 0, "wide in its top row");
    }
    // Every horizontal header is checked, including the headers of lists that cutColumns also
    // checks.
    for (const QHeaderView *header : window->findChildren<QHeaderView *>())
        if (shown(header) && header->orientation() == Qt::Horizontal && header->model())
            cut << cutHeaderCaptions(header);
    for (const QStatusBar *bar : window->findChildren<QStatusBar *>()) {
        if (!shown(bar))
            continue;
        for (const QLabel *label : bar->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const int width = label->contentsRect().width();
            // A wrapped label is measured by the height its width gives; an unwrapped one is
            // measured by its line's width against its contents rect.
            if (label->wordWrap() && label->heightForWidth(label->width()) > label->height())
                cut << cutLine(label, label->text(), "high", label->height(),
                               label->heightForWidth(label->width()));
            else if (!label->wordWrap() && label->fontMetrics().horizontalAdvance(label->text()) > width)
                cut << cutLine(label, label->text(), "wide", width,
                               label->fontMetrics().horizontalAdvance(label->text()));
        }
    }
    return cut;
}

QStringList tallStatusBars(const QWidget *window)
{
    QStringList tall;
    for (const QStatusBar *bar : window->findChildren<QStatusBar *>()) {
        if (!bar->isVisible() || bar->window() != window)
            continue;
        // The bar is as high as its tallest part.
        int others = 0;
        // Only direct children that are not labels count, for example a progress bar or a button.
        for (const QWidget *part : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (part->isVisible() && !qobject_cast<const QLabel *>(part))
                others = std::max(others, part->sizeHint().height());
        for (const QLabel *label : bar->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const int needs = std::max(others, label->wordWrap() ? label->heightForWidth(label->width())
                                                                 : label->sizeHint().height());
            // Example: other parts needing 22 px and a label whose text needs 18 px give a need of
            // 22, so a label 30 px high is reported.
            if (label->height() > needs)
                tall << cutLine(label, label->text(), "high", label->height(), needs);
        }
    }
    return tall;
}

QStringList cutTexts(const QWidget *window)
{
    QStringList cut;
    for (const QWidget *part : window->findChildren<QWidget *>()) {
        if (!part->isVisible() || part->window() != window)
            continue;
        QString text;
        const int need = neededWidth(part, text);
        // Parts that neededWidth does not know return 0, which never exceeds a width.
        if (need > part->width())
            cut << QStringLiteral("%1: \"%2\" is %3 px wide, its text needs %4")
                       .arg(partName(part), text)
                       .arg(part->width())
                       .arg(need);
        // A wrapped label is as high as its lines.
        if (const auto *label = qobject_cast<const QLabel *>(part);
            label && label->wordWrap() && !label->text().isEmpty() &&
            label->heightForWidth(label->width()) > label->height())
            cut << QStringLiteral("%1: \"%2\" is %3 px high, its lines need %4")
                       .arg(partName(part), label->text())
                       .arg(label->height())
                       .arg(label->heightForWidth(label->width()));
        if (const auto *tabs = qobject_cast<const QTabBar *>(part))
            for (int tab = 0; tab < tabs->count(); ++tab) {
                // A tab needs its caption plus the style's horizontal tab space.
                const int tabNeed = textWidth(tabs, tabs->tabText(tab)) +
                                    tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
                // A tab that reaches past the bar's own rectangle is reported even when it is wide
                // enough.
                if (tabs->tabRect(tab).width() < tabNeed || !tabs->rect().contains(tabs->tabRect(tab)))
                    cut << QStringLiteral(
                               "%1: the tab \"%2\" is %3 px wide, its text needs %4; the bar is %5 px")
                               .arg(partName(part), tabs->tabText(tab))
                               .arg(tabs->tabRect(tab).width())
                               .arg(tabNeed)
                               .arg(tabs->width());
            }
    }
    return cut;
}

QStringList cutTextsOnEveryTab(QWidget *window)
{
    QStringList cut = cutTexts(window);
    for (QTabBar *tabs : window->findChildren<QTabBar *>()) {
        // Bars are found once, before any tab changes; a bar on a page that is not shown when it
        // is reached is skipped.
        if (!tabs->isVisible() || tabs->window() != window)
            continue;
        const int first = tabs->currentIndex();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            if (tab == first)
                continue;
            tabs->setCurrentIndex(tab);
            // The settle call lets the page switch take effect before the window is measured
            // again.
            testsupport::settle(100);
            // Lines already found on an earlier tab are not added again.
            for (const QString &line : cutTexts(window))
                if (!cut.contains(line))
                    cut << line;
        }
        // The tab that was current at the start is selected again, so the window is left as it was
        // found.
        tabs->setCurrentIndex(first);
        testsupport::settle(100);
    }
    return cut;
}

} // namespace mainwindowtest
