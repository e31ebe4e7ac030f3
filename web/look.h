// What the design's names, colours and faces are in the page: the element ids, CSS colours and
// font stacks that the page generator writes and the binding writes again as the game changes.
#pragma once

#include "controls.h"
#include "design.h"

#include <string>
#include <string_view>

namespace kuzmerka::web {

// The element of a control: its design name, and for a member of a control array the index
// after an underscore ("Option1_3").
std::string elementId(const design::Control& control);

// A CSS colour: a system colour becomes the CSS system colour of that role, so that the
// browser's forced colours and high-contrast themes apply; any other is rgb(r, g, b).
std::string cssColour(Colour colour);

// The family the design names, followed by faces with the same metrics and a generic family,
// so that a caption takes the width it was designed for with no font downloaded.
std::string cssFontFamily(std::string_view family);

// The whole CSS `font` of a design font: weight, size in CSS pixels, line height and family.
std::string cssFont(const design::Font& font);

// How many CSS pixels lower than a browser's the desktop window sets the first line of text
// in that font (padding-top), so that the baselines meet.
int textDrop(const design::Font& font);

// What the page shows of a control for the game's values: what the page generator writes and
// what the binding compares with what it wrote last, to write only what changed.
struct Look {
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    std::string text;                 // a label's caption, a text box's text
    Colour colour = windowTextColour; // a shape's outline
    int borderWidth = 0;
    int width = 0; // the picture's shown width in CSS pixels

    bool operator==(const Look&) const = default;
};

Look lookOf(const Form1Controls& controls, const design::Control& control);

} // namespace kuzmerka::web
