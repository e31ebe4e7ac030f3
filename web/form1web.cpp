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
        // A selection by click, Space or arrow; a click on the picked one is none.
        return kuzmerkaListenChange;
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
    shown_.assign(controls.size(), std::nullopt);
    game_.load();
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
    if (control.kind == Kind::OptionButton) {
        // The browser has already moved the group's check to this option.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            std::optional<Look>& shown = shown_[i];
            if (controls[i].kind == Kind::OptionButton && shown.has_value())
                shown->checked = controls[i].index == control.index;
        }
    }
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
    const auto element = static_cast<std::size_t>(elementOf(*target));
    Look look = shown_[element].value_or(lookOf(c, *target));
    look.visible = true;
    look.enabled = true;
    write(element, look);
    kuzmerka_dom_focus(static_cast<int>(element));
}

void Form1Web::write(std::size_t element, const Look& look)
{
    const design::Control& control = design::controls()[element];
    // Before the first write every field counts as changed.
    const Look before = shown_[element].value_or(
        Look{!look.visible, !look.enabled, !look.checked, look.text + '\n', ~look.colour, -1, -1});
    const int e = static_cast<int>(element);
    // Only what a control of its kind can change; the page holds the rest from the start.
    switch (control.kind) {
    case Kind::CommandButton:
    case Kind::OptionButton:
        if (look.enabled != before.enabled)
            kuzmerka_dom_disabled(e, look.enabled ? 0 : 1);
        if (control.kind == Kind::OptionButton && look.checked != before.checked)
            kuzmerka_dom_checked(e, look.checked ? 1 : 0);
        break;
    case Kind::Label:
    case Kind::TextBox:
        if (look.text != before.text)
            kuzmerka_dom_text(e, look.text.c_str());
        break;
    case Kind::Shape:
        if (look.colour != before.colour || look.borderWidth != before.borderWidth)
            kuzmerka_dom_outline(e, cssColour(look.colour).c_str(), look.borderWidth);
        break;
    case Kind::Image:
        if (look.width != before.width)
            kuzmerka_dom_width(e, look.width);
        break;
    }
    const bool showable = control.kind != Kind::CommandButton && control.kind != Kind::OptionButton;
    if (showable && look.visible != before.visible)
        kuzmerka_dom_hidden(e, look.visible ? 0 : 1);
    shown_[element] = look;
}

void Form1Web::show()
{
    const Form1Controls& c = game_.controls();
    const bool wasShowing = std::exchange(showing_, true);
    showFocus(c);

    const auto controls = design::controls();
    // A result label that shows now and did not before is said in the live region.
    const auto result = [&](std::string_view name) {
        const design::Control* label = design::find(name);
        if (label == nullptr || !lookOf(c, *label).visible)
            return false;
        const auto& before = shown_[static_cast<std::size_t>(elementOf(*label))];
        return before && !before->visible;
    };
    const bool right = result("Label3");
    const bool wrong = result("Label2");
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
