// The words the window speaks to a player who cannot see it: the names and descriptions
// screen readers give the controls whose caption is empty or a mere sign, the score read out
// with a result, and what a cheat changed on the display. UTF-8, for every binding.
#pragma once

#include "controls.h"
#include "design.h"

#include <optional>
#include <string>

namespace kuzmerka::design {

struct Spoken {
    std::string name; // empty: the binding's own name, such as a label's text
    std::string description;
};

// What a screen reader says of a control, or nothing when its caption says it all. Columns
// are counted from 1, left to right, as a player counts the cups.
std::optional<Spoken> spokenFor(const Control& control);

// Said with a result label when it shows: the score beside it, as the window shows it.
std::string resultDescription(const Form1Controls& controls);

// The display changes a cheat made, judged from the state just before its code was judged
// and the state after it; empty when it changed nothing a player would notice.
std::string cheatAnnouncement(const Form1Controls& before, const Form1Controls& after);

} // namespace kuzmerka::design
