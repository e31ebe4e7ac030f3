// The run-time properties of Form1's controls that the game's procedures read and write,
// as plain data. Their initial values are the window's design state; everything else about
// the controls (geometry, fonts, captions that never change) lives in the window layer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kuzmerka {

inline constexpr int columnCount = 7;

// &H00BBGGRR, red in the low byte; &H800000nn names system colour nn.
using Colour = std::uint32_t;
inline constexpr Colour windowTextColour = 0x80000008;
inline constexpr Colour buttonFaceColour = 0x8000000F;
inline constexpr Colour buttonTextColour = 0x80000012;
inline constexpr Colour highlightedBallColour = 0x008080FF;

struct CommandButton {
    bool Enabled = true;
};

struct OptionButton {
    bool Enabled = true;
    bool Value = false;
};

struct Label {
    bool Visible = true;
};

struct CaptionLabel {
    bool Visible = true;
    std::string Caption;
};

struct Shape {
    bool Visible = true;
    Colour BorderColor = windowTextColour;
    int BorderWidth = 1;
};

struct TextBox {
    bool Visible = true;
    std::string Text;
};

struct Timer {
    bool Enabled = true;
};

struct Image {
    float Width = 0; // twips
};

template <typename Control>
using ColumnArray = std::array<Control, columnCount>;

inline constexpr float pictureWidth = 5100; // twips, the whole reward picture

struct Form1Controls {
    CommandButton Command1; // "Start"
    CommandButton Command2; // "Stop"
    CommandButton Command3; // "Konec"
    CommandButton Command4; // "Vyhodnoť"
    CommandButton Command5; // "Cheat"
    CommandButton Command6; // "?"

    CaptionLabel Label1{true, "0"}; // the score
    Label Label2;                   // "ŠPATNĚ"
    Label Label3;                   // "SPRÁVNĚ"
    Label Label6;                   // cover patches
    Label Label7;
    Label Label8;
    Label Label9; // the rule text

    ColumnArray<OptionButton> Option1;
    ColumnArray<Shape> Shape2; // balls; cups and the frame have no run-time properties

    TextBox Text1; // the pick, once a cheat shows it
    TextBox Text2; // the ball's column, once a cheat shows it

    Timer Timer1;
    Image Image1{pictureWidth};
};

} // namespace kuzmerka
