// Where the keyboard focus goes: the designed tab order, one stop per option button, and the
// control that takes the focus when a procedure disables or hides the one that has it.
#pragma once

#include "controls.h"
#include "design.h"

#include <vector>

namespace kuzmerka::design {

// The controls that can take the focus, in tab order.
std::vector<const Control*> tabStops();

// Whether a tab stop takes the focus now: an enabled button, a shown text box.
bool takesFocus(const Form1Controls& controls, const Control& control);

// The next (or previous) stop after `from` that takes the focus, wrapping round; from nullptr
// Tab starts at the first stop and Shift+Tab at the last. nullptr when none takes it.
const Control* nextTabStop(const Form1Controls& controls, const Control* from, bool forward);

// The control that should have the focus after a procedure, given the one that had it:
// itself while it still takes the focus; else Start when a turn can start now (after
// Vyhodnoť), so the player need not search for it; else the next stop in tab order.
const Control* focusAfter(const Form1Controls& controls, const Control* focused);

} // namespace kuzmerka::design
