/*
 * Wraps a maker function in an icon engine that runs it at the first paint, size query, size list
 * or name query. The engine then forwards every call to the icon that was made. Copies of the icon
 * clone the engine around the same shared picture, so all of them use one result.
 */
#include "platform/ui/DeferredIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <memory>

namespace qhs::ui {

namespace {

// What copies of one deferred icon share: the maker until it has run, then its icon.
struct DeferredPicture
{
    std::function<QIcon()> make;
    QIcon icon;

    // The maker is cleared after it runs, so an empty function means made. A maker that was empty
    // from the start counts as made with a null icon.
    bool made() const { return !make; }
    const QIcon &get()
    {
        // The maker runs once; from then on the stored icon is returned.
        if (make) {
            icon = make();
            make = nullptr;
        }
        return icon;
    }
};

class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::shared_ptr<DeferredPicture> picture) : m_picture(std::move(picture)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Before the maker has run, the icon reports non-null without running it.
    bool isNull() override { return m_picture->made() && m_picture->icon.isNull(); }
    QString key() const override { return QStringLiteral("qhs-deferred"); }
    // A clone shares the picture pointer, so a copy taken before the first paint never runs the
    // maker a second time.
    QIconEngine *clone() const override { return new DeferredIconEngine(m_picture); }

private:
    const QIcon &icon() { return m_picture->get(); }

    std::shared_ptr<DeferredPicture> m_picture;
};

} // namespace

QIcon DeferredIcon(std::function<QIcon()> make)
{
    return QIcon(
        new DeferredIconEngine(std::make_shared<DeferredPicture>(DeferredPicture{std::move(make), {}})));
}

} // namespace qhs::ui
