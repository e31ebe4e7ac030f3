// The game: Module1's three values and Form1's event procedures, which change them and the
// controls' run-time properties in a fixed order.
#pragma once

#include "controls.h"
#include "platform.h"

#include <string>

namespace kuzmerka {

inline constexpr int maxScore = 20;
inline constexpr int hopIntervalMs = 150;

struct Module1 {
    int BallPosition = 0;
    int ChosenPosition = 0; // read only after the first pick
    int Score = 0;
};

// The column a random number in [0, 1) lands on; a number outside that range, which a
// faulty generator could return, still gives a valid column.
int columnFor(float random);

class Form1 {
public:
    Form1(Platform& platform, std::string contactAddress);

    void load();
    void start();          // Click of Command1
    void tick();           // Timer of Timer1
    void stop();           // Click of Command2
    void pick(int column); // Click of Option1: the player selected this column, however
    void evaluate();       // Click of Command4
    void cheat();          // Click of Command5
    void help();           // Click of Command6
    void quit();           // Click of Command3 and of Image1

    const Form1Controls& controls() const { return controls_; }
    const Module1& module() const { return module_; }

private:
    std::string cheatPrompt() const;
    void setPatchesVisible(bool visible);

    Platform& platform_;
    std::string contactAddress_;
    Form1Controls controls_;
    Module1 module_;
};

} // namespace kuzmerka
