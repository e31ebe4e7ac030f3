// The rule of what the window takes, and the run-time that applies it.
#include "runtime.h"

#include "design.h"
#include "events.h"
#include "spoken.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kuzmerka::design {

namespace {

// Holds the count one higher for its lifetime, so it falls again on every way out of the scope,
// exceptions included, and boxes may nest.
class Counted {
public:
    explicit Counted(int& count) : count_(count) { ++count_; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() { --count_; }

private:
    int& count_;
};

} // namespace

bool takes(const Form1Controls& c, const Event& event, bool boxOpen, bool ended)
{
    if (ended || event.origin == Origin::Form)
        return false;
    // Tested before boxOpen: the timer keeps ticking behind an open box, while clicks are refused.
    if (event.control == "Timer1")
        return c.Timer1.Enabled;
    if (boxOpen)
        return false;
    if (event.control == "Option1") {
        if (event.index < 0 || event.index >= columnCount)
            return false;
        const OptionButton& option = c.Option1[event.index];
        // An option that is already selected refuses a second pick.
        return option.Enabled && !option.Value;
    }
    if (event.control == "Image1")
        return c.Image1.Width > 0;
    const CommandButton* command = commandButton(c, event.control);
    return command != nullptr && command->Enabled;
}

std::string Runtime::Watch::inputBox(const std::string& prompt, const std::string& title)
{
    std::string answer;
    {
        const Counted open(openBoxes);
        answer = platform_.inputBox(prompt, title);
    }
    // Taken once the box has closed and before the game acts on the answer, so ticks behind the
    // box are already in the snapshot and raise can compare it with the result.
    if (game != nullptr)
        answered = game->controls();
    return answer;
}

void Runtime::Watch::criticalBox(const std::string& prompt, const std::string& title)
{
    const Counted open(openBoxes);
    platform_.criticalBox(prompt, title);
}

void Runtime::Watch::end()
{
    // Set before the call, so events raised while the platform is ending are already refused.
    ended = true;
    platform_.end();
}

Runtime::Runtime(Platform& platform, std::string contactAddress)
    : boxes_(platform), game_(boxes_, std::move(contactAddress))
{
    // Set only now, because game_ is itself constructed with boxes_; inputBox tests the pointer
    // before using it.
    boxes_.game = &game_;
}

void Runtime::load()
{
    game_.load();
}

bool Runtime::takes(const Event& event) const
{
    return design::takes(game_.controls(), event, boxOpen(), ended());
}

Raised Runtime::raise(const Event& event)
{
    if (!takes(event))
        return {};
    // Options have no entry in eventBindings, as pick needs the column; takes has already checked
    // its range.
    if (event.control == "Option1") {
        game_.pick(event.index);
        return {true, {}};
    }
    const auto binding = std::find_if(eventBindings.begin(), eventBindings.end(),
        [&](const EventBinding& b) { return b.control == event.control; });
    if (binding == eventBindings.end())
        return {};
    const bool cheat = event.control == "Command5";
    // Forgets a snapshot left by an earlier box, so the comparison below rests on a box opened by
    // this call.
    if (cheat)
        boxes_.answered.reset();
    (game_.*binding->procedure)();
    Raised raised{true, {}};
    // The rule appears where the player may not be looking: a screen reader hears it asked for.
    if (event.control == "Command6") {
        if (const Control* rule = find("Label9"))
            raised.announcement = rule->caption;
    }
    // A cheat's effect is what its code changed, not what the ticks behind its box did.
    if (const auto before = std::exchange(boxes_.answered, std::nullopt);
        cheat && before && !ended())
        raised.announcement = cheatAnnouncement(*before, game_.controls());
    return raised;
}

} // namespace kuzmerka::design
