// Text that stays readable on the result grid's fixed fills, whatever the palette.
#pragma once

#include <QColor>

namespace keldora {

// The contrast ratio of two colours by their relative luminance (sRGB): from 1 (the same) to 21
// (black on white).
double ContrastRatio(const QColor& first, const QColor& second);

// The palette's text colour where it contrasts at least 3:1 with the fill, else black or white,
// whichever contrasts more: a light palette's black stays black on every fill, a dark palette's
// light text turns dark on light fills.
QColor ReadableTextColour(const QColor& text, const QColor& fill);

} // namespace keldora
