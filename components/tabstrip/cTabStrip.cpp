/*
 * Keeps the tab pages as an ordered list of key and cOsprel pairs. On StartSubClassing it builds
 * one cTabStripPane per page and fills a container list that the panes read through
 * mdTabStripPaneHelper. The constructor publishes this manager's list as the shared one, and the
 * destructor terminates every pane and withdraws the list only if it is still its own. Item and
 * Remove take 1-based indexes or case-insensitive keys, and an empty key never matches.
 */
#include "components/tabstrip/cTabStrip.h"
#include "components/tabstrip/cTabStripPane.h"
#include <QMessageBox>
#include <stdexcept>

using namespace mdTabStripPaneHelper;

cTabStrip::cTabStrip() : m_containerList(std::make_shared<ContainerList>())
{
    SetContainerList(m_containerList);
}

cTabStrip::~cTabStrip()
{
    for (const std::shared_ptr<cTabStripPane> &pane : m_panes) {
        if (pane)
            pane->Terminate();
    }
    m_panes.clear();
    m_panels.clear();
    // Only this manager's own list: a newer manager's list stays in place.
    if (ContainerListInstance() == m_containerList)
        SetContainerList(nullptr);
}

void cTabStrip::setTabStripControl(QWidget *tabStrip)
{
    m_tabStrip = tabStrip;
}

std::shared_ptr<cOsprel> cTabStrip::AddOsprel(qint32 &TabhWnd, QWidget *Container, QWidget *oControls,
                                              const QString &sKey)
{
    auto panel = std::make_shared<cOsprel>();
    panel->setTabhWnd(TabhWnd);
    if (Container)
        panel->setContainer(Container);
    if (oControls)
        panel->setControls(oControls);
    // The key is checked before the panel is stored, so a duplicate throws with nothing added;
    // empty keys may repeat.
    if (!sKey.isEmpty() && Item(sKey))
        throw std::invalid_argument("This key is already associated with an element of this collection");
    m_panels.emplace_back(sKey, panel);
    return panel;
}

QVariant cTabStrip::StartSubClassing()
{
    if (!m_tabStrip) {
        // The line break of this platform's message boxes is LF.
        QMessageBox::critical(
            nullptr, QStringLiteral("Osprel"),
            QStringLiteral("Missing Property: TabStripControl\nNo Subclassing initialized!"),
            QMessageBox::Ok);
        return {};
    }
    // Panes line up with panels by index, and a pane whose initialisation fails is stored as null.
    m_panes.resize(m_panels.size());
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const std::shared_ptr<cOsprel> &panel = m_panels[i].second;
        // List order is tab order, because frTabWndProc shows the container whose 1-based position
        // equals the selected tab.
        m_containerList->append(panel->Container());
        std::shared_ptr<cTabStripPane> pane;
        m_panes[i] = CreateTabStripPane(m_tabStrip, panel->Container(), panel->Controls(), pane);
    }
    LayoutPanels();
    return {};
}

void cTabStrip::LayoutPanels()
{
    if (!m_tabStrip)
        return;
    for (const auto &[key, panel] : m_panels) {
        QWidget *container = panel->Container();
        // A panel added without a container stops the layout here with an exception.
        if (!container)
            throw std::runtime_error("Object variable not set");
        container->setGeometry(ClientArea(m_tabStrip));
        container->raise();
    }
}

std::shared_ptr<cOsprel> cTabStrip::Item(int index) const
{
    if (index < 1 || index > Count())
        throw std::out_of_range("Subscript out of range");
    return m_panels[std::size_t(index - 1)].second;
}

std::shared_ptr<cOsprel> cTabStrip::Item(const QString &key) const
{
    for (const auto &[k, panel] : m_panels) {
        if (!k.isEmpty() && k.compare(key, Qt::CaseInsensitive) == 0)
            return panel;
    }
    return nullptr;
}

void cTabStrip::Remove(int index)
{
    // Called only for its range check: an index outside 1 .. Count() throws out_of_range before
    // anything is erased.
    Item(index);
    m_panels.erase(m_panels.begin() + (index - 1));
}

void cTabStrip::Remove(const QString &key)
{
    for (auto it = m_panels.begin(); it != m_panels.end(); ++it) {
        if (!it->first.isEmpty() && it->first.compare(key, Qt::CaseInsensitive) == 0) {
            m_panels.erase(it);
            return;
        }
    }
    throw std::invalid_argument("Invalid procedure call or argument");
}
