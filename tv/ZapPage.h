#pragma once
// The text work on the receiver's zap page: its script arrays of bouquet names, channel names and
// channel references, the cut of a channel label into its cells, and the numbering of bouquets
// between the page and the bouquet combo. Pure functions on byte text (one character per byte),
// used by the channel view and by the TV-list server's search for the running service.
#include <QString>
#include <QStringList>
#include <vector>

namespace qhs::tv {

// The name the page gives its single bouquet when it lists services in one column; the combo
// leaves it out.
inline const QString DummyBouquet = QStringLiteral("Dummy bouquet");

// The argument list of the script array named by `key`: from the key's first occurrence, what
// follows the first "(" up to the first ");" after it. Empty when the key or ");" is missing; when
// no "(" follows the key the content starts at the key itself.
QString GetJsArray(const QString &page, const QString &key);

// The double-quoted names of the array "bouquets", in page order, as byte text. The receiver's
// placeholder list (the single name "none") is no bouquet at all.
QStringList BouquetNames(const QString &page);

// The pieces of a channel array's content: split at `", "`, each piece losing its remaining quote.
// The placeholder list "none" gives no pieces.
QStringList ArrayPieces(const QString &arrayContent);

// Service references of page bouquet `number` (as received) and its channel names (UTF-8 decoded).
QStringList ChannelRefs(const QString &page, int number);
QStringList ChannelNames(const QString &page, int number);

// A channel label cut into the three cells of the channel grid.
struct ChannelLabel
{
    QString channel; // up to and including the blank before " - "
    QString time;    // the five characters around the first ":" after " - "
    QString event;   // everything after the first ")" after that ":"
};
ChannelLabel CutChannelName(const QString &name);

// The bouquet combo lists the page's bouquets without "Dummy bouquet": combo index i shows page
// bouquet PageNumbers()[i]. Channel arrays are addressed by page number, the combo by its index.
class BouquetNumbering
{
public:
    explicit BouquetNumbering(const QString &page);
    // The names the combo shows (UTF-8 decoded), in combo order.
    const QStringList &ComboNames() const { return m_names; }
    const std::vector<int> &PageNumbers() const { return m_pageNumbers; }
    // The page bouquet a combo index shows. -1 reads as 0. A page whose only bouquet is left out
    // ("Dummy bouquet" alone) keeps its numbers; an index past the combo names no bouquet (-1).
    int PageNumberOf(int comboIndex) const;
    // The combo index that shows page bouquet `pageNumber`, or -1.
    int ComboIndexOf(int pageNumber) const;

private:
    QStringList m_names;
    std::vector<int> m_pageNumbers;
    int m_pageBouquets = 0;
};

// The page number of the bouquet whose reference array holds `reference` (exact), or -1.
qint16 FindServiceInBouquet(const QString &page, const QString &reference);

} // namespace qhs::tv
