// Which of the game's procedures each control's event calls, for every binding. The option
// buttons are not here: they call pick with their column.
#pragma once

#include "form1.h"

#include <array>
#include <string_view>

namespace kuzmerka::design {

struct EventBinding {
    std::string_view control;
    void (Form1::*procedure)();
};

inline constexpr std::array eventBindings{
    EventBinding{"Command1", &Form1::start},
    EventBinding{"Command2", &Form1::stop},
    EventBinding{"Command3", &Form1::quit},
    EventBinding{"Command4", &Form1::evaluate},
    EventBinding{"Command5", &Form1::cheat},
    EventBinding{"Command6", &Form1::help},
    EventBinding{"Image1", &Form1::quit},
    EventBinding{"Timer1", &Form1::tick},
};

} // namespace kuzmerka::design
