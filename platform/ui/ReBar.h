#pragma once
// A rebar: bands in rows, each holding one child control, with an optional caption and a grip
// that the user drags to move the band. RebarSize lays every band out at once at the parent's
// width and sets the bar's own height, so the height is right as soon as the call returns (hidden
// bands and rows without a visible band take no room). A child without a size hint of its own (a
// plain holder) asks for the size it had when its band was added. A band that does not fit beside the ones
// before it in its row goes on a line below; the layout text keeps it in its row. The layout text describes
// the bands in the classic form: a Bands element with count and rowCount and one Band element per band (id,
// data = key, left, top, right, bottom, bandChildMinWidth, bandChildIdealWidth, chevron, text,
// fixedBand); hidden bands are written too.
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

namespace qhs::ui {

class ReBar : public QWidget
{
    Q_OBJECT
public:
    // One band as a layout text gives it.
    struct LayoutBand
    {
        int id = 0;
        QString key;
        QRect rect; // left, top, right - left, bottom - top
        int childMinWidth = 0;
        int childIdealWidth = 0;
        bool chevron = true;
        QString text;
        bool fixed = false;
    };
    struct Layout
    {
        int count = 0;
        int rowCount = 0;
        std::vector<LayoutBand> bands;
    };

    explicit ReBar(QWidget *parent = nullptr);

    // Places the (empty or emptied) bar in a parent.
    void CreateRebar(QWidget *parent);
    // Removes every band; the children stay the bar's, hidden.
    void RemoveAllBands();

    // Returns the new band's index (0-based).
    int AddBand(QWidget *child, const QString &text, bool newRow, bool fixed, const QString &key);
    int BandCount() const { return int(m_bands.size()); }
    // -1 when no band has the key.
    int BandIndexForKey(const QString &key) const;
    QString BandKey(int index) const;
    QString BandText(int index) const;
    QWidget *BandChild(int index) const;
    bool BandNewRow(int index) const;
    bool BandFixed(int index) const;
    int BandChildMinWidth(int index) const;
    int BandChildIdealWidth(int index) const;
    void SetBandChildMinWidth(int index, int width);
    void SetBandChildIdealWidth(int index, int width);
    // The least height of the band's row, in pixels (0: the child's own); the child is centred in it.
    int BandChildMinHeight(int index) const;
    void SetBandChildMinHeight(int index, int height);
    bool BandVisible(int index) const;
    void SetBandVisible(int index, bool visible);
    // The band's rectangle in the bar (pixels); empty for a hidden band.
    QRect BandRect(int index) const;
    int RowCount() const;

    // Lays the bands out at the parent's inner width and sizes the bar.
    void RebarSize();
    int RebarHeight() const { return height(); }

    QString GetLayout() const;
    // Reads a layout text; nothing when it is no layout text.
    static std::optional<Layout> ParseLayout(const QString &text);
    // Replaces the bands by the layout's, each with the child of its key. A band whose key has no
    // child is left out; a key of the lists that the layout lacks is appended on a row of its own.
    void RestoreLayout(const Layout &layout, const QStringList &keys, const QList<QWidget *> &children);

    // Width of a band's grip and the gaps around bands, in pixels.
    static constexpr int GripWidth = 8;
    static constexpr int Margin = 2;
    static constexpr int Gap = 4;

signals:
    // The user released a band grip after dragging it.
    void EndBandDrag();
    void HeightChanged(int height);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Band
    {
        int id = 0;
        QPointer<QWidget> child;
        QString text;
        bool newRow = false;
        bool fixed = false;
        QString key;
        int minWidth = 0;
        int idealWidth = 0;
        int minHeight = 0;
        bool visible = true;
        int requestedWidth = 0; // whole band width asked by a layout text or a drag; 0 none
        QRect rect;
        // The width the layout text keeps: a band stretched only because the next one wrapped
        // below keeps its own.
        int storedWidth = 0;
        int rowTop = 0; // the top of its row's first line: a band wrapped below stays in its row
        bool laidOut = false;
        // The child's size when the band was added: what a plain holder without a size hint of its
        // own (a picture box its owner sized) asks for.
        QSize givenSize;
    };
    static QSize wantedSize(const Band &band);
    int headerWidth(const Band &band) const;
    int childWidth(const Band &band) const;
    int bandAt(const QPoint &pos) const;
    const Band *band(int index) const;
    Band *band(int index);

    std::vector<Band> m_bands;
    int m_nextId = 1;
    int m_rows = 0;
    int m_dragBand = -1;
    QPoint m_dragStart;
    int m_dragStartWidth = 0;
};

} // namespace qhs::ui
