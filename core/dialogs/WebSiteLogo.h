#pragma once
// The maker's web site and the logos that open it (the about box's, the main window's animated
// one): a hand pointer over the logo, a left click opens the site in the default browser.
#include <QLabel>

namespace qhs {

inline constexpr char WebSiteAddress[] = "https://quillhavensuite.example/";

void OpenWebSite();

class WebSiteLogo : public QLabel
{
public:
    explicit WebSiteLogo(QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace qhs
