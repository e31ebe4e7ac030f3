// What the forms run-time decides for every window binding: whether an event reaches its
// procedure, which procedure that is, and what a cheat changed for screen readers to hear.
//
// A binding owns one Runtime, hands it its own Platform, and turns every event its toolkit
// delivers (a click, a key, an accessible action, another program's message, a timer tick)
// into an Event for raise(). raise() refuses what the game must not see; either way the
// binding then shows the game's controls again, so that a refused check mark or any other
// change the toolkit made on its own disappears at once. Nothing else about events needs to
// live in a binding: only what its toolkit forces on it.
//
// The rule, in order:
// - nothing once the program has ended;
// - nothing from the form's own writes while it shows the game's values on its controls;
// - nothing but Timer1's tick while the cheat's input or error box is open;
// - Timer1 only while Timer1.Enabled (a stray tick after the timer stopped is no hop);
// - a command button only while Enabled; the picture only while some of it shows;
// - an option only while Enabled and only as a new selection: selecting the one already
//   picked is no pick;
// - nothing on any other control: labels, shapes and patches have no procedure.
#pragma once

#include "form1.h"
#include "platform.h"

#include <optional>
#include <string>
#include <string_view>

namespace kuzmerka::design {

// Who made an event: the player, however the event came (input, an accessible action, a
// message from another program), or the form while it writes the game's values to its
// controls.
enum class Origin { Player, Form };

struct Event {
    std::string_view control; // the design's name: "Command4", "Option1", "Timer1", "Image1"
    int index = -1;           // the member of a control array, for Option1
    Origin origin = Origin::Player;
};

// The rule above, judged from the game's controls and the window's state alone.
bool takes(const Form1Controls& controls, const Event& event, bool boxOpen, bool ended);

struct Raised {
    bool taken = false;
    // Words for a live region: what a cheat changed on the display, or the rule that "?"
    // shows; empty otherwise.
    std::string announcement;
};

class Runtime {
public:
    Runtime(Platform& platform, std::string contactAddress);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime() = default;

    // The Load event of Form1: once, before any other.
    void load();
    // Runs the event's procedure when the rule takes it.
    Raised raise(const Event& event);
    bool takes(const Event& event) const;

    const Form1Controls& controls() const { return game_.controls(); }
    const Module1& module() const { return game_.module(); }
    // The cheat's input or error box is open: the game waits inside cheat.
    bool boxOpen() const { return boxes_.openBoxes > 0; }
    // The game has ended the program; the binding is closing.
    bool ended() const { return boxes_.ended; }

private:
    // Passes every service on to the binding's platform, and watches the boxes and the end.
    class Watch : public Platform {
    public:
        explicit Watch(Platform& platform) : platform_(platform) { }
        float random() override { return platform_.random(); }
        std::string inputBox(const std::string& prompt, const std::string& title) override;
        void criticalBox(const std::string& prompt, const std::string& title) override;
        void end() override;

        int openBoxes = 0;
        bool ended = false;
        const Form1* game = nullptr;
        // The controls when the input box answered, just before its code is judged.
        std::optional<Form1Controls> answered;

    private:
        Platform& platform_;
    };

    Watch boxes_;
    Form1 game_;
};

} // namespace kuzmerka::design
