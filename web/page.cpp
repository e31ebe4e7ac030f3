// Writes the game's page at build time: the form's elements from the design table, each at its
// design rectangle, the windowless items back to front and then the controls in tab order, as
// the game shows them after Load. The page shows the whole form before the game's code has
// loaded; the binding then changes only what the game changes. Run by Node.js:
//
//   page TEMPLATE OUTPUT      the template's "<!-- form -->" becomes the form
#include "focus.h"
#include "look.h"
#include "runtime.h"
#include "spoken.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using kuzmerka::design::Control;
using kuzmerka::design::Kind;
namespace design = kuzmerka::design;
namespace web = kuzmerka::web;

constexpr std::string_view formMarker = "<!-- form -->";

// The game's Load asks nothing of its platform.
class LoadOnly : public kuzmerka::Platform {
public:
    float random() override { return 0; }
    std::string inputBox(const std::string& /*prompt*/, const std::string& /*title*/) override
    {
        return {};
    }
    void criticalBox(const std::string& /*prompt*/, const std::string& /*title*/) override { }
    void end() override { }
};

std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string pixels(int twips)
{
    return std::to_string(design::toPixels(twips));
}

std::string geometry(const Control& control)
{
    const auto& r = control.rect;
    return "left:" + pixels(r.left) + "px;top:" + pixels(r.top) + "px;width:" + pixels(r.width)
        + "px;height:" + pixels(r.height) + "px";
}

std::string hidden(const web::Look& look)
{
    return look.visible ? "" : " hidden";
}

class Page {
public:
    explicit Page(const kuzmerka::Form1Controls& shown) : shown_(shown) { }

    std::string form()
    {
        const auto controls = design::controls();
        const auto windowless = controls.first(design::windowlessCount());
        std::string body;
        // Later elements lie in front: the windowless items from the back, then the controls,
        // in tab order, so that the browser's own Tab walks the designed order.
        for (auto it = windowless.rbegin(); it != windowless.rend(); ++it)
            body += windowlessItem(*it);
        bool inGroup = false;
        for (const Control* stop : design::tabStops()) {
            // The options are one radio group, one Tab stop whose arrows move the pick.
            const bool option = stop->kind == Kind::OptionButton;
            if (option && !inGroup)
                body += "<div class=\"group\" role=\"radiogroup\" aria-label=\"Tip\">\n";
            if (!option && inGroup)
                body += "</div>\n";
            inGroup = option;
            body += childControl(*stop);
        }
        if (inGroup)
            body += "</div>\n";

        const auto& window = design::form1;
        // Inert until the game has loaded, so that nothing is clicked that no one hears.
        std::string form = "<main id=\"Form1\" data-scale=\"1\" inert style=\"width:"
            + pixels(window.clientWidth) + "px;height:" + pixels(window.clientHeight)
            + "px;background:" + web::cssColour(window.backColour)
            + ";color:" + web::cssColour(kuzmerka::buttonTextColour)
            + ";font:" + escaped(web::cssFont(design::windowDefault)) + "\">\n<h1 class=\"unseen\">"
            + escaped(window.caption) + "</h1>\n" + body;
        if (!descriptions_.empty())
            form += "<div hidden>\n" + descriptions_ + "</div>\n";
        return form + "</main>";
    }

private:
    // What a screen reader says of a control: its name, and its description in a hidden
    // element that aria-describedby points to.
    std::string spoken(const Control& control)
    {
        const auto words = design::spokenFor(control);
        if (!words)
            return {};
        std::string attributes;
        if (!words->name.empty())
            attributes += " aria-label=\"" + escaped(words->name) + "\"";
        if (!words->description.empty()) {
            const std::string id = web::elementId(control) + "-description";
            attributes += " aria-describedby=\"" + id + "\"";
            descriptions_ += "<span id=\"" + id + "\">" + escaped(words->description) + "</span>\n";
        }
        return attributes;
    }

    std::string windowlessItem(const Control& control)
    {
        const std::string id = web::elementId(control);
        const web::Look look = web::lookOf(shown_, control);
        switch (control.kind) {
        case Kind::Label: {
            // A label without a caption is a patch over the picture: nothing to read.
            const bool patch = control.caption.empty();
            std::string style = geometry(control) + ";color:" + web::cssColour(control.foreColour);
            if (control.font != nullptr) {
                style += ";font:" + web::cssFont(*control.font);
                if (const int drop = web::textDrop(*control.font); drop > 0)
                    style += ";padding-top:" + std::to_string(drop) + "px";
            }
            if (control.alignment == design::Alignment::Centre)
                style += ";text-align:center";
            return "<div id=\"" + id + "\" class=\"label\""
                + (patch ? " aria-hidden=\"true\"" : spoken(control)) + " style=\"" + escaped(style)
                + "\"" + hidden(look) + ">" + escaped(look.text) + "</div>\n";
        }
        case Kind::Shape: {
            const std::string outline = "px;color:" + web::cssColour(look.colour) + "\"";
            if (control.shapeForm == design::ShapeForm::Rectangle) {
                return "<div id=\"" + id + "\" class=\"frame\" aria-hidden=\"true\" style=\""
                    + geometry(control) + ";border-width:" + std::to_string(look.borderWidth)
                    + outline + "></div>\n";
            }
            // The circle is as wide as the shorter side, centred in the rectangle.
            const int side = std::min(
                design::toPixels(control.rect.width), design::toPixels(control.rect.height));
            return "<div id=\"" + id + "\" class=\"circle\" role=\"img\"" + spoken(control)
                + " style=\"" + geometry(control) + ";--side:" + std::to_string(side)
                + "px;--border:" + std::to_string(look.borderWidth) + outline + hidden(look)
                + "></div>\n";
        }
        case Kind::Image:
            // Drawn at its natural size from the top-left and cut at the shown width; the
            // denser picture where a CSS pixel has two device pixels or more.
            return "<div id=\"" + id + "\" class=\"picture\" role=\"img\"" + spoken(control)
                + " style=\"left:" + pixels(control.rect.left)
                + "px;top:" + pixels(control.rect.top) + "px;width:" + std::to_string(look.width)
                + "px;height:" + pixels(control.rect.height) + "px\"" + hidden(look)
                + "><img src=\"reward.jpg\" srcset=\"reward@2x.jpg 2x\" width=\""
                + pixels(control.rect.width) + "\" height=\"" + pixels(control.rect.height)
                + "\" alt=\"\"></div>\n";
        default:
            return {};
        }
    }

    std::string childControl(const Control& control)
    {
        const std::string id = web::elementId(control);
        const std::string at = " style=\"" + geometry(control) + "\"";
        const web::Look look = web::lookOf(shown_, control);
        switch (control.kind) {
        case Kind::CommandButton:
            return "<button id=\"" + id + "\" type=\"button\"" + spoken(control) + at
                + (look.enabled ? "" : " disabled") + ">" + escaped(look.text) + "</button>\n";
        case Kind::OptionButton:
            return "<input id=\"" + id + "\" type=\"radio\" name=\"" + std::string(control.name)
                + "\"" + spoken(control) + at + (look.enabled ? "" : " disabled")
                + (look.checked ? " checked" : "") + ">\n";
        case Kind::TextBox:
            return "<input id=\"" + id + "\" type=\"text\" readonly value=\"" + escaped(look.text)
                + "\"" + spoken(control) + at + hidden(look) + ">\n";
        default:
            return {};
        }
    }

    const kuzmerka::Form1Controls& shown_;
    std::string descriptions_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: page TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    const auto at = text.find(formMarker);
    if (!in || at == std::string::npos) {
        std::cerr << "page: no " << formMarker << " in " << argv[1] << "\n";
        return 1;
    }

    LoadOnly platform;
    design::Runtime game(platform, {});
    game.load();
    text.replace(at, formMarker.size(), Page(game.controls()).form());

    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "page: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
