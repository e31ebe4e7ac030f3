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
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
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

// One attribute, with a space before it; a value-less one for an empty value.
std::string attribute(std::string_view name, std::string_view value = {})
{
    std::string text = " " + std::string(name);
    if (!value.empty())
        text += R"(=")" + escaped(value) + R"(")";
    return text;
}

std::string attributeIf(bool present, std::string_view name)
{
    return present ? attribute(name) : std::string();
}

std::string element(std::string_view tag, const std::string& attributes, std::string_view text = {})
{
    std::string html = "<" + std::string(tag) + attributes + ">";
    // A void element has no content and no end tag.
    if (tag != "input")
        html += escaped(text) + "</" + std::string(tag) + ">";
    return html + "\n";
}

std::string pixels(int twips)
{
    return std::to_string(design::toPixels(twips)) + "px";
}

std::string geometry(const Control& control)
{
    const auto& r = control.rect;
    return "left:" + pixels(r.left) + ";top:" + pixels(r.top) + ";width:" + pixels(r.width)
        + ";height:" + pixels(r.height);
}

class Page {
public:
    explicit Page(const kuzmerka::Form1Controls& shown) : shown_(shown) { }

    std::string form()
    {
        const auto controls = design::controls();
        const auto windowless = controls.first(design::windowlessCount());
        std::string body = element("h1", attribute("class", "unseen"), design::form1.caption);
        // Later elements lie in front: the windowless items from the back, then the controls,
        // in tab order, so that the browser's own Tab walks the designed order.
        std::for_each(windowless.rbegin(), windowless.rend(),
            [&](const Control& control) { body += windowlessItem(control); });
        bool inGroup = false;
        for (const Control* stop : design::tabStops()) {
            // The options are one radio group, one Tab stop whose arrows move the pick.
            const bool option = stop->kind == Kind::OptionButton;
            if (option && !inGroup)
                body += "<div" + attribute("class", "group") + attribute("role", "radiogroup")
                    + attribute("aria-label", "Tip") + ">\n";
            if (!option && inGroup)
                body += "</div>\n";
            inGroup = option;
            body += childControl(*stop);
        }
        if (inGroup)
            body += "</div>\n";
        if (!descriptions_.empty())
            body += "<div hidden>\n" + descriptions_ + "</div>\n";

        const auto& window = design::form1;
        const std::string style = "width:" + pixels(window.clientWidth) + ";height:"
            + pixels(window.clientHeight) + ";background:" + web::cssColour(window.backColour)
            + ";color:" + web::cssColour(kuzmerka::buttonTextColour)
            + ";font:" + web::cssFont(design::windowDefault);
        // Inert until the game has loaded, so that nothing is clicked that no one hears.
        return "<main" + attribute("id", "Form1") + attribute("data-scale", "1")
            + attribute("inert") + attribute("style", style) + ">\n" + body + "</main>";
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
            attributes += attribute("aria-label", words->name);
        if (!words->description.empty()) {
            const std::string id = web::elementId(control) + "-description";
            attributes += attribute("aria-describedby", id);
            descriptions_ += element("span", attribute("id", id), words->description);
        }
        return attributes;
    }

    std::string windowlessItem(const Control& control)
    {
        const web::Look look = web::lookOf(shown_, control);
        const std::string start = attribute("id", web::elementId(control));
        const std::string hidden = attributeIf(!look.visible, "hidden");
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
            return element("div",
                start + attribute("class", "label")
                    + (patch ? attribute("aria-hidden", "true") : spoken(control))
                    + attribute("style", style) + hidden,
                look.text);
        }
        case Kind::Shape: {
            const std::string outline = ";color:" + web::cssColour(look.colour);
            if (control.shapeForm == design::ShapeForm::Rectangle) {
                const std::string style = geometry(control)
                    + ";border-width:" + std::to_string(look.borderWidth) + "px" + outline;
                return element("div",
                    start + attribute("class", "frame") + attribute("aria-hidden", "true")
                        + attribute("style", style));
            }
            // The circle is as wide as the shorter side, centred in the rectangle.
            const int side = std::min(
                design::toPixels(control.rect.width), design::toPixels(control.rect.height));
            const std::string style = geometry(control) + ";--side:" + std::to_string(side)
                + "px;--border:" + std::to_string(look.borderWidth) + "px" + outline;
            return element("div",
                start + attribute("class", "circle") + attribute("role", "img") + spoken(control)
                    + attribute("style", style) + hidden);
        }
        case Kind::Image: {
            // Drawn at its natural size from the top-left and cut at the shown width; the
            // denser picture where a CSS pixel has two device pixels or more.
            const auto& r = control.rect;
            const std::string style = "left:" + pixels(r.left) + ";top:" + pixels(r.top)
                + ";width:" + std::to_string(look.width) + "px;height:" + pixels(r.height);
            const std::string picture = "<img" + attribute("src", "reward.jpg")
                + attribute("srcset", "reward@2x.jpg 2x")
                + attribute("width", std::to_string(design::toPixels(r.width)))
                + attribute("height", std::to_string(design::toPixels(r.height))) + R"( alt="">)";
            return "<div" + start + attribute("class", "picture") + attribute("role", "img")
                + spoken(control) + attribute("style", style) + hidden + ">" + picture + "</div>\n";
        }
        default:
            return {};
        }
    }

    std::string childControl(const Control& control)
    {
        const web::Look look = web::lookOf(shown_, control);
        const std::string start = attribute("id", web::elementId(control));
        const std::string at = attribute("style", geometry(control));
        switch (control.kind) {
        case Kind::CommandButton:
            return element("button",
                start + attribute("type", "button") + spoken(control) + at
                    + attributeIf(!look.enabled, "disabled"),
                look.text);
        case Kind::OptionButton:
            return element("input",
                start + attribute("type", "radio") + attribute("name", control.name)
                    + spoken(control) + at + attributeIf(!look.enabled, "disabled")
                    + attributeIf(look.checked, "checked"));
        case Kind::TextBox:
            return element("input",
                start + attribute("type", "text") + attribute("readonly") + R"( value=")"
                    + escaped(look.text) + R"(")" + spoken(control) + at
                    + attributeIf(!look.visible, "hidden"));
        default:
            return {};
        }
    }

    const kuzmerka::Form1Controls& shown_;
    std::string descriptions_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::optional<std::string> readAll(const char* path)
{
    const File file(std::fopen(path, "rb"));
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, got);
    if (std::ferror(file.get()) != 0)
        return std::nullopt;
    return text;
}

bool writeAll(const char* path, const std::string& text)
{
    File file(std::fopen(path, "wb"));
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    return std::fclose(file.release()) == 0 && written;
}

int run(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: page TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    const std::optional<std::string> read = readAll(argv[1]);
    std::string text = read.value_or(std::string());
    const auto at = read.has_value() ? text.find(formMarker) : std::string::npos;
    if (at == std::string::npos) {
        std::fprintf(stderr, "page: no %.*s in %s\n", static_cast<int>(formMarker.size()),
            formMarker.data(), argv[1]);
        return 1;
    }

    LoadOnly platform;
    design::Runtime game(platform, {});
    game.load();
    text.replace(at, formMarker.size(), Page(game.controls()).form());

    if (!writeAll(argv[2], text)) {
        std::fprintf(stderr, "page: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "page: %s\n", error.what());
        return 1;
    }
}
