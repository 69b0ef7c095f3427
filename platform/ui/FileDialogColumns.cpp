#include "platform/ui/FileDialogColumns.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace qhs::ui {

namespace {
// The columns of Qt's file list.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// The widest texts the language writes into a column whatever folder is shown.
QStringList widestSamples(int column)
{
    const QLocale language;
    if (column == kSizeColumn)
        return {language.formattedDataSize(1023), language.formattedDataSize(Q_INT64_C(1099500000000))};
    if (column == kDateColumn)
        return {language.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 59)), QLocale::ShortFormat)};
    return {};
}
} // namespace

FileDialogColumns::FileDialogColumns(QFileDialog &dialog) : QObject(&dialog), m_dialog(dialog)
{
    m_fit.setSingleShot(true);
    m_fit.setInterval(0);
    connect(&m_fit, &QTimer::timeout, this, &FileDialogColumns::Fit);
    m_list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    dialog.installEventFilter(this);
    // The names follow the list's width.
    if (m_list) {
        m_viewport = m_list->viewport();
        m_list->viewport()->installEventFilter(this);
        QHeaderView *header = m_list->header();
        m_headerViewport = header->viewport();
        header->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this](int column) {
            if (column == kNameColumn && m_headerPressed)
                m_nameWidthChosen = true;
        });
    }
}

bool FileDialogColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_dialog && event->type() == QEvent::Show) {
        // The list's model is the dialog's last one (a proxy is set after this is made).
        if (!m_connected && m_list && m_list->model()) {
            m_connected = true;
            QAbstractItemModel *entries = m_list->model();
            const auto later = [this] { m_fit.start(); };
            connect(entries, &QAbstractItemModel::rowsInserted, this, later);
            connect(entries, &QAbstractItemModel::layoutChanged, this, later);
            connect(entries, &QAbstractItemModel::modelReset, this, later);
            connect(entries, &QAbstractItemModel::dataChanged, this, later);
            connect(&m_dialog, &QFileDialog::directoryEntered, this, later);
        }
        Fit();
    }
    if (m_viewport && watched == m_viewport && event->type() == QEvent::Resize)
        m_fit.start();
    if (m_headerViewport && watched == m_headerViewport) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_headerPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerPressed = false;
    }
    return QObject::eventFilter(watched, event);
}

void FileDialogColumns::Fit()
{
    if (!m_list || !m_list->model())
        return;
    QHeaderView *header = m_list->header();
    // The names, not the dates, take what room is left.
    header->setStretchLastSection(false);
    const QFontMetrics metrics = m_list->fontMetrics();
    // A cell's text has the item's margins on both sides, as the style draws it.
    const int margins =
        2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1) + 2;
    int others = 0;
    for (int column = kNameColumn + 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The widest entry of the rows shown (the tree keeps its own override protected).
        const int widest = static_cast<const QAbstractItemView *>(m_list)->sizeHintForColumn(column);
        int needs = std::max(header->sectionSizeHint(column), widest);
        for (const QString &sample : widestSamples(column))
            needs = std::max(needs, metrics.horizontalAdvance(sample) + margins);
        if (header->sectionSize(column) < needs)
            header->resizeSection(column, needs);
        others += header->sectionSize(column);
    }
    // The names take the room the others leave, down to a short name; a dialog that opens too narrow
    // for that grows.
    const int shortest = std::max(header->sectionSizeHint(kNameColumn), 16 * metrics.averageCharWidth());
    const int excess = shortest + others - m_list->viewport()->width();
    if (!m_shown && m_dialog.isVisible()) {
        m_shown = true;
        if (excess > 0 && m_dialog.screen()) {
            const int room = m_dialog.screen()->availableGeometry().width() * 9 / 10;
            m_dialog.resize(std::max(m_dialog.width(), std::min(m_dialog.width() + excess, room)),
                            m_dialog.height());
        }
    }
    if (!m_nameWidthChosen)
        header->resizeSection(kNameColumn, std::max(shortest, m_list->viewport()->width() - others));
}

} // namespace qhs::ui
