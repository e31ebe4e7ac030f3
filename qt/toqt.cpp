#include "toqt.h"

namespace kuzmerka {

namespace {

constexpr Colour systemColourFlag = 0x80000000;

QPalette::ColorRole systemRole(Colour colour)
{
    switch (colour) {
    case buttonFaceColour:
        return QPalette::Button;
    case buttonTextColour:
        return QPalette::ButtonText;
    case windowTextColour:
    default:
        return QPalette::WindowText;
    }
}

} // namespace

QColor toQColor(Colour colour, const QPalette& palette)
{
    if (colour & systemColourFlag)
        return palette.color(systemRole(colour));
    const auto channel = [colour](int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
    return {channel(0), channel(8), channel(16)};
}

QFont toQFont(const design::Font& font)
{
    QFont result(QString::fromUtf8(font.family.data(), qsizetype(font.family.size())));
    result.setPixelSize(font.pixelSize());
    result.setBold(font.bold);
    return result;
}

} // namespace kuzmerka
