// The design's names, colours and faces as the page spells them.
#include "look.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace kuzmerka::web {

namespace {

constexpr Colour systemColourFlag = 0x80000000;

struct SystemColour {
    unsigned index; // the Windows system colour number, the low byte of &H800000nn
    std::string_view css;
};

constexpr std::array systemColours{
    SystemColour{5, "Canvas"},         // the window's background
    SystemColour{8, "CanvasText"},     // the window's text
    SystemColour{13, "Highlight"},     // a selection
    SystemColour{14, "HighlightText"}, // text in a selection
    SystemColour{15, "ButtonFace"},    // a button's face, the form's background
    SystemColour{17, "GrayText"},      // disabled text
    SystemColour{18, "ButtonText"},    // a button's text
};

struct FontStack {
    std::string_view family;
    std::string_view stack;
    // The faces' ascent and descent in units of the em, which metric-compatible faces share.
    int ascent;
    int descent;
};

constexpr int unitsPerEm = 2048;

// Liberation and the Chrome OS core fonts (Tinos, Arimo) have the metrics of the Windows faces;
// the generic family comes last.
constexpr std::array fontStacks{
    FontStack{
        "Times New Roman", R"("Times New Roman", "Liberation Serif", Tinos, serif)", 1825, 443},
    FontStack{"MS Sans Serif",
        R"("MS Sans Serif", "Microsoft Sans Serif", Arial, "Liberation Sans", Arimo, sans-serif)",
        1854, 434},
};

const FontStack* stackOf(std::string_view family)
{
    const auto it = std::find_if(fontStacks.begin(), fontStacks.end(),
        [family](const FontStack& stack) { return stack.family == family; });
    return it == fontStacks.end() ? nullptr : &*it;
}

} // namespace

std::string elementId(const design::Control& control)
{
    std::string id(control.name);
    if (control.index != design::noIndex)
        id += "_" + std::to_string(control.index);
    return id;
}

std::string cssColour(Colour colour)
{
    if ((colour & systemColourFlag) != 0) {
        const unsigned index = colour & 0xFF;
        const auto it = std::find_if(systemColours.begin(), systemColours.end(),
            [index](const SystemColour& system) { return system.index == index; });
        return std::string(it != systemColours.end() ? it->css : "CanvasText");
    }
    const auto channel = [colour](int shift) { return std::to_string((colour >> shift) & 0xFF); };
    return "rgb(" + channel(0) + ", " + channel(8) + ", " + channel(16) + ")";
}

std::string cssFontFamily(std::string_view family)
{
    if (const FontStack* stack = stackOf(family))
        return std::string(stack->stack);
    return "\"" + std::string(family) + "\", sans-serif";
}

namespace {

// A desktop window sets lines as FreeType measures a face: the ascent and the descent each
// rounded up to whole pixels, and no line gap. A browser rounds them to the nearest pixel and
// centres them in the line's height, with the half of an odd pixel above.
struct Lines {
    int height = 0;   // from one line's top to the next's
    int baseline = 0; // from the line's top, on the desktop
    int browserBaseline = 0;
};

std::optional<Lines> linesOf(const design::Font& font)
{
    const FontStack* stack = stackOf(font.family);
    if (stack == nullptr)
        return std::nullopt;
    const int size = font.pixelSize();
    const auto roundedUp
        = [size](int units) { return (size * units + unitsPerEm - 1) / unitsPerEm; };
    const auto rounded
        = [size](int units) { return (2 * size * units + unitsPerEm) / (2 * unitsPerEm); };
    Lines lines;
    lines.height = roundedUp(stack->ascent) + roundedUp(stack->descent);
    lines.baseline = roundedUp(stack->ascent);
    const int browserAscent = rounded(stack->ascent);
    lines.browserBaseline
        = browserAscent + (lines.height - browserAscent - rounded(stack->descent)) / 2;
    return lines;
}

} // namespace

std::string cssFont(const design::Font& font)
{
    std::string css
        = std::string(font.bold ? "bold " : "") + std::to_string(font.pixelSize()) + "px";
    // The desktop's line height: with a browser's "normal", which adds the line gap, wrapped
    // text would stand a pixel apart from where the desktop window has it.
    if (const auto lines = linesOf(font))
        css += "/" + std::to_string(lines->height) + "px";
    return css + " " + cssFontFamily(font.family);
}

int textDrop(const design::Font& font)
{
    const auto lines = linesOf(font);
    return lines ? std::max(0, lines->baseline - lines->browserBaseline) : 0;
}

Look lookOf(const Form1Controls& c, const design::Control& control)
{
    Look look;
    look.text = control.caption;
    look.colour = control.borderColour;
    look.borderWidth = control.borderWidth;
    const std::string_view name = control.name;
    const auto column = static_cast<std::size_t>(control.index);
    switch (control.kind) {
    case design::Kind::CommandButton:
        if (const CommandButton* command = design::commandButton(c, name))
            look.enabled = command->Enabled;
        break;
    case design::Kind::OptionButton:
        look.enabled = c.Option1.at(column).Enabled;
        look.checked = c.Option1.at(column).Value;
        break;
    case design::Kind::TextBox: {
        const TextBox& box = design::nameNumber(name) == 1 ? c.Text1 : c.Text2;
        look.visible = box.Visible;
        look.text = box.Text;
        break;
    }
    case design::Kind::Label: {
        const std::array<std::pair<std::string_view, bool>, 7> visibility{{
            {"Label1", c.Label1.Visible},
            {"Label2", c.Label2.Visible},
            {"Label3", c.Label3.Visible},
            {"Label6", c.Label6.Visible},
            {"Label7", c.Label7.Visible},
            {"Label8", c.Label8.Visible},
            {"Label9", c.Label9.Visible},
        }};
        for (const auto& [label, visible] : visibility) {
            if (label == name)
                look.visible = visible;
        }
        if (name == "Label1")
            look.text = c.Label1.Caption;
        break;
    }
    case design::Kind::Shape:
        if (name == "Shape2") {
            const Shape& ball = c.Shape2.at(column);
            look.visible = ball.Visible;
            look.colour = ball.BorderColor;
            look.borderWidth = ball.BorderWidth;
        }
        break;
    case design::Kind::Image:
        // Whole CSS pixels, as every other front-end rounds them.
        look.width = std::max(0,
            static_cast<int>(
                std::lround(c.Image1.Width / static_cast<float>(design::twipsPerPixel))));
        look.visible = look.width > 0;
        break;
    }
    return look;
}

} // namespace kuzmerka::web
