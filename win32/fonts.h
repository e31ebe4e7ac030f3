// The design's fonts as GDI makes them for a DPI: one place, for the window and for the Wine
// probe that checks the captions fit.
#pragma once

#include "design.h"

#include <windows.h>

namespace kuzmerka::win32 {

HFONT makeFont(const design::Font& font, UINT dpi);

} // namespace kuzmerka::win32
