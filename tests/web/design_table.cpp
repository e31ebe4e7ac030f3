// Prints the design as JSON for the browser tests: Form1's client size, every control in
// stacking order with its rectangle, caption, colour and spoken name, and the tab stops in
// order. The tests compare the page with this, so the page is held to the same table as the
// desktop front-ends.
#include "design.h"
#include "focus.h"
#include "form1.h"
#include "spoken.h"

#include <cstdio>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

using namespace kuzmerka;

std::string quoted(std::string_view text)
{
    std::string result = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + '"';
}

const char* kindName(design::Kind kind)
{
    switch (kind) {
    case design::Kind::CommandButton:
        return "CommandButton";
    case design::Kind::OptionButton:
        return "OptionButton";
    case design::Kind::Label:
        return "Label";
    case design::Kind::Shape:
        return "Shape";
    case design::Kind::TextBox:
        return "TextBox";
    case design::Kind::Image:
        return "Image";
    }
    return "";
}

// The element id the page gives a control: its name, with "_index" for an array member.
std::string elementId(const design::Control& control)
{
    std::string id(control.name);
    if (control.index != design::noIndex)
        id += "_" + std::to_string(control.index);
    return id;
}

// "key": value, for a value already written as JSON.
std::string field(std::string_view key, const std::string& value)
{
    return quoted(key) + ": " + value;
}

std::string number(long long value)
{
    return std::to_string(value);
}

std::string object(std::initializer_list<std::string> fields, std::string_view separator = ", ")
{
    std::string result = "{";
    for (const auto& f : fields)
        result += (result.size() > 1 ? std::string(separator) : "") + f;
    return result + "}";
}

std::string controlJson(const design::Control& control)
{
    const auto spoken = design::spokenFor(control);
    const auto& r = control.rect;
    return object({field("id", quoted(elementId(control))), field("name", quoted(control.name)),
        field("index", number(control.index)), field("kind", quoted(kindName(control.kind))),
        field("rect",
            "[" + number(r.left) + ", " + number(r.top) + ", " + number(r.width) + ", "
                + number(r.height) + "]"),
        field("caption", quoted(control.caption)), field("foreColour", number(control.foreColour)),
        field("spokenName", quoted(spoken ? spoken->name : ""))});
}

void print()
{
    std::string controls = "[\n  ";
    for (const auto& control : design::controls())
        controls += (controls.size() > 4 ? ",\n  " : "") + controlJson(control);
    std::string stops = "[";
    for (const auto* control : design::tabStops())
        stops += (stops.size() > 1 ? ", " : "") + quoted(elementId(*control));

    const std::string out
        = object({field("form",
                      object({field("caption", quoted(design::form1.caption)),
                          field("width", number(design::form1.clientWidth)),
                          field("height", number(design::form1.clientHeight))})),
                     field("twipsPerPixel", number(design::twipsPerPixel)),
                     field("columns", number(columnCount)),
                     field("pictureWidth", number(static_cast<long long>(pictureWidth))),
                     field("maxScore", number(maxScore)), field("controls", controls + "\n ]"),
                     field("tabStops", stops + "]")},
            ",\n ");
    std::fputs((out + "\n").c_str(), stdout);
}

} // namespace

int main()
{
    try {
        print();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "design_table: %s\n", error.what());
        return 1;
    }
}
