#include "app/mapnodes/node_colour.h"

#include <algorithm>
#include <cmath>

namespace kapp {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double t)
{
    const QColor a = from.toRgb(), b = to.toRgb();
    auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& base)
{
    if (contrastRatio(wanted, base) >= kReadableContrast)
        return wanted;
    // Towards whichever end of the scale stands further from the base.
    const QColor end = contrastRatio(Qt::white, base) > contrastRatio(Qt::black, base) ? QColor(Qt::white)
                                                                                      : QColor(Qt::black);
    constexpr int steps = 40;
    for (int i = 1; i < steps; ++i) {
        const QColor c = mixed(wanted, end, double(i) / steps);
        if (contrastRatio(c, base) >= kReadableContrast)
            return c;
    }
    return end;
}

}  // namespace kapp
