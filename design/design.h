// The design of Form1: every control with its name, index, kind, geometry in twips,
// caption, font, colours, alignment and tab index, listed in stacking order.
#pragma once

#include "controls.h"

#include <cmath>
#include <span>
#include <string_view>

namespace kuzmerka::design {

inline constexpr int twipsPerPixel = 15;
inline constexpr int pointsPerInch = 72;
inline constexpr int pixelsPerInch = 96;

enum class Kind { CommandButton, OptionButton, Label, Shape, TextBox, Image };
enum class ShapeForm { Circle, Rectangle };
enum class Alignment { Left, Centre };

struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Font {
    std::string_view family;
    double points = 0;
    bool bold = false;

    int pixelSize() const
    {
        return static_cast<int>(std::lround(points * pixelsPerInch / pointsPerInch));
    }
};

inline constexpr Font timesNewRoman15{"Times New Roman", 15.75, true};
inline constexpr Font timesNewRoman17{"Times New Roman", 17.25, true};
inline constexpr Font msSansSerif17{"MS Sans Serif", 17.25, true};
// The font of every control that names none.
inline constexpr Font windowDefault{"MS Sans Serif", 8.25, false};

inline constexpr int noIndex = -1;
inline constexpr int noTabStop = -1;

struct Control {
    std::string_view name;
    int index = noIndex; // member of a control array, or noIndex
    Kind kind = Kind::Label;
    Twips rect;
    std::string_view caption;
    int tabIndex = noTabStop;
    const Font* font = nullptr; // nullptr: the window default
    Colour foreColour = buttonTextColour;
    Alignment alignment = Alignment::Left;
    ShapeForm shapeForm = ShapeForm::Circle;
    int borderWidth = 0;
    Colour borderColour = windowTextColour;
};

struct Window {
    std::string_view caption;
    int clientWidth; // twips
    int clientHeight;
    Colour backColour;
};

inline constexpr Window form1{"Kuzmerka", 8025, 6465, buttonFaceColour};

// The labels, shapes and the picture, front to back, followed by the command buttons, option
// buttons and text boxes, which always lie in front of them.
std::span<const Control> controls();

// The number at the end of a control's name: 3 for "Command3", 0 for a name without one.
int nameNumber(std::string_view name);

// How many leading entries of controls() are drawn by the window itself rather than being
// controls of their own (labels, shapes, the picture).
int windowlessCount();

const Control* find(std::string_view name, int index = noIndex);

// The run-time properties of the command button of that name ("Command1" to "Command6"), or
// nullptr for any other name.
const CommandButton* commandButton(const Form1Controls& controls, std::string_view name);

constexpr int toPixels(int twips)
{
    return twips / twipsPerPixel;
}

} // namespace kuzmerka::design
