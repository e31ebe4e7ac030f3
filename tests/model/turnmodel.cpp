// The reference model: transitions of the turn, and the window's look derived from the state.
#include "turnmodel.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace kuzmerka::model {

namespace {

// Event methods such as start(), pick() and evaluate() move one state machine along and ignore an
// event that the current state does not allow. A turn needs start(), stop(), pick() and evaluate()
// in that order, with tick() moving the ball only in between start() and stop(). observe() derives
// from the same fields what the controls must show, and differences() lists where a second
// observation departs from it. Once ended_ is set no event changes anything more.
constexpr int maxScore = 20;
// Shares its order with patchRects, patches_ and Label6 to Label8, so a new entry must go into all
// of them.
constexpr std::array patchScores{5, 8, 15}; // Label6, Label7, Label8
// One point uncovers 5100 / 20 = 255 twips, which is 17 pixels.
constexpr float wholePicture = 5100;        // twips
constexpr int twipsPerPixel = 15;

// Zero-based, while differences() prints the buttons from 1: index 3 is reported as Command(4).
constexpr int startButton = 0; // indices into commandEnabled
constexpr int stopButton = 1;
constexpr int evaluateButton = 3;

struct Rect {
    int left, top, width, height; // twips

    // Edges become whole pixels before the test, left and top inclusive, right and bottom
    // exclusive. At one point the picture runs from 720 / 15 = 48 to 975 / 15 = 65, so x from 48
    // to 64 hits; at width 0 no point does.
    bool contains(Point p) const
    {
        return p.x >= left / twipsPerPixel && p.x < (left + width) / twipsPerPixel
            && p.y >= top / twipsPerPixel && p.y < (top + height) / twipsPerPixel;
    }
};

constexpr Rect pictureRect{720, 2640, 5100, 3375};
constexpr std::array patchRects{
    Rect{1920, 4800, 255, 255}, Rect{2640, 3960, 255, 255}, Rect{4200, 4680, 975, 855}};

template <typename T>
void compare(std::ostringstream& out, const char* field, const T& expected, const T& actual)
{
    // Equality is exact, for the float width too, so both sides must reach it by equivalent
    // arithmetic.
    if (!(expected == actual))
        out << "  " << field << ": expected " << expected << ", shown " << actual << '\n';
}

// firstNumber shifts only the printed number, not the element compared: buttons and labels count
// from 1, columns from 0.
template <typename T, std::size_t n>
void compare(std::ostringstream& out, const char* field, const std::array<T, n>& expected,
    const std::array<T, n>& actual, int firstNumber = 0)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (!(expected[i] == actual[i]))
            out << "  " << field << '(' << firstNumber + int(i) << "): expected " << expected[i]
                << ", shown " << actual[i] << '\n';
    }
}

} // namespace

const char* stateName(TurnModel::State state)
{
    switch (state) {
    case TurnModel::State::Ready:
        return "Ready";
    case TurnModel::State::Hopping:
        return "Hopping";
    case TurnModel::State::Stopped:
        return "Stopped";
    case TurnModel::State::Picked:
        return "Picked";
    case TurnModel::State::Finished:
        return "Finished";
    }
    return "?";
}

std::string differences(const Observation& e, const Observation& a)
{
    std::ostringstream out;
    out << std::boolalpha;
    compare(out, "ended", e.ended, a.ended);
    compare(out, "ends", e.ends, a.ends);
    // observe() leaves the other fields at their defaults after the end, so comparing them would
    // report differences that mean nothing.
    if (!e.ended && !a.ended) {
        compare(out, "fixed controls shown", e.fixedControlsShown, a.fixedControlsShown);
        compare(out, "Command enabled", e.commandEnabled, a.commandEnabled, 1);
        compare(out, "Option1 enabled", e.optionEnabled, a.optionEnabled);
        compare(out, "Option1 selected", e.optionChecked, a.optionChecked);
        compare(out, "Shape2 visible", e.ballVisible, a.ballVisible);
        compare(out, "Shape2 BorderColor", e.ballColour, a.ballColour);
        compare(out, "Shape2 BorderWidth", e.ballOutline, a.ballOutline);
        compare(out, "Label visible", e.labelVisible, a.labelVisible, 1);
        compare(out, "Label1 caption", e.score, a.score);
        compare(out, "Text1 visible", e.text1Visible, a.text1Visible);
        compare(out, "Text1 text", e.text1, a.text1);
        compare(out, "Text2 visible", e.text2Visible, a.text2Visible);
        compare(out, "Text2 text", e.text2, a.text2);
        compare(out, "Image1 width (twips)", e.pictureTwips, a.pictureTwips);
        compare(out, "Image1 width (pixels)", e.picturePixels, a.picturePixels);
        compare(out, "Timer1 running", e.timerActive, a.timerActive);
        compare(out, "input boxes", e.inputBoxes, a.inputBoxes);
        compare(out, "error boxes", e.errorBoxes, a.errorBoxes);
    }
    return out.str();
}

void TurnModel::start()
{
    if (ended_)
        return;
    if (state_ == State::Ready) {
        // Cleared only when a turn begins; a second Start while hopping must not forget that the
        // ball has already moved.
        hoppedThisTurn_ = false;
        state_ = State::Hopping;
    }
    // Tested after the change above, so both the press that begins a turn and a repeated one while
    // hopping hide the help.
    if (state_ == State::Hopping)
        helpShown_ = false;
}

void TurnModel::stop()
{
    if (!ended_ && state_ == State::Hopping)
        state_ = State::Stopped;
}

void TurnModel::pick(int column)
{
    // Picked is accepted as well, so the player may change the choice until it is evaluated.
    if (ended_ || (state_ != State::Stopped && state_ != State::Picked))
        return;
    chosen_ = column;
    state_ = State::Picked;
}

void TurnModel::evaluate()
{
    if (ended_ || state_ != State::Picked)
        return;
    // chosen_ holds a value here, because Picked is reached only through pick().
    lastRight_ = chosen_ == ball_;
    score_ += lastRight_ ? 1 : -1;
    scored_ = true;
    // The score moves by one, so testing for equality misses no milestone. A patch stays when the
    // score falls again, and one removed by 509 returns when its score is next reached.
    for (std::size_t i = 0; i < patchScores.size(); ++i) {
        if (score_ == patchScores[i])
            patches_[i] = true;
    }
    // Below zero the width keeps its last value. After 40404 at score 0, a wrong pick leaves the
    // full 5100, and the next evaluation that ends at 0 or more computes it afresh.
    if (score_ >= 0)
        pictureTwips_ = static_cast<float>(score_) * wholePicture / maxScore;
    // No event leads out of Finished to another turn, but cheats, help and quitting still work
    // there.
    state_ = score_ == maxScore ? State::Finished : State::Ready;
}

void TurnModel::cheat(const std::string& code)
{
    if (ended_)
        return;
    // The prompt counts whatever is typed; an empty code falls through to the error count as well.
    ++inputBoxes_;
    if (code == "509") {
        patches_.fill(false);
    } else if (code == "381") {
        boxesShown_ = true;
    } else if (code == "40404") {
        patches_.fill(true);
        pictureTwips_ = wholePicture;
    } else {
        ++errorBoxes_;
    }
}

void TurnModel::help()
{
    if (!ended_)
        helpShown_ = true;
}

void TurnModel::konec()
{
    ended_ = true;
}

void TurnModel::click(Point point)
{
    if (!ended_ && pictureShownAt(point))
        ended_ = true;
}

bool TurnModel::pictureShownAt(Point point) const
{
    Rect shown = pictureRect;
    // Only the uncovered part of the picture takes the click, so the full rectangle is cut to the
    // current width.
    shown.width = static_cast<int>(pictureTwips_);
    if (!shown.contains(point))
        return false;
    for (std::size_t i = 0; i < patchRects.size(); ++i) {
        if (patches_[i] && patchRects[i].contains(point))
            return false; // the patch lies in front of the picture
    }
    return true;
}

void TurnModel::tick(float random)
{
    // random must lie in [0, 1): 0.5 gives 3.5 and so column 3, while 1 would give 7, past the
    // last index that observe() uses.
    if (!timerRunning())
        return;
    // Exact: a float times 7 fits a double's mantissa.
    ball_ = static_cast<int>(std::floor(static_cast<double>(random) * columns));
    lastTicked_ = ball_;
    hoppedThisTurn_ = true;
}

Observation TurnModel::observe() const
{
    Observation o;
    o.ended = ended_;
    o.ends = ended_ ? 1 : 0;
    if (ended_)
        return o;

    // Ready alone is not enough: before the first evaluation there is no result to show, which
    // scored_ tells apart.
    const bool afterEvaluation = (state_ == State::Ready && scored_) || state_ == State::Finished;

    o.commandEnabled.fill(true);
    o.commandEnabled[startButton] = state_ == State::Ready || state_ == State::Hopping;
    // Stop stays enabled until the evaluation, although stop() changes something only while
    // hopping.
    o.commandEnabled[stopButton]
        = state_ == State::Hopping || state_ == State::Stopped || state_ == State::Picked;
    o.commandEnabled[evaluateButton] = state_ == State::Picked;

    const bool pickable = state_ == State::Stopped || state_ == State::Picked;
    o.optionEnabled.fill(pickable);
    if (state_ == State::Picked || afterEvaluation) {
        // Both states come after a pick; a model that lost it is broken, not the window.
        if (!chosen_)
            throw std::logic_error("the model is past a pick but holds none");
        o.optionChecked[*chosen_] = true;
    }

    o.ballColour.fill(windowText);
    o.ballOutline.fill(plainOutline);
    if (afterEvaluation) {
        o.ballVisible[ball_] = true;
        o.ballColour[ball_] = lightRed;
        o.ballOutline[ball_] = highlightedOutline;
    } else if (state_ == State::Hopping && (hoppedThisTurn_ || scored_)) {
        // From the second turn on, the ball stays where it last was, without its highlight, until
        // the first tick. In the first turn it is hidden until it has hopped.
        o.ballVisible[ball_] = true;
    }

    o.labelVisible.fill(true);
    o.labelVisible[1] = afterEvaluation && !lastRight_; // Label2, "ŠPATNĚ"
    o.labelVisible[2] = afterEvaluation && lastRight_;  // Label3, "SPRÁVNĚ"
    for (std::size_t i = 0; i < patches_.size(); ++i)
        o.labelVisible[5 + i] = patches_[i];
    o.labelVisible[8] = helpShown_;
    o.score = score_ == maxScore ? "MAX" : std::to_string(score_);

    o.text1Visible = boxesShown_;
    // The texts are filled in even while the boxes are hidden, and keep the last pick and column
    // into the next turn.
    o.text1 = chosen_ ? std::to_string(*chosen_) : std::string();
    o.text2Visible = boxesShown_;
    o.text2 = lastTicked_ ? std::to_string(*lastTicked_) : std::string();

    o.pictureTwips = pictureTwips_;
    // Cut to whole twips first, then to whole pixels: at 7 points, 1785 twips make 119 pixels.
    o.picturePixels = static_cast<int>(pictureTwips_) / twipsPerPixel;
    o.timerActive = state_ == State::Hopping;
    o.inputBoxes = inputBoxes_;
    o.errorBoxes = errorBoxes_;
    return o;
}

} // namespace kuzmerka::model
