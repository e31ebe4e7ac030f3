// Form1 in a browser: the page's elements bound to the game. Every DOM event becomes a
// design::Event for the shared rule; after each the page shows the game's values again, writing
// only what differs from what it wrote last.
#pragma once

#include "look.h"
#include "runtime.h"

#include <optional>
#include <string>
#include <vector>

namespace kuzmerka::web {

class Form1Web {
public:
    Form1Web(Platform& platform, std::string contactAddress);

    // Binds the page's elements, runs Form1's Load and shows its result.
    void start();
    // The event an element listens for (a click, a radio's change) happened.
    void raise(int element);
    // Timer1's interval passed.
    void tick();

    const design::Runtime& game() const { return game_; }

private:
    void raise(const design::Event& event);
    void show();
    void showFocus(const Form1Controls& controls);
    void write(std::size_t element, const Look& look);
    const design::Control* focusedControl() const;

    design::Runtime game_;
    // What each element shows now, by its index in design::controls(); nothing before the
    // first write.
    std::vector<std::optional<Look>> shown_;
    bool showing_ = false; // the page is writing the game's values to its elements
    bool timerRunning_ = false;
};

} // namespace kuzmerka::web
