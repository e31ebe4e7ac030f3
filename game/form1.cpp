// Form1's event procedures, each doing its steps in the order the game has always done them.
#include "form1.h"

#include <cmath>
#include <utility>

namespace kuzmerka {

namespace {

constexpr int firstBallPosition = 1;
constexpr int firstPatchScore = 5;
constexpr int secondPatchScore = 8;
constexpr int thirdPatchScore = 15;
constexpr int highlightedBallBorderWidth = 3;

constexpr const char* patchesHiddenCode = "509";
constexpr const char* positionBoxesCode = "381";
constexpr const char* wholePictureCode = "40404";

} // namespace

// Scales the number to the seven columns and rounds down: 0.5 gives 3.5, hence column 3.
int columnFor(float random)
{
    // Computed in double so that the largest float below 1 cannot round up to columnCount.
    const double column = std::floor(static_cast<double>(random) * columnCount);
    // The negated test is what catches NaN, which fails every ordered comparison; converting it to
    // int would be undefined.
    if (!(column >= 0)) // NaN or negative
        return 0;
    if (column > columnCount - 1)
        return columnCount - 1;
    return static_cast<int>(column);
}

Form1::Form1(Platform& platform, std::string contactAddress)
    : platform_(platform), contactAddress_(std::move(contactAddress))
{
}

// Leaves Start as the way into a round. BallPosition must be a valid column here, because start
// indexes Shape2 with it before any tick has run.
void Form1::load()
{
    module_.BallPosition = firstBallPosition;
    for (auto& option : controls_.Option1)
        option.Enabled = false;
    controls_.Label6.Visible = false;
    controls_.Label7.Visible = false;
    controls_.Label8.Visible = false;
    controls_.Image1.Width = 0;
    controls_.Text1.Visible = false;
    controls_.Text2.Visible = false;
    controls_.Timer1.Enabled = false;
    controls_.Command4.Enabled = false;
    controls_.Command2.Enabled = false;
    controls_.Label2.Visible = false;
    controls_.Label3.Visible = false;
    for (auto& ball : controls_.Shape2)
        ball.Visible = false;
}

// Score and the last pick survive; only the option marks are cleared.
void Form1::start()
{
    controls_.Timer1.Enabled = true;
    for (auto& option : controls_.Option1)
        option.Value = false;
    controls_.Command2.Enabled = true;
    controls_.Label2.Visible = false;
    controls_.Label3.Visible = false;
    controls_.Label9.Visible = false;
    // No tick has run since evaluate highlighted this ball, so BallPosition still names the one to
    // restore.
    auto& ball = controls_.Shape2[module_.BallPosition];
    ball.BorderColor = windowTextColour;
    ball.BorderWidth = 1;
}

// The old ball is hidden before the new one is shown, so drawing the same column twice leaves it
// visible. Text2 is kept current even while hidden, ready for the cheat that shows it.
void Form1::tick()
{
    controls_.Shape2[module_.BallPosition].Visible = false;
    module_.BallPosition = columnFor(platform_.random());
    controls_.Shape2[module_.BallPosition].Visible = true;
    controls_.Text2.Text = std::to_string(module_.BallPosition);
}

// Hides the ball but keeps BallPosition for evaluate. Command1 stays disabled until then, so a
// round cannot be restarted to avoid its result.
void Form1::stop()
{
    controls_.Timer1.Enabled = false;
    controls_.Shape2[module_.BallPosition].Visible = false;
    controls_.Command1.Enabled = false;
    for (auto& option : controls_.Option1)
        option.Enabled = true;
}

// Expects a column from 0 to 6. The player may pick again before evaluating; the last pick counts.
void Form1::pick(int column)
{
    // The selection itself: one group, so selecting one option clears the others.
    for (int i = 0; i < columnCount; ++i)
        controls_.Option1[i].Value = i == column;

    for (int i = 0; i < columnCount; ++i) {
        if (controls_.Option1[i].Value)
            module_.ChosenPosition = i;
    }
    controls_.Command4.Enabled = true;
    controls_.Text1.Text = std::to_string(module_.ChosenPosition);
}

void Form1::evaluate()
{
    controls_.Command4.Enabled = false;
    controls_.Command2.Enabled = false;
    controls_.Command1.Enabled = true;

    auto& ball = controls_.Shape2[module_.BallPosition];
    ball.Visible = true;
    ball.BorderColor = highlightedBallColour;
    ball.BorderWidth = highlightedBallBorderWidth;

    for (auto& option : controls_.Option1)
        option.Enabled = false;

    if (module_.ChosenPosition == module_.BallPosition) {
        ++module_.Score;
        controls_.Label3.Visible = true;
    } else {
        --module_.Score;
        controls_.Label2.Visible = true;
    }

    // Equality, not a minimum: a patch appears when the score lands on its number, rising or
    // falling, and stays when the score moves on. After a cheat hides the patches, each returns
    // only on such a landing or by the whole-picture code.
    if (module_.Score == firstPatchScore)
        controls_.Label6.Visible = true;
    if (module_.Score == secondPatchScore)
        controls_.Label7.Visible = true;
    if (module_.Score == thirdPatchScore)
        controls_.Label8.Visible = true;

    controls_.Label1.Caption = std::to_string(module_.Score);
    // Stop, evaluate and the options are already disabled above, so disabling Start as well rules
    // out another round.
    if (module_.Score == maxScore) {
        controls_.Label1.Caption = "MAX";
        controls_.Command1.Enabled = false;
    }

    // Score 7 uncovers 7 * 5100 / 20 = 1785 twips. A negative score leaves the width as it was,
    // which also keeps a picture uncovered by the cheat.
    if (module_.Score >= 0)
        controls_.Image1.Width = static_cast<float>(module_.Score) * pictureWidth / maxScore;
}

std::string Form1::cheatPrompt() const
{
    return "Zadejte cheat (k dostání na e-mailu " + contactAddress_ + ")";
}

// The timer may go on ticking while the input box waits, so the ball can have moved by the time
// the code is compared. Cancel matches no code and ends in the error box too.
void Form1::cheat()
{
    const std::string code = platform_.inputBox(cheatPrompt(), "Cheat");
    if (code == patchesHiddenCode) {
        setPatchesVisible(false);
    } else if (code == positionBoxesCode) {
        controls_.Text1.Visible = true;
        controls_.Text2.Visible = true;
    } else if (code == wholePictureCode) {
        // The full width lasts until an evaluate with a score of 0 or more sets it from the score
        // again.
        setPatchesVisible(true);
        controls_.Image1.Width = pictureWidth;
    } else {
        platform_.criticalBox("Špatně zadaný cheat !!!", "Cheat!");
    }
}

void Form1::setPatchesVisible(bool visible)
{
    controls_.Label6.Visible = visible;
    controls_.Label7.Visible = visible;
    controls_.Label8.Visible = visible;
}

void Form1::help()
{
    controls_.Label9.Visible = true;
}

void Form1::quit()
{
    platform_.end();
}

} // namespace kuzmerka
