#include "form1web.h"

#include "dom.h"
#include "focus.h"
#include "spoken.h"

#include <utility>

namespace kuzmerka::web {

namespace {

using design::Kind;

int listenFor(const design::Control& control)
{
    switch (control.kind) {
    case Kind::OptionButton:
        // A selection by click, Space or arrow, and a click on an option that a script checked
        // without a change; the rule refuses the one already picked.
        return kuzmerkaListenClickAndChange;
    case Kind::CommandButton:
    case Kind::Image:
        return kuzmerkaListenClick;
    default:
        // No Click procedure: a listener would only make a screen reader call it clickable.
        return kuzmerkaListenNone;
    }
}

int elementOf(const design::Control& control)
{
    return static_cast<int>(&control - design::controls().data());
}

} // namespace

Form1Web::Form1Web(Platform& platform, std::string contactAddress)
    : game_(platform, std::move(contactAddress))
{
}

void Form1Web::start()
{
    const auto controls = design::controls();
    for (const design::Control& control : controls)
        kuzmerka_dom_bind(elementOf(control), elementId(control).c_str(), listenFor(control));
    // The page was written as the game shows after Load; it is written once more all the
    // same, so that it shows exactly what this game's values say.
    game_.load();
    rightShown_ = game_.controls().Label3.Visible;
    wrongShown_ = game_.controls().Label2.Visible;
    show();
    kuzmerka_dom_ready();
    // The first stop that takes the focus has it, as in the desktop window.
    if (const design::Control* first = design::nextTabStop(game_.controls(), nullptr, true))
        kuzmerka_dom_focus(elementOf(*first));
}

void Form1Web::raise(int element)
{
    const auto controls = design::controls();
    if (element < 0 || static_cast<std::size_t>(element) >= controls.size())
        return;
    const design::Control& control = controls[static_cast<std::size_t>(element)];
    raise({control.name, control.index, showing_ ? design::Origin::Form : design::Origin::Player});
}

void Form1Web::tick()
{
    raise({"Timer1"});
}

void Form1Web::raise(const design::Event& event)
{
    if (game_.ended())
        return;
    // The cheat's boxes wait inside this call, and the ticks meanwhile come in as calls of
    // their own; either way the page shows the game as it is when the call returns.
    const design::Raised raised = game_.raise(event);
    if (game_.ended())
        return;
    show();
    if (!raised.announcement.empty())
        kuzmerka_dom_announce(raised.announcement.c_str());
}

const design::Control* Form1Web::focusedControl() const
{
    const int element = kuzmerka_dom_focused();
    const auto controls = design::controls();
    if (element < 0 || static_cast<std::size_t>(element) >= controls.size())
        return nullptr;
    return &controls[static_cast<std::size_t>(element)];
}

void Form1Web::showFocus(const Form1Controls& c)
{
    // A browser drops the focus of an element it disables: the focus moves on first, by the
    // shared rule, to an element enabled and shown before it is given the focus.
    const design::Control* focused = focusedControl();
    const design::Control* target = design::focusAfter(c, focused);
    if (target == nullptr || target == focused)
        return;
    // focusAfter picks a control that the game shows and enables.
    const auto element = static_cast<std::size_t>(elementOf(*target));
    write(element, lookOf(c, *target));
    kuzmerka_dom_focus(static_cast<int>(element));
}

void Form1Web::write(std::size_t element, const Look& look)
{
    // Each call writes only where the element shows something else (dom.js).
    const design::Control& control = design::controls()[element];
    const int e = static_cast<int>(element);
    switch (control.kind) {
    case Kind::CommandButton:
    case Kind::OptionButton:
        kuzmerka_dom_disabled(e, look.enabled ? 0 : 1);
        if (control.kind == Kind::OptionButton)
            kuzmerka_dom_checked(e, look.checked ? 1 : 0);
        break;
    case Kind::Label:
    case Kind::TextBox:
        kuzmerka_dom_text(e, look.text.c_str());
        break;
    case Kind::Shape:
        kuzmerka_dom_outline(e, cssColour(look.colour).c_str(), look.borderWidth);
        break;
    case Kind::Image:
        kuzmerka_dom_width(e, look.width);
        break;
    }
    if (control.kind != Kind::CommandButton && control.kind != Kind::OptionButton)
        kuzmerka_dom_hidden(e, look.visible ? 0 : 1);
}

void Form1Web::show()
{
    const Form1Controls& c = game_.controls();
    const bool wasShowing = std::exchange(showing_, true);
    showFocus(c);

    const auto controls = design::controls();
    // A result label that shows now and did not before is said in the live region.
    const bool right = c.Label3.Visible && !rightShown_;
    const bool wrong = c.Label2.Visible && !wrongShown_;
    rightShown_ = c.Label3.Visible;
    wrongShown_ = c.Label2.Visible;
    for (std::size_t i = 0; i < controls.size(); ++i)
        write(i, lookOf(c, controls[i]));

    if (c.Timer1.Enabled != timerRunning_) {
        // Enabling a running timer leaves it running: only a change starts or stops it.
        timerRunning_ = c.Timer1.Enabled;
        kuzmerka_dom_timer(timerRunning_ ? 1 : 0, hopIntervalMs);
    }
    if (right || wrong) {
        const design::Control* label = design::find(right ? "Label3" : "Label2");
        const std::string said = std::string(label->caption) + ". " + design::resultDescription(c);
        kuzmerka_dom_announce(said.c_str());
    }
    showing_ = wasShowing;
}

} // namespace kuzmerka::web
