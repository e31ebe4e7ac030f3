// The design's values as Qt's: colours in the &H00BBGGRR form, system colours included, and
// fonts in pixel sizes.
#pragma once

#include "controls.h"
#include "design.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace kuzmerka {

QColor toQColor(Colour colour, const QPalette& palette);
QFont toQFont(const design::Font& font);

} // namespace kuzmerka
