#pragma once

#include <QString>

namespace testsupport {

// The reference of bouquet b on the page below.
inline QString ZapPageReference(int b, bool sharedClose)
{
    return QStringLiteral("1:0:1:%1:%2:1:c00000:0:0:0:").arg(b, 0, 16).arg(sharedClose ? "1" : "3f0");
}

// A zap page of 8,000 bouquets with one channel each, bouquet b holding the reference
// "1:0:1:<b in hex>:<network>:1:c00000:0:0:0:". With sharedClose the reference arrays are left open
// and share one closing ");" at the end, so each array's content runs over all the arrays after it.
inline QString ZapPageOf8000Bouquets(bool sharedClose)
{
    QString page = sharedClose ? "var bouquets = new Array(" : "var bouquets = new Array(\n\t\t";
    QString refs;
    for (int b = 0; b < 8000; ++b) {
        page += sharedClose ? QStringLiteral("\"B%1\", ").arg(b) : QStringLiteral("\"Bouquet %1\", ").arg(b);
        refs += QStringLiteral("channelRefs[%1] = new Array(\"%2\"%3\n")
                    .arg(b)
                    .arg(ZapPageReference(b, sharedClose))
                    .arg(sharedClose ? "," : ");");
    }
    return sharedClose ? page + "\"Last\");\n" + refs + ");\n" : page + "\"Last\"\n\t\t);\n" + refs;
}

} // namespace testsupport
