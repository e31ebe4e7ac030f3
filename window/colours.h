// Colours in the window's &H00BBGGRR form, system colours included, as Qt colours.
#pragma once

#include "controls.h"

#include <QColor>
#include <QPalette>

namespace kuzmerka {

QColor toQColor(Colour colour, const QPalette& palette);

} // namespace kuzmerka
