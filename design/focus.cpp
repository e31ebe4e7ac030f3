// The focus rules, judged from the game's control properties alone.
#include "focus.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace kuzmerka::design {

std::vector<const Control*> tabStops()
{
    std::vector<const Control*> stops;
    for (const Control& control : controls()) {
        // Labels carry tab indices too, Label9 22 for one, so the kind has to be tested as well.
        const bool focusable = control.kind == Kind::CommandButton
            || control.kind == Kind::OptionButton || control.kind == Kind::TextBox;
        if (focusable && control.tabIndex != noTabStop)
            stops.push_back(&control);
    }
    // A stable insertion sort, stops of the same index kept in the design's order: a few dozen
    // stops, and none of std::stable_sort's merge code in the page's WebAssembly.
    const auto before
        = [](const Control* a, const Control* b) { return a->tabIndex < b->tabIndex; };
    // upper_bound finds the place in the sorted part, and rotate moves the stop there. Option1(0),
    // index 3, arriving after 0, 1, 2, 12, 14, 23 lands between 2 and 12.
    for (auto next = stops.begin(); next != stops.end(); ++next)
        std::rotate(std::upper_bound(stops.begin(), next, *next, before), next, next + 1);
    return stops;
}

bool takesFocus(const Form1Controls& c, const Control& control)
{
    switch (control.kind) {
    case Kind::CommandButton: {
        const CommandButton* command = commandButton(c, control.name);
        return command != nullptr && command->Enabled;
    }
    case Kind::OptionButton:
        // The range is tested first, as the index subscripts the array.
        return control.index >= 0 && control.index < columnCount
            && c.Option1[control.index].Enabled;
    case Kind::TextBox:
        return nameNumber(control.name) == 1 ? c.Text1.Visible : c.Text2.Visible;
    default:
        return false;
    }
}

const Control* nextTabStop(const Form1Controls& controls, const Control* from, bool forward)
{
    const auto stops = tabStops();
    const auto count = std::ssize(stops);
    const auto current = std::find(stops.begin(), stops.end(), from);
    // One place outside the list, so the first step lands on stop 0 forwards or on the last
    // backwards; an unlisted control starts there too.
    std::ptrdiff_t at = forward ? -1 : count;
    if (current != stops.end())
        at = current - stops.begin();
    // The last of count steps comes back to a listed from itself, so a sole taker keeps the focus;
    // with no stops the division is never reached.
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        // C++ remainders keep the sign: back from 0 of 15 stops, -1 % 15 is -1, and adding 15
        // gives 14.
        const auto next = ((at + (forward ? step : -step)) % count + count) % count;
        const Control* stop = stops[static_cast<std::size_t>(next)];
        if (takesFocus(controls, *stop))
            return stop;
    }
    return nullptr;
}

const Control* focusAfter(const Form1Controls& controls, const Control* focused)
{
    if (focused == nullptr || takesFocus(controls, *focused))
        return focused;
    const Control* start = find("Command1");
    if (start != nullptr && takesFocus(controls, *start))
        return start;
    return nextTabStop(controls, focused, true);
}

} // namespace kuzmerka::design
