// A reference model of the game, kept apart from the game's own code: the turn as a state
// machine over Ready, Hopping, Stopped, Picked and Finished, with the score, its rewards, the
// cheat codes, help and quit on top. Every control's shown state is derived from the state,
// not from a transcript of the event procedures, so the two can disagree where one is wrong.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kuzmerka::model {

inline constexpr int columns = 7;
inline constexpr int commandButtons = 6;
inline constexpr int labels = 9;

inline constexpr std::uint32_t windowText = 0x80000008;
inline constexpr std::uint32_t lightRed = 0x008080FF;
inline constexpr int plainOutline = 1;
inline constexpr int highlightedOutline = 3;

// A point in the window's client area, in pixels.
struct Point {
    int x = 0;
    int y = 0;
};

// Everything the player can see of the window (and what the cheat dialog showed), as the
// model expects it and as the test reads it off the real widgets.
struct Observation {
    bool ended = false;
    bool fixedControlsShown = true; // buttons, option buttons, cups, frame: never hidden
    std::array<bool, commandButtons> commandEnabled{};
    std::array<bool, columns> optionEnabled{};
    std::array<bool, columns> optionChecked{};
    std::array<bool, columns> ballVisible{};
    std::array<std::uint32_t, columns> ballColour{};
    std::array<int, columns> ballOutline{};
    std::array<bool, labels> labelVisible{}; // Label1 .. Label9
    std::string score;                       // Label1
    bool text1Visible = false;
    std::string text1;
    bool text2Visible = false;
    std::string text2;
    float pictureTwips = 0;
    int picturePixels = 0;
    bool timerActive = false;
    int inputBoxes = 0; // cheat prompts so far
    int errorBoxes = 0; // "Špatně zadaný cheat !!!" boxes so far
    int ends = 0;

    bool operator==(const Observation&) const = default;
};

// The fields in which two observations differ, one per line; empty when they agree.
std::string differences(const Observation& expected, const Observation& actual);

class TurnModel {
public:
    enum class State { Ready, Hopping, Stopped, Picked, Finished };

    // The control events.
    void start();
    void stop();
    void pick(int column);
    void evaluate();
    void cheat(const std::string& code);
    void help();
    void konec();
    void click(Point point); // anywhere in the window: the picture ends the game
    // A tick of the hop timer; only the running timer ticks.
    void tick(float random);

    State state() const { return state_; }
    int score() const { return score_; }
    int ball() const { return ball_; }
    bool ended() const { return ended_; }
    bool timerRunning() const { return state_ == State::Hopping && !ended_; }

    Observation observe() const;

private:
    bool pictureShownAt(Point point) const;

    State state_ = State::Ready;
    bool ended_ = false;
    int score_ = 0;
    bool scored_ = false; // an evaluation has happened in this run
    bool lastRight_ = false;
    int ball_ = 1;
    bool hoppedThisTurn_ = false;
    std::optional<int> chosen_;     // the pick shown in Text1, once there is one
    std::optional<int> lastTicked_; // the column shown in Text2, once the ball has hopped
    bool helpShown_ = true;
    std::array<bool, 3> patches_{};
    float pictureTwips_ = 0;
    bool boxesShown_ = false;
    int inputBoxes_ = 0;
    int errorBoxes_ = 0;
};

const char* stateName(TurnModel::State state);

} // namespace kuzmerka::model
