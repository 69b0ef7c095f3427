/*
 * Keeps the call trail as a singly linked stack of shared Procedure entries, each pointing at the
 * entry entered before it. EnterProc pushes onto m_top, and ExitProc pops only a matching name. A
 * mismatch runs the wrong-pop action, which by default shows the message and ends the process.
 * CallTrail gives the one process-wide stack.
 */
#include "core/errors/ProcedureStack.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace qhs {

namespace {

void showAndEnd(const QString &message)
{
    // A message box needs a QApplication; in a core-only or console run, the message goes to
    // standard error instead.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, QStringLiteral("QuillhavenSuite"), message, QMessageBox::Ok);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(nullptr);
    // No handler of any window may run after this: end without unwinding.
    std::_Exit(EXIT_FAILURE);
}

ProcedureStack::WrongPopAction &wrongPopAction()
{
    // Kept in a function-local static, so the default exists on first use and setWrongPopAction
    // can swap it.
    static ProcedureStack::WrongPopAction action = showAndEnd;
    return action;
}

} // namespace

void Procedure::setName(const QString &name)
{
    if (m_name.isEmpty())
        m_name = name;
}

void Procedure::setModule(const QString &module)
{
    if (m_module.isEmpty())
        m_module = module;
}

ProcedureStack::~ProcedureStack()
{
    // Unlink iteratively so a deep trail does not recurse in the destructors.
    while (m_top)
        m_top = std::shared_ptr<Procedure>(m_top->NextProc());
}

std::shared_ptr<Procedure> ProcedureStack::EnterProc(const QString &strName, const QString &strModule)
{
    auto entry = std::make_shared<Procedure>();
    entry->setName(strName);
    entry->setModule(strModule);
    entry->setNextProc(m_top);
    m_top = entry;
    return entry;
}

bool ProcedureStack::ExitProc(const QString &strName)
{
    if (IsEmpty())
        return false;
    // Only the top entry is compared, so a name that sits deeper in the trail still counts as a
    // wrong pop.
    if (m_top->Name() != strName) {
        wrongPopAction()(wrongPopMessage(strName, m_top->Name()));
        // Reached only when a replaced action returns, as in tests; the trail is left unchanged.
        return false;
    }
    m_top = std::shared_ptr<Procedure>(m_top->NextProc());
    return true;
}

QString ProcedureStack::wrongPopMessage(const QString &passed, const QString &current)
{
    return QStringLiteral("Error. Trying to pop wrong procedure. ") + QStringLiteral("You passed '") +
           passed + QStringLiteral("'. ") + QStringLiteral("Current procedure is '") + current +
           QStringLiteral("'.");
}

void ProcedureStack::setWrongPopAction(WrongPopAction action)
{
    // An empty action puts the default back, so a wrong pop always has something to call.
    wrongPopAction() = action ? std::move(action) : WrongPopAction(showAndEnd);
}

ProcedureStack &CallTrail()
{
    static ProcedureStack trail;
    return trail;
}

} // namespace qhs
