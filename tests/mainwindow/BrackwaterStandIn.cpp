// A stand-in telnet window server for the window's tests: registered under the telnet window's
// ProgID, it writes one line per Initialisieren call (its process id and what it was given, the
// password only as whether one came) to the file named by QHS_BRACKWATER_RECORD.
#include "platform/component/ServerHost.h"
#include "platform/component/ServerObject.h"

#include <QCoreApplication>
#include <QFile>

namespace {

class BrackwaterStandIn : public qhs::component::ServerObject
{
public:
    QVariant call(const QString &method, const QVariantList &args) override
    {
        if (method != QLatin1String("Initialisieren"))
            throw qhs::component::ComponentError(QStringLiteral("Unknown method ") + method);
        QFile record(QString::fromLocal8Bit(qgetenv("QHS_BRACKWATER_RECORD")));
        if (record.open(QIODevice::Append)) {
            QStringList fields{QString::number(QCoreApplication::applicationPid())};
            for (int i = 0; i < args.size(); ++i)
                fields << (i == 3 ? (args.at(i).toString().isEmpty() ? QStringLiteral("<none>")
                                                                     : QStringLiteral("<password>"))
                                  : args.at(i).toString());
            record.write(fields.join(QLatin1Char('|')).toUtf8() + '\n');
        }
        return {};
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto make = [] { return std::make_unique<BrackwaterStandIn>(); };
    return qhs::component::runComponentServer(app, {{QStringLiteral("Brackwater.cBrackwater"), make}});
}
