#pragma once
// A node's colour as the map paints it: the colour its item asks for, or where that
// reads too faintly on the view's base (a dark palette, say), the same hue moved towards
// the text's end of the scale until it reads.

#include <QColor>

namespace kapp {

// The contrast of two colours, from 1 (the same) to 21 (black on white), by their
// relative luminance.
double contrastRatio(const QColor& a, const QColor& b);

// The least contrast a node's text keeps with its base.
inline constexpr double kReadableContrast = 4.5;

// `wanted` where it keeps kReadableContrast with `base`; else `wanted` mixed with black
// on a light base, with white on a dark one, no further than it needs.
QColor readableOn(const QColor& wanted, const QColor& base);

}  // namespace kapp
