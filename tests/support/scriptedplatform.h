// A platform whose random numbers and cheat answers a test scripts. A call the test did not
// script fails that test, naming the cause, and gives the game a harmless value; a test that
// wants the real generator or the real dialogs says so.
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
    std::deque<std::string> answers; // next answers of the input box ("" is Cancel)
    bool realGenerator = false;      // draw from the real generator instead of randoms
    bool realDialogs = false;        // show the real boxes instead of scripting them
    std::vector<std::pair<std::string, std::string>> prompts;       // input box: prompt, title
    std::vector<std::pair<std::string, std::string>> criticalBoxes; // prompt, title
    std::vector<std::string> faults; // the unscripted calls reported, each cause once
    int ends = 0;

    float random() override;
    std::string inputBox(const std::string& prompt, const std::string& title) override;
    void criticalBox(const std::string& prompt, const std::string& title) override;
    void end() override;

private:
    void fault(const std::string& cause);
};

} // namespace kuzmerka::testing
