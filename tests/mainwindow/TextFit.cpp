#include "tests/mainwindow/TextFit.h"

#include "tests/support/WaitFor.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

namespace mainwindowtest {

namespace {

QString partName(const QWidget *part)
{
    return part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className())
                                        : part->objectName();
}

int textWidth(const QWidget *part, const QString &text)
{
    return part->fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

// The room the text needs beside the control's own parts; 0 where the control shows no text.
int neededWidth(const QWidget *part, QString &text)
{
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
        return push->width() - room + textWidth(push, text) + icon;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(part)) {
        text = button->text();
        return text.isEmpty() ? 0 : button->sizeHint().width();
    }
    if (const auto *label = qobject_cast<const QLabel *>(part)) {
        text = label->text();
        if (text.isEmpty() || label->wordWrap())
            return 0;
        return label->sizeHint().width();
    }
    if (const auto *group = qobject_cast<const QGroupBox *>(part)) {
        text = group->title();
        return text.isEmpty() ? 0 : group->minimumSizeHint().width();
    }
    return 0;
}

} // namespace

QStringList cutTexts(const QWidget *window)
{
    QStringList cut;
    for (const QWidget *part : window->findChildren<QWidget *>()) {
        if (!part->isVisible() || part->window() != window)
            continue;
        QString text;
        const int need = neededWidth(part, text);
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
                const int tabNeed = textWidth(tabs, tabs->tabText(tab)) +
                                    tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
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
        if (!tabs->isVisible() || tabs->window() != window)
            continue;
        const int first = tabs->currentIndex();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            if (tab == first)
                continue;
            tabs->setCurrentIndex(tab);
            testsupport::settle(100);
            for (const QString &line : cutTexts(window))
                if (!cut.contains(line))
                    cut << line;
        }
        tabs->setCurrentIndex(first);
        testsupport::settle(100);
    }
    return cut;
}

} // namespace mainwindowtest
