#include "transfer/stovey/formMain.h"

#include <QMessageBox>

namespace qhs::stovey {

formMain::formMain() : RawFtpEngine(nullptr)
{
    // Dates only: no data connection, small reads.
    giBufferSize = 1024;
}

void formMain::ShowErrorHook(const QString &strError)
{
    QMessageBox::warning(nullptr, QStringLiteral("FTP"), strError, QMessageBox::Ok);
}

} // namespace qhs::stovey
