// The design's names, colours and faces as the page spells them.
#include "look.h"

#include <algorithm>
#include <array>
#include <cmath>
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
};

// Liberation and the Chrome OS core fonts (Tinos, Arimo) have the metrics of the Windows faces;
// the generic family comes last.
constexpr std::array fontStacks{
    FontStack{"Times New Roman", R"("Times New Roman", "Liberation Serif", Tinos, serif)"},
    FontStack{"MS Sans Serif",
        R"("MS Sans Serif", "Microsoft Sans Serif", Arial, "Liberation Sans", Arimo, sans-serif)"},
};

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
    const auto it = std::find_if(fontStacks.begin(), fontStacks.end(),
        [family](const FontStack& stack) { return stack.family == family; });
    if (it != fontStacks.end())
        return std::string(it->stack);
    return "\"" + std::string(family) + "\", sans-serif";
}

std::string cssFont(const design::Font& font)
{
    return std::string(font.bold ? "bold " : "") + std::to_string(font.pixelSize()) + "px "
        + cssFontFamily(font.family);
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
