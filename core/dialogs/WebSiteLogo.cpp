/*
 * Opens the address in WebSiteAddress in the default browser, either through OpenWebSite or from a
 * logo label that shows a hand pointer and reacts to a left click.
 */
#include "core/dialogs/WebSiteLogo.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace qhs {

void OpenWebSite()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(WebSiteAddress)));
}

WebSiteLogo::WebSiteLogo(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void WebSiteLogo::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenWebSite();
}

} // namespace qhs
