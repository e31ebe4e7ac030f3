// The services the game asks of the platform it runs on: a random number, the input and
// message boxes of the cheat dialog, and the end of the program.
#pragma once

#include <string>

namespace kuzmerka {

class Platform {
public:
    virtual ~Platform() = default;

    // Next pseudo-random number, meant to be at least 0 and below 1.
    virtual float random() = 0;
    // Modal box with OK and Cancel; the typed text, or "" on Cancel.
    virtual std::string inputBox(const std::string& prompt, const std::string& title) = 0;
    // Modal box with the critical icon and one OK button.
    virtual void criticalBox(const std::string& prompt, const std::string& title) = 0;
    // Ends the program at once: no further event reaches the game.
    virtual void end() = 0;

protected:
    Platform() = default;
    Platform(const Platform&) = default;
    Platform& operator=(const Platform&) = default;
};

} // namespace kuzmerka
