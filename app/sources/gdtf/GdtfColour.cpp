#include "gdtf/GdtfColour.h"

#include <QStringList>

#include <cmath>

namespace GdtfColourDetail {

// IEC 61966-2-1 transfer function, clamped to 0..1 (not-a-number counts as 0).
float encode(float linear)
{
    const double c = linear;
    float encoded = c > 0.0031308 ? float(1.055 * std::pow(c, 0.4166666666666667) - 0.055) : float(12.92 * c);
    if (!(encoded >= 0.0f))
        return 0.0f;
    return encoded > 1.0f ? 1.0f : encoded;
}

int toByte(float component)
{
    return int(std::lround(double(component) * 255.0));
}

}  // namespace GdtfColourDetail

QString GdtfColour::fromXyY(float x, float y, float luminance)
{
    using namespace GdtfColourDetail;
    const float X = (luminance / y) * x / 100.0f;
    const float Z = (luminance / y) * (1.0f - x - y) / 100.0f;
    const float Y = luminance / 100.0f;
    // XYZ to linear sRGB (IEC 61966-2-1).
    const auto r = float(3.2406 * X - 1.5372 * Y - 0.4986 * Z);
    const auto g = float(-0.9689 * X + 1.8758 * Y + 0.0415 * Z);
    const auto b = float(0.0557 * X - 0.2040 * Y + 1.0570 * Z);
    return QStringLiteral("#%1%2%3")
        .arg(toByte(encode(r)), 2, 16, QLatin1Char('0'))
        .arg(toByte(encode(g)), 2, 16, QLatin1Char('0'))
        .arg(toByte(encode(b)), 2, 16, QLatin1Char('0'));
}

QString GdtfColour::fromAttribute(const QString &colour)
{
    // Counted before it is split: an attribute of millions of commas is no colour and
    // would be a list of millions of texts.
    if (colour.count(QLatin1Char(',')) != 2)
        return fromXyY(0.0f, 0.0f, 0.0f);
    const QStringList parts = colour.split(QLatin1Char(','));
    return fromXyY(parts.at(0).toFloat(), parts.at(1).toFloat(), parts.at(2).toFloat());
}
