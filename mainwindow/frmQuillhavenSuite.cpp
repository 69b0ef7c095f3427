#include "mainwindow/frmQuillhavenSuite.h"

#include "core/dialogs/frmLanguages.h"
#include "core/errors/CExceptionHandler.h"
#include "core/errors/ErrorPattern.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/update/InstallerStart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStatusBar>
#include <cstdio>
#include <cstdlib>

namespace qhs {

frmQuillhavenSuite::frmQuillhavenSuite(QWidget *parent) : cMainWindowBase(parent)
{
    setObjectName(QStringLiteral("frmQuillhavenSuite"));
    Form_Load();
}

frmQuillhavenSuite::~frmQuillhavenSuite() = default;

void frmQuillhavenSuite::Form_Load()
{
    Proc("frmQuillhavenSuite", "Form_Load", [&] {
        m_eh = CExceptionHandler::create();
        connect(m_eh.get(), &CExceptionHandler::ExceptionOccured, this,
                &frmQuillhavenSuite::m_eh_ExceptionOccured, Qt::DirectConnection);
        m_eh->setEnabled(true);

        auto *central = new QWidget(this);
        central->setObjectName(QStringLiteral("pctMain"));
        setCentralWidget(central);
        pctHide = new QWidget(central);
        pctHide->setObjectName(QStringLiteral("pctHide"));
        StatusBar1 = new QStatusBar(this);
        StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
        setStatusBar(StatusBar1);
        resize(960, 640);
    });
}

void frmQuillhavenSuite::Initialisieren()
{
    Proc("frmQuillhavenSuite", "Initialisieren", [&] {
        // Start-up's busy pointer ends here.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
}

void frmQuillhavenSuite::ShowLanguages()
{
    Proc("frmQuillhavenSuite", "ShowLanguages", [&] {
        frmLanguages chooser;
        chooser.runModal();
    });
}

void frmQuillhavenSuite::closeEvent(QCloseEvent *event)
{
    Form_QueryUnload();
    Form_Unload();
    event->accept();
}

void frmQuillhavenSuite::Form_QueryUnload()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
}

void frmQuillhavenSuite::Form_Unload()
{
    // Each step ignores its own failure so the later ones still save.
    auto step = [](auto &&body) {
        try {
            body();
        } catch (...) {
        }
    };
    step([] {
        if (ProfileList)
            ProfileList->SaveProfiles();
    });
    const Qt::WindowStates state = windowState();
    step([&] {
        if (!(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
            const QRect rect = frameGeometry();
            UserSettings.FromRect.Left = rect.left();
            UserSettings.FromRect.Top = rect.top();
            UserSettings.FromRect.Right = rect.left() + rect.width();
            UserSettings.FromRect.Bottom = rect.top() + rect.height();
        }
    });
    step([&] {
        // 0 normal, 2 maximised; a minimised window is stored as normal.
        const qint16 stored = (state & Qt::WindowMaximized) ? 2 : 0;
        mdSettings::Properties_Save(stored);
    });
    step([&] {
        if (m_eh && m_eh->Enabled())
            m_eh->setEnabled(false);
        m_eh.reset();
    });
    // Last: a downloaded update runs only now, and only when its signature verifies.
    step([&] { InstallerStart::StartUpdateOnExit(this); });
}

void frmQuillhavenSuite::m_eh_ExceptionOccured(CExceptionInfo &)
{
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace qhs
