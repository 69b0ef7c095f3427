#pragma once
// The TV picture's format as the receiver's screenshot page states it ("Original format:
// 720x576 (4:3)"), and the size and aspect that the screenshot server reports from it.
#include <QString>

namespace qhs::corvath {

// The values kept between the TV page and the result (the server's mdVariablen).
struct ScreenFormat
{
    QString formatText; // from "Original format" up to the page's first "</body>"
    QString widthText;
    QString heightText;
    QString aspectText;

    // Reads the format from the TV page (tabs and line feeds already removed). Only a page that
    // holds the picture tag carries a format; on other pages nothing changes.
    void ReadFromPage(const QString &page);
};

// The reported result.
struct ScreenSize
{
    qint32 lBreite = 720;
    qint32 lHoehe = 576;
    QString sFormat;
};

// Thrown when the result cannot be formed; stage says how far it got.
struct ScreenSizeError
{
    QString description;
    int stage = 0;
};

// Type 0 or 1: the page's values, a missing or zero size becoming 720 x 576 and the aspect "0:0"
// becoming "4:3"; other types: 720, 576, "4:3". stage counts the steps reached, for the error text.
ScreenSize ShapeResult(qint16 aType, const ScreenFormat &format, int &stage);

} // namespace qhs::corvath
