// Form1's design table.
#include "design.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace kuzmerka::design {

namespace {

// In twips, 64 pixels at 15 twips each; cups, balls and option buttons share it, so that an index
// means the same column in all three.
constexpr int columnPitch = 960;

constexpr Control cup(int i)
{
    // Cup 2 starts at 720 + 960 × 2 = 2640 twips, pixel 176.
    return {.name = "Shape1",
        .index = i,
        .kind = Kind::Shape,
        .rect = {720 + columnPitch * i, 1320, 615, 495},
        .shapeForm = ShapeForm::Circle,
        .borderWidth = 4};
}

constexpr Control ball(int i)
{
    // The ball lies inside the cup of the same index: for column 0, 960 to 1215 within 720 to 1335
    // across, and 1440 to 1695 within 1320 to 1815 down.
    return {.name = "Shape2",
        .index = i,
        .kind = Kind::Shape,
        .rect = {960 + columnPitch * i, 1440, 255, 255},
        .shapeForm = ShapeForm::Circle,
        .borderWidth = 1};
}

constexpr Control option(int i)
{
    // The last option button stands 120 twips left of its column.
    const int left = i == columnCount - 1 ? 6600 : 960 + columnPitch * i;
    // Tab indices 3 to 9 for the seven columns, between Command3's 2 and Text1's 10; a further
    // column would clash with Text1.
    return {.name = "Option1",
        .index = i,
        .kind = Kind::OptionButton,
        .rect = {left, 2040, 255, 255},
        .tabIndex = 3 + i};
}

constexpr Control patch(std::string_view name, Twips rect, int tabIndex)
{
    // No caption is given, so it stays empty; font, colour and alignment stay at Control's
    // defaults too.
    return {.name = name, .kind = Kind::Label, .rect = rect, .tabIndex = tabIndex};
}

// The design tables are laid out by hand, a row of the design to a line or block.
// clang-format off
constexpr std::array windowless{
    Control{.name = "Label9",
            .kind = Kind::Label,
            .rect = {120, 240, 1815, 735},
            .caption = "Cílem hry je označit pozici kuličky po stisku tlačítka stop.",
            .tabIndex = 22},
    patch("Label8", {4200, 4680, 975, 855}, 21),
    patch("Label7", {2640, 3960, 255, 255}, 20),
    patch("Label6", {1920, 4800, 255, 255}, 19),
    Control{.name = "Label5",
            .kind = Kind::Label,
            .rect = {2520, 720, 855, 495},
            .caption = "Body:",
            .tabIndex = 18,
            .font = &timesNewRoman15},
    Control{.name = "Shape3",
            .kind = Kind::Shape,
            .rect = {5760, 240, 1935, 615},
            .shapeForm = ShapeForm::Rectangle,
            .borderWidth = 3},
    Control{.name = "Label4",
            .kind = Kind::Label,
            .rect = {120, 6120, 855, 255},
            .caption = "© 2026",
            .tabIndex = 17},
    Control{.name = "Image1", .kind = Kind::Image, .rect = {720, 2640, 5100, 3375}},
    Control{.name = "Label3",
            .kind = Kind::Label,
            .rect = {5760, 360, 1935, 615},
            .caption = "SPRÁVNĚ",
            .tabIndex = 16,
            .font = &timesNewRoman17,
            .foreColour = 0x0000C000,
            .alignment = Alignment::Centre},
    Control{.name = "Label2",
            .kind = Kind::Label,
            .rect = {5880, 360, 1695, 495},
            .caption = "ŠPATNĚ",
            .tabIndex = 15,
            .font = &timesNewRoman17,
            .foreColour = 0x000000C0,
            .alignment = Alignment::Centre},
    Control{.name = "Label1",
            .kind = Kind::Label,
            .rect = {3360, 720, 855, 495},
            .caption = "0",
            .tabIndex = 13,
            .font = &msSansSerif17,
            .foreColour = 0x000000FF,
            .alignment = Alignment::Centre},
    ball(6), ball(5), cup(6), cup(5),
    ball(4), ball(3), cup(4), cup(3),
    ball(2), ball(1), ball(0), cup(2), cup(1), cup(0),
};
// clang-format on

constexpr Control command(std::string_view name, std::string_view caption, Twips rect, int tabIndex)
{
    // The index stays noIndex, so find needs only the name.
    return {.name = name,
        .kind = Kind::CommandButton,
        .rect = rect,
        .caption = caption,
        .tabIndex = tabIndex};
}

constexpr Control textBox(std::string_view name, Twips rect, int tabIndex)
{
    return {.name = name, .kind = Kind::TextBox, .rect = rect, .tabIndex = tabIndex};
}

// clang-format off
constexpr std::array childWindows{
    command("Command1", "Start", {2280, 240, 855, 375}, 0),
    command("Command2", "Stop", {3240, 240, 855, 375}, 1),
    command("Command3", "Konec", {6720, 5760, 1095, 495}, 2),
    command("Command4", "Vyhodnoť", {4440, 240, 1095, 615}, 12),
    command("Command5", "Cheat", {1080, 6120, 615, 255}, 14),
    command("Command6", "?", {6360, 5880, 255, 255}, 23),
    option(0), option(1), option(2), option(3), option(4), option(5), option(6),
    textBox("Text1", {7200, 1920, 375, 375}, 10),
    textBox("Text2", {7200, 1440, 375, 375}, 11),
};
// clang-format on

constexpr auto all = [] {
    // Joined at compile time: the 25 windowless entries come first and the 15 child windows after
    // them. windowlessCount marks the border, so the two parts must not be mixed.
    std::array<Control, windowless.size() + childWindows.size()> result{};
    std::copy(windowless.begin(), windowless.end(), result.begin());
    std::copy(childWindows.begin(), childWindows.end(), result.begin() + windowless.size());
    return result;
}();

} // namespace

std::span<const Control> controls()
{
    // The table has static storage, so the span and the pointers that find returns stay valid for
    // the whole run and can be compared to tell controls apart.
    return all;
}

int windowlessCount()
{
    return static_cast<int>(windowless.size());
}

const Control* find(std::string_view name, int index)
{
    // Both parts must match: Option1 without an index finds nothing, since its entries carry 0 to
    // 6, and Command1 is found only with noIndex.
    const auto it = std::find_if(all.begin(), all.end(),
        [&](const Control& c) { return c.name == name && c.index == index; });
    return it == all.end() ? nullptr : &*it;
}

int nameNumber(std::string_view name)
{
    // The digits read by hand: the design's names are short, and std::from_chars would cost
    // the page's code half a kilobyte.
    int number = 0;
    // Without a digit this is npos, which is not below the size, so the loop is skipped and the
    // result is 0.
    auto digit = name.find_first_of("0123456789");
    while (digit < name.size() && name[digit] >= '0' && name[digit] <= '9') {
        // For "12" this gives 0 × 10 + 1 = 1, then 1 × 10 + 2 = 12.
        number = number * 10 + (name[digit] - '0');
        ++digit;
    }
    return number;
}

const CommandButton* commandButton(const Form1Controls& c, std::string_view name)
{
    // Pointers into the caller's controls: the result is valid only as long as they are and shows
    // their later changes.
    const std::array commands{
        &c.Command1, &c.Command2, &c.Command3, &c.Command4, &c.Command5, &c.Command6};
    // The number alone is not enough: Label3 would otherwise yield Command3.
    if (!name.starts_with("Command"))
        return nullptr;
    const int number = nameNumber(name);
    // Names count from 1 and the array from 0; a bare "Command" gives 0 and falls out here, as
    // does 7.
    return number >= 1 && number <= std::ssize(commands) ? commands[number - 1] : nullptr;
}

} // namespace kuzmerka::design
