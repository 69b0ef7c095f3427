#pragma once
// One answer of a web page: its HTTP status (0 when no answer came) and its body as byte text.
#include <QString>

namespace qhs {

struct PageAnswer
{
    long status = 0;
    QString body;
};

} // namespace qhs
