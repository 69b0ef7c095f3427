#pragma once
// The call trail: which procedures of the program are running, innermost on top. The error
// reporter prints it; nothing else reads it.
#include <QString>
#include <functional>
#include <memory>

namespace qhs {

class Procedure
{
public:
    const QString &Name() const { return m_name; }
    const QString &Module() const { return m_module; }
    // Name and Module can be set once; later sets are ignored.
    void setName(const QString &name);
    void setModule(const QString &module);
    const std::shared_ptr<Procedure> &NextProc() const { return m_next; }
    void setNextProc(std::shared_ptr<Procedure> next) { m_next = std::move(next); }

private:
    QString m_name;
    QString m_module;
    std::shared_ptr<Procedure> m_next;
};

class ProcedureStack
{
public:
    ~ProcedureStack();
    const std::shared_ptr<Procedure> &top() const { return m_top; }
    std::shared_ptr<Procedure> EnterProc(const QString &strName, const QString &strModule);
    // False on an empty trail; a name that is not on top ends the program (programming error).
    bool ExitProc(const QString &strName);

    static QString wrongPopMessage(const QString &passed, const QString &current);
    // What a wrong pop does: show the message and end the process. Replaceable for tests only.
    using WrongPopAction = std::function<void(const QString &message)>;
    static void setWrongPopAction(WrongPopAction action);

private:
    bool IsEmpty() const { return !m_top; }
    std::shared_ptr<Procedure> m_top;
};

// The program's one trail, created on first use.
ProcedureStack &CallTrail();

} // namespace qhs
