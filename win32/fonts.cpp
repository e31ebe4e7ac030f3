#include "fonts.h"

#include "text.h"

#include <cmath>

namespace kuzmerka::win32 {

HFONT makeFont(const design::Font& font, UINT dpi)
{
    const int height = -static_cast<int>(std::lround(font.points * dpi / design::pointsPerInch));
    // Where the named face is missing, as under Wine, the family picks a like one.
    const BYTE family = font.family == "Times New Roman" ? FF_ROMAN : FF_SWISS;
    return CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
        EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
        VARIABLE_PITCH | family, toWide(font.family).c_str());
}

} // namespace kuzmerka::win32
