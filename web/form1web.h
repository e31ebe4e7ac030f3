// Form1 in a browser: the page's elements bound to the game. Every DOM event becomes a
// design::Event for the shared rule; after each, taken or refused, the page shows the game's
// values again, writing whatever differs from what its elements show now: a page script, an
// extension or the browser itself may have changed them, and the game's state is the only
// record.
#pragma once

#include "look.h"
#include "runtime.h"

#include <string>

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
    static void write(std::size_t element, const Look& look);
    const design::Control* focusedControl() const;

    design::Runtime game_;
    // Whether each result label showed in the game when the page last showed it: one that
    // shows now and did not then is said in the live region.
    bool rightShown_ = false;
    bool wrongShown_ = false;
    bool showing_ = false; // the page is writing the game's values to its elements
    bool timerRunning_ = false;
};

} // namespace kuzmerka::web
