#include "toqt.h"

#include <QFontDatabase>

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

// The first installed face among the substitutes of a family the design names, or the family
// itself. Qt's font matching knows only installed families: given a Windows name it searches
// fontconfig's whole fallback list for it before it tries the substitutes, and again for the
// multi-font engine of the face it then takes. Naming the face itself skips both searches; the
// glyphs, metrics and rendering are that face's all the same.
QString installedFamily(const QString& family)
{
    const QStringList substitutes = QFont::substitutes(family);
    if (substitutes.isEmpty())
        return family;
    const QStringList installed = QFontDatabase::families();
    for (const QString& substitute : substitutes) {
        if (installed.contains(substitute, Qt::CaseInsensitive))
            return substitute;
    }
    return family;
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
    QFont result(
        installedFamily(QString::fromUtf8(font.family.data(), qsizetype(font.family.size()))));
    result.setPixelSize(font.pixelSize());
    result.setBold(font.bold);
    return result;
}

} // namespace kuzmerka
