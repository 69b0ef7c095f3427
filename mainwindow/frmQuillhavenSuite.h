#pragma once
// The main window. For now an empty frame: later work fills Initialisieren and the views.
#include "core/errors/CExceptionInfo.h"
#include "core/start/cMainWindowBase.h"

#include <memory>

class QStatusBar;

namespace qhs {

class CExceptionHandler;

class frmQuillhavenSuite : public cMainWindowBase
{
    Q_OBJECT
public:
    explicit frmQuillhavenSuite(QWidget *parent = nullptr);
    ~frmQuillhavenSuite() override;

    void Initialisieren() override;
    // Extras, language: the language chooser, modal, without owner.
    void ShowLanguages();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_QueryUnload();
    void Form_Unload();
    // Ends the process at once: no unload handler runs, nothing is saved.
    [[noreturn]] void m_eh_ExceptionOccured(CExceptionInfo &eiExceptionInfo);

    std::shared_ptr<CExceptionHandler> m_eh;
    QWidget *pctHide = nullptr;
    QStatusBar *StatusBar1 = nullptr;
};

} // namespace qhs
