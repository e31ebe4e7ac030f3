// Prints the design as JSON for the browser tests: Form1's client size, every control in
// stacking order with its rectangle, caption, colour and spoken name, and the tab stops in
// order. The tests compare the page with this, so the page is held to the same table as the
// desktop front-ends.
#include "design.h"
#include "focus.h"
#include "form1.h"
#include "spoken.h"

#include <cstdio>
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

} // namespace

int main()
{
    std::string out = "{\"form\": {\"caption\": " + quoted(design::form1.caption)
        + ", \"width\": " + std::to_string(design::form1.clientWidth)
        + ", \"height\": " + std::to_string(design::form1.clientHeight)
        + "},\n \"twipsPerPixel\": " + std::to_string(design::twipsPerPixel)
        + ",\n \"columns\": " + std::to_string(columnCount)
        + ",\n \"pictureWidth\": " + std::to_string(static_cast<int>(pictureWidth))
        + ",\n \"maxScore\": " + std::to_string(maxScore) + ",\n \"controls\": [\n";
    bool first = true;
    for (const auto& control : design::controls()) {
        const auto spoken = design::spokenFor(control);
        out += first ? "  " : ",\n  ";
        first = false;
        out += "{\"id\": " + quoted(elementId(control)) + ", \"name\": " + quoted(control.name)
            + ", \"index\": " + std::to_string(control.index)
            + ", \"kind\": " + quoted(kindName(control.kind))
            + ", \"rect\": [" + std::to_string(control.rect.left) + ", "
            + std::to_string(control.rect.top) + ", " + std::to_string(control.rect.width) + ", "
            + std::to_string(control.rect.height) + "]"
            + ", \"caption\": " + quoted(control.caption)
            + ", \"foreColour\": " + std::to_string(control.foreColour)
            + ", \"spokenName\": " + quoted(spoken ? spoken->name : "") + "}";
    }
    out += "\n ],\n \"tabStops\": [";
    first = true;
    for (const auto* control : design::tabStops()) {
        out += (first ? "" : ", ") + quoted(elementId(*control));
        first = false;
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
