// The page's half of the binding, written in JavaScript (dom.js): what the game's code asks of
// the page. An element is the index of its control in design::controls().
#pragma once

#include <cstdint>

extern "C" {

enum KuzmerkaListen {
    kuzmerkaListenNone = 0,
    kuzmerkaListenClick = 1,
    kuzmerkaListenClickAndChange = 2
};

// Finds the control's element by its id and makes the events it listens for call
// kuzmerka_raise with the element.
void kuzmerka_dom_bind(int element, const char* id, int listen);
// The writes below change the element only where it shows something else, whoever changed it.
void kuzmerka_dom_hidden(int element, int hidden);
void kuzmerka_dom_disabled(int element, int disabled);
void kuzmerka_dom_checked(int element, int checked);
// A label's caption, or a text box's text.
void kuzmerka_dom_text(int element, const char* text);
void kuzmerka_dom_outline(int element, const char* colour, int width);
void kuzmerka_dom_width(int element, int pixels);
// The element that has the keyboard focus, or -1 for none of the form's.
int kuzmerka_dom_focused();
void kuzmerka_dom_focus(int element);
// Says the text in the page's live region.
void kuzmerka_dom_announce(const char* text);
// Calls kuzmerka_tick every interval milliseconds while running.
void kuzmerka_dom_timer(int running, int interval);
// 24 random bits from the browser's cryptographic generator.
std::uint32_t kuzmerka_dom_random24();
// The input box, a modal dialog; the game's code waits until it closes (Asyncify) and gets
// the length in bytes of the answer's UTF-8, which kuzmerka_dom_answer then copies, with its
// terminating zero, into a buffer of size bytes. The answer is cut to limit UTF-16 units.
int kuzmerka_dom_input_box(const char* prompt, const char* title, int limit);
void kuzmerka_dom_answer(char* buffer, int size);
// The error box, a modal dialog with the critical sign and OK; waits as the input box does.
void kuzmerka_dom_critical_box(const char* prompt, const char* title);
// Closes the window where the browser lets the page, else stops all input and says so.
void kuzmerka_dom_end();
// The form shows the game and takes input.
void kuzmerka_dom_ready();
}
