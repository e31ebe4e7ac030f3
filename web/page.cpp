// Writes the game's page at build time: the form's elements from the design table, as the game
// shows them after Load, in reading order, with rules that put each at its design rectangle on
// a screen that holds the window, and stack them as the design does. The page shows the whole
// form before the game's code has loaded; the binding then changes only what the game changes.
// The game's code goes into the page itself: on a phone's link every file more is a round trip
// more before the first tap is answered. Run by Node.js:
//
//   page TEMPLATE OUTPUT GLUE WASM START PICTURE PICTURE2X
//       the template's "<!-- form -->" becomes the form, its "<!-- form style -->" the form's
//       rules, "(wide-screen)" in its own rules the media query of a screen that holds the
//       window, "(answer-limit)" the input box's length limit, and "<!-- code -->" one module
//       script: the Emscripten glue GLUE, the bytes of WASM in base64 and the start script
//       START; the picture is PICTURE, and PICTURE2X on a dense screen
#include "answer.h"
#include "focus.h"
#include "look.h"
#include "runtime.h"
#include "spoken.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using kuzmerka::design::Control;
using kuzmerka::design::Kind;
namespace design = kuzmerka::design;
namespace web = kuzmerka::web;

constexpr std::string_view formMarker = "<!-- form -->";
constexpr std::string_view styleMarker = "<!-- form style -->";
constexpr std::string_view wideScreenWord = "(wide-screen)";
constexpr std::string_view answerLimitWord = "(answer-limit)";
constexpr std::string_view codeMarker = "<!-- code -->";

// The names the site gives the picture, with its content's hash in them.
struct Pictures {
    std::string single;
    std::string dense;
};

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

// The page's elements in reading order, in the blocks the small-screen layout arranges;
// "Option1" stands for the cups, each column's cup, ball and option. On a screen that holds
// the window the design's rectangles place each element, the blocks having no box of their own.
struct Block {
    std::string_view className;
    std::array<std::string_view, 5> members; // the unused ones empty
};

constexpr std::array readingOrder{
    Block{"", {"Label9"}},
    Block{"turn", {"Command1", "Command2"}},
    Block{"score", {"Label5", "Label1"}},
    Block{"", {"Command4"}},
    Block{"result", {"Shape3", "Label3", "Label2", "Text1", "Text2"}},
    Block{"", {"Option1"}},
    Block{"board", {"Image1", "Label6", "Label7", "Label8"}},
    Block{"foot", {"Label4", "Command5", "Command6", "Command3"}},
};

class Page {
public:
    Page(const kuzmerka::Form1Controls& shown, Pictures pictures)
        : shown_(shown), pictures_(std::move(pictures))
    {
    }

    // The form's elements, in reading order.
    std::string form()
    {
        stack();
        std::string body = element("h1", attribute("class", "unseen"), design::form1.caption);
        for (const Block& block : readingOrder) {
            std::string members;
            for (const std::string_view name : block.members) {
                if (!name.empty())
                    members += name == "Option1" ? cups() : item(*design::find(name));
            }
            body += block.className.empty()
                ? members
                : "<div" + attribute("class", block.className) + ">\n" + members + "</div>\n";
        }
        if (!descriptions_.empty())
            body += "<div" + attribute("class", "descriptions") + " hidden>\n" + descriptions_
                + "</div>\n";
        // Until the game has started, the page's script answers every tap and key "Načítám…".
        return "<main" + attribute("id", "Form1") + attribute("data-tab-order", tabOrder()) + ">\n"
            + body + "</main>";
    }

    // The form's own rules: where each element lies on a screen as large as the window, and
    // what every screen shares, its colours, faces and stacking.
    std::string style() const
    {
        const auto& window = design::form1;
        const auto& picture = *design::find("Image1");
        const std::string form = "#Form1{background:" + web::cssColour(window.backColour)
            + ";color:" + web::cssColour(kuzmerka::buttonTextColour)
            + ";font:" + web::cssFont(design::windowDefault)
            + ";--picture-width:" + std::to_string(design::toPixels(picture.rect.width))
            + ";--picture-height:" + std::to_string(design::toPixels(picture.rect.height)) + "}\n";
        const std::string size = "#Form1{width:" + pixels(window.clientWidth)
            + ";height:" + pixels(window.clientHeight) + "}\n";
        return "<style>\n" + form + shared_ + "@media " + wideScreen() + " {\n" + size + designed_
            + "}\n</style>";
    }

    // A screen that holds the whole window at its designed size.
    static std::string wideScreen()
    {
        return "(min-width: " + pixels(design::form1.clientWidth)
            + ") and (min-height: " + pixels(design::form1.clientHeight) + ")";
    }

private:
    // The stacking, in CSS: the windowless items back to front, then the controls, which lie
    // in front of them all.
    void stack()
    {
        const auto controls = design::controls();
        const auto windowless = controls.first(design::windowlessCount());
        int level = 0;
        std::for_each(windowless.rbegin(), windowless.rend(), [&](const Control& control) {
            shared_
                += "#" + web::elementId(control) + "{z-index:" + std::to_string(++level) + "}\n";
        });
        for (const Control* stop : design::tabStops())
            shared_ += "#" + web::elementId(*stop) + "{z-index:" + std::to_string(++level) + "}\n";
    }

    // The designed tab order, which the page's script keeps since the elements stand in
    // reading order; the option buttons are one stop, as a radio group is.
    static std::string tabOrder()
    {
        std::string order;
        for (const Control* stop : design::tabStops()) {
            const std::string id = stop->kind == Kind::OptionButton ? std::string(stop->name)
                                                                    : web::elementId(*stop);
            if (order.find(id) == std::string::npos)
                order += (order.empty() ? "" : " ") + id;
        }
        return order;
    }

    // Each cup is the label of its column's option, so that a touch on the column picks it;
    // the ball lies in the cup.
    std::string cups()
    {
        std::string group = "<div" + attribute("class", "group cups")
            + attribute("role", "radiogroup") + attribute("aria-label", "Tip") + ">\n";
        for (int column = 0; column < kuzmerka::columnCount; ++column) {
            group += "<label" + attribute("class", "column") + ">"
                + item(*design::find("Shape1", column)) + item(*design::find("Shape2", column))
                + item(*design::find("Option1", column)) + "</label>\n";
        }
        return group + "</div>\n";
    }

    void place(const Control& control, const std::string& rule)
    {
        designed_ += "#" + web::elementId(control) + "{" + geometry(control) + rule + "}\n";
    }

    std::string item(const Control& control)
    {
        return control.kind == Kind::Label || control.kind == Kind::Shape
                || control.kind == Kind::Image
            ? windowlessItem(control)
            : childControl(control);
    }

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
        const std::string id = web::elementId(control);
        const std::string start = attribute("id", id);
        const std::string hidden = attributeIf(!look.visible, "hidden");
        switch (control.kind) {
        case Kind::Label: {
            // A label without a caption is a patch over the picture: nothing to read.
            const bool patch = control.caption.empty();
            std::string rule = "color:" + web::cssColour(control.foreColour);
            std::string drop;
            if (control.font != nullptr) {
                rule += ";font:" + web::cssFont(*control.font);
                if (const int below = web::textDrop(*control.font); below > 0)
                    drop = ";padding-top:" + std::to_string(below) + "px";
            }
            place(control, drop);
            if (control.alignment == design::Alignment::Centre)
                rule += ";text-align:center";
            if (patch) {
                // Where it lies on the picture, in the picture's pixels.
                const auto& picture = design::find("Image1")->rect;
                rule += ";--x:" + std::to_string(design::toPixels(control.rect.left - picture.left))
                    + ";--y:" + std::to_string(design::toPixels(control.rect.top - picture.top))
                    + ";--w:" + std::to_string(design::toPixels(control.rect.width))
                    + ";--h:" + std::to_string(design::toPixels(control.rect.height));
            }
            shared_ += "#" + id + "{" + rule + "}\n";
            return element("div",
                start + attribute("class", patch ? "label patch" : "label")
                    + (patch ? attribute("aria-hidden", "true") : spoken(control)) + hidden,
                look.text);
        }
        case Kind::Shape: {
            // The outline's colour and width are the game's, which the binding writes again.
            const std::string outline = "color:" + web::cssColour(look.colour)
                + ";--border:" + std::to_string(look.borderWidth) + "px";
            if (control.shapeForm == design::ShapeForm::Rectangle) {
                place(control, "");
                return element("div",
                    start + attribute("class", "frame") + attribute("aria-hidden", "true")
                        + attribute("style", outline));
            }
            // The circle is as wide as the shorter side, centred in the rectangle.
            const int side = std::min(
                design::toPixels(control.rect.width), design::toPixels(control.rect.height));
            place(control, ";--side:" + std::to_string(side) + "px");
            const bool ball = control.name == "Shape2";
            return element("span",
                start + attribute("class", ball ? "circle ball" : "circle cup")
                    + attribute("role", "img") + spoken(control) + attribute("style", outline)
                    + hidden);
        }
        case Kind::Image: {
            // Drawn at its natural size from the top-left and cut at the shown width; the
            // denser picture where a CSS pixel has two device pixels or more. Fetched once the
            // game has started, so that it takes no share of the link from the code.
            const auto& r = control.rect;
            designed_ += "#" + id + "{left:" + pixels(r.left) + ";top:" + pixels(r.top)
                + ";width:calc(var(--shown) * 1px);height:" + pixels(r.height) + "}\n";
            const std::string picture = "<img" + attribute("data-src", pictures_.single)
                + attribute("data-srcset", pictures_.dense + " 2x")
                + attribute("width", std::to_string(design::toPixels(r.width)))
                + attribute("height", std::to_string(design::toPixels(r.height)))
                + attribute("draggable", "false") + R"( alt="">)";
            return "<div" + start + attribute("class", "picture") + attribute("role", "img")
                + spoken(control) + attribute("style", "--shown:" + std::to_string(look.width))
                + hidden + ">" + picture + "</div>\n";
        }
        default:
            return {};
        }
    }

    std::string childControl(const Control& control)
    {
        const web::Look look = web::lookOf(shown_, control);
        const std::string start = attribute("id", web::elementId(control));
        place(control, "");
        switch (control.kind) {
        case Kind::CommandButton:
            return element("button",
                start + attribute("type", "button") + spoken(control)
                    + attributeIf(!look.enabled, "disabled"),
                look.text);
        case Kind::OptionButton:
            return element("input",
                start + attribute("type", "radio") + attribute("name", control.name)
                    + spoken(control) + attributeIf(!look.enabled, "disabled")
                    + attributeIf(look.checked, "checked"));
        case Kind::TextBox:
            return element("input",
                start + attribute("type", "text") + attribute("readonly") + R"( value=")"
                    + escaped(look.text) + R"(")" + spoken(control)
                    + attributeIf(!look.visible, "hidden"));
        default:
            return {};
        }
    }

    const kuzmerka::Form1Controls& shown_;
    const Pictures pictures_;
    std::string descriptions_;
    std::string designed_; // the design's rectangles, on a wide enough screen
    std::string shared_;   // what every screen shares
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

// The wasm's bytes in base64: plain ASCII, which the browser decodes and scans fastest of all
// text, where one character a byte costs a page opened from the cache about 10 ms more on a
// slow phone; on the wire, compressed, base64 costs about 2 KB more.
std::string base64(std::string_view bytes)
{
    static constexpr std::string_view digits
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "\"";
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint32_t group = 0;
        const std::size_t taken = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k) {
            const auto byte = k < taken ? static_cast<unsigned char>(bytes[i + k]) : 0U;
            group = (group << 8U) | byte;
        }
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= taken ? digits[(group >> (18U - 6U * k)) & 0x3FU] : '=';
        i += taken;
    }
    return out + "\"";
}

// Whether a script's text may stand in a <script> element as it is.
bool scriptSafe(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower.find("</script") == std::string::npos && lower.find("<!--") == std::string::npos;
}

bool replaceMarker(
    std::string& text, std::string_view marker, const std::string& by, const char* path)
{
    const auto at = text.find(marker);
    if (at == std::string::npos) {
        std::fprintf(
            stderr, "page: no %.*s in %s\n", static_cast<int>(marker.size()), marker.data(), path);
        return false;
    }
    text.replace(at, marker.size(), by);
    return true;
}

int run(int argc, char** argv)
{
    if (argc != 8) {
        std::fputs("usage: page TEMPLATE OUTPUT GLUE WASM START PICTURE PICTURE2X\n", stderr);
        return 2;
    }
    std::array<std::string, 4> read;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const char* path = argv[i == 0 ? 1 : i + 2];
        std::optional<std::string> got = readAll(path);
        if (!got) {
            std::fprintf(stderr, "page: cannot read %s\n", path);
            return 1;
        }
        read[i] = std::move(*got);
    }
    std::string& text = read[0];
    const std::string& glue = read[1];
    const std::string& wasm = read[2];
    const std::string& start = read[3];
    for (const auto& [script, path] : {std::pair{&glue, argv[3]}, std::pair{&start, argv[5]}}) {
        if (!scriptSafe(*script)) {
            std::fprintf(stderr, "page: %s holds \"</script\" or \"<!--\"\n", path);
            return 1;
        }
    }

    LoadOnly platform;
    design::Runtime game(platform, {});
    game.load();
    Page page(game.controls(), Pictures{argv[6], argv[7]});
    // The form first: writing it gathers its rules.
    if (!replaceMarker(text, formMarker, page.form(), argv[1])
        || !replaceMarker(text, styleMarker, page.style(), argv[1]))
        return 1;
    // The template's own rules name the wide screen by a word of their own.
    const std::string query = Page::wideScreen();
    auto word = text.find(wideScreenWord);
    while (word != std::string::npos) {
        text.replace(word, wideScreenWord.size(), query);
        word = text.find(wideScreenWord, word + query.size());
    }
    // The field stops typing and pasting at the limit; the binding cuts what a script sets.
    if (!replaceMarker(text, answerLimitWord, std::to_string(design::answerLimit), argv[1]))
        return 1;
    // One module script: its names are its own, so the game's factory is no global.
    const std::string code = "<script type=\"module\">\n" + glue + "\nconst wasm = " + base64(wasm)
        + ";\n" + start + "</script>";
    if (!replaceMarker(text, codeMarker, code, argv[1]))
        return 1;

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
