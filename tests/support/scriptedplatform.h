// A platform whose random numbers and cheat answers a test scripts; anything not scripted
// falls through to the real Qt platform (real dialogs, real generator).
#pragma once

#include "controls.h"
#include "qtplatform.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace kuzmerka::testing {

// The random number that puts the ball in a column: the middle of the column's range.
inline float randomFor(int column)
{
    return (static_cast<float>(column) + 0.5f) / columnCount;
}

class ScriptedPlatform : public QtPlatform {
public:
    std::deque<float> randoms;       // next numbers of the generator
    std::deque<std::string> answers; // next answers of the input box
    bool realDialogs = false;        // show the real boxes instead of scripting them
    std::vector<std::pair<std::string, std::string>> prompts;       // input box: prompt, title
    std::vector<std::pair<std::string, std::string>> criticalBoxes; // prompt, title
    int ends = 0;

    float random() override;
    std::string inputBox(const std::string& prompt, const std::string& title) override;
    void criticalBox(const std::string& prompt, const std::string& title) override;
    void end() override;
};

} // namespace kuzmerka::testing
