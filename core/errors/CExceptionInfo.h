#pragma once
#include <QtGlobal>

namespace qhs {

// What the exception hook reports about an unhandled exception.
class CExceptionInfo
{
public:
    qint32 code = 0;
    bool Continuable = false;
    quint64 Address = 0;
};

} // namespace qhs
