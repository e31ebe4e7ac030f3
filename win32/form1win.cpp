/*
 * Shows the game in a native window and turns mouse, keys and the timer into events for the
 * runtime. Buttons, options and text boxes are real child windows, while labels, shapes and the
 * picture are painted by the form itself. Input arrives at handle(), optionProc() or
 * translateKey() and goes through raise() to the runtime; showProperties() then compares the
 * runtime's controls with the window and changes what differs. The copy in shown_ tells what was
 * shown last, and the flags showing_ and ended_ keep messages sent back during an update or after
 * the end from being taken for play. create() has to succeed before anything else here is of use.
 */
#include "form1win.h"

#include "events.h"
#include "focus.h"
#include "fonts.h"
#include "latecom.h"
#include "resource.h"
#include "spoken.h"
#include "text.h"

#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kuzmerka::win32 {

namespace {

using design::Kind;

constexpr UINT_PTR hopTimerId = 1;
// Posted messages of the form's own, from the range that Windows leaves to applications.
constexpr UINT restoreFocusMessage = WM_APP + 1;
constexpr UINT describeMessage = WM_APP + 2;
// A child's id is this number plus its index in design::controls(), and WM_COMMAND subtracts it
// again to find the control.
constexpr int firstChildId = 1000;
constexpr int twipsPerInch = 1440;
// There is no sizing border and no maximise box, as the layout has one size per DPI.
// WS_CLIPCHILDREN keeps the form's painting off its child windows.
constexpr DWORD windowStyle
    = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// The windowless items screen readers are told of, in the order of their child ids.
constexpr std::array<std::string_view, 7> accessibleLabels{
    "Label9", "Label5", "Label1", "Label3", "Label2", "Label4", "Image1"};
// The announcer follows the labels, so its index equals their number; accessibleItems() must go on
// adding it last.
constexpr int announcerItem = static_cast<int>(accessibleLabels.size());

COLORREF toColorRef(Colour colour)
{
    // The high bit marks an index into the system colours instead of a colour: 0x8000000F becomes
    // GetSysColor(15), the button face.
    constexpr Colour systemColour = 0x80000000;
    if ((colour & systemColour) != 0)
        return GetSysColor(static_cast<int>(colour & 0xFF));
    return colour;
}

// What a windowless item looks like now; a change of it repaints the item.
struct Look {
    bool visible = true;
    std::string caption;
    Colour border = windowTextColour;
    int borderWidth = 0;
    float width = 0;

    // Compares every field, so a field added here takes part in the decision to repaint without
    // further code.
    bool operator==(const Look&) const = default;
};

// Starts from the design and overrides what the game can change. Painting, hit testing, screen
// readers and the search for changes all use it, so they agree; a property left out here would
// change without a repaint. A control that is not named below keeps its design look and counts as
// visible.
Look lookOf(const Form1Controls& c, const design::Control& control)
{
    Look look{true, std::string(control.caption), control.borderColour, control.borderWidth, 0};
    const std::string_view name = control.name;
    if (name == "Label1") {
        look.visible = c.Label1.Visible;
        look.caption = c.Label1.Caption;
    } else if (name == "Label2") {
        look.visible = c.Label2.Visible;
    } else if (name == "Label3") {
        look.visible = c.Label3.Visible;
    } else if (name == "Label6") {
        look.visible = c.Label6.Visible;
    } else if (name == "Label7") {
        look.visible = c.Label7.Visible;
    } else if (name == "Label8") {
        look.visible = c.Label8.Visible;
    } else if (name == "Label9") {
        look.visible = c.Label9.Visible;
    } else if (name == "Shape2") {
        const Shape& ball = c.Shape2[control.index];
        look.visible = ball.Visible;
        look.border = ball.BorderColor;
        look.borderWidth = ball.BorderWidth;
    } else if (name == "Image1") {
        look.width = c.Image1.Width;
    }
    return look;
}

// Relies on the design listing the windowless controls before those with a window.
std::span<const design::Control> windowless()
{
    return design::controls().first(design::windowlessCount());
}

} // namespace

Form1Win::Form1Win(HINSTANCE instance, Platform& platform, std::string contactAddress)
    : instance_(instance), runtime_(platform, std::move(contactAddress))
{
}

Form1Win::~Form1Win()
{
    // Comes first because the object points back to this form and clients may still hold it.
    releaseFormAccessible(accessible_);
    deleteFonts();
}

// The order matters: the children must exist before applyDpi() gives them places and fonts, and
// the game must be loaded before showProperties() reads it. Returns false if the class cannot be
// registered or the window cannot be created.
bool Form1Win::create(int showCommand)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Form1Win::windowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(KUZMERKA_ICON));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(KUZMERKA_ICON),
        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = windowClassName;
    if (RegisterClassExW(&windowClass) == 0)
        return false;

    const std::wstring title = toWide(design::form1.caption);
    // The form travels along as the last argument, and windowProc picks it up in WM_NCCREATE. The
    // default size is only a start, as applyDpi() sets the real one.
    hwnd_ = CreateWindowExW(0, windowClassName, title.c_str(), windowStyle, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance_, this);
    if (hwnd_ == nullptr)
        return false;
    createControls();
    applyDpi(late::dpiForWindow(hwnd_), nullptr);

    runtime_.load();
    showProperties();
    // The first stop that takes the focus has it when the window opens.
    if (const design::Control* first = design::nextTabStop(runtime_.controls(), nullptr, true))
        savedFocus_ = childFor(*first);
    ShowWindow(hwnd_, showCommand);
    UpdateWindow(hwnd_);
    // What only screen readers need waits until the window has been painted.
    PostMessageW(hwnd_, describeMessage, 0, 0);
    return true;
}

void Form1Win::createControls()
{
    // Created in tab order, so that the window manager's order of the children is the tab
    // order too, as automation tools and the option group expect.
    for (const design::Control* control : design::tabStops()) {
        const wchar_t* windowClass = L"BUTTON";
        DWORD style = WS_CHILD;
        DWORD extendedStyle = 0;
        std::wstring caption = toWide(control->caption);
        switch (control->kind) {
        case Kind::CommandButton:
            // Buttons and options are visible from the start. Text boxes get no WS_VISIBLE, so
            // they stay hidden until showProperties() finds them visible in the game.
            style |= WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
            break;
        case Kind::OptionButton:
            // One group: a selection clears the others.
            style |= WS_VISIBLE | BS_AUTORADIOBUTTON | (control->index == 0 ? WS_GROUP : 0);
            break;
        case Kind::TextBox:
            windowClass = L"EDIT";
            // WS_GROUP on a text box begins a new group and so ends that of the options before it.
            style |= WS_TABSTOP | WS_GROUP | ES_READONLY | ES_CENTER | ES_AUTOHSCROLL;
            extendedStyle = WS_EX_CLIENTEDGE;
            break;
        default:
            // Kinds without a window of their own are drawn by drawWindowless().
            continue;
        }
        // The subtraction gives the control's index in the design table, so the fifth entry gets
        // id 1004. It holds only while tabStops() points into that same table.
        const auto id = static_cast<INT_PTR>(firstChildId + (control - design::controls().data()));
        HWND child = CreateWindowExW(extendedStyle, windowClass, caption.c_str(), style, 0, 0, 0, 0,
            hwnd_, reinterpret_cast<HMENU>(id), instance_, nullptr);
        if (control->kind == Kind::OptionButton) {
            // Must be set before the procedure is replaced: optionProc reads the form from here
            // with the first message it gets.
            SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            // The options share one window class and so one original procedure, which is why a
            // single member can keep it for all.
            buttonProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form1Win::optionProc)));
        }
        children_.emplace_back(control, child);
    }
}

// Waits for a posted message and so runs after createControls(), as the id of the live region
// depends on the number of child windows.
void Form1Win::describeForScreenReaders()
{
    for (const auto& [control, child] : children_) {
        const auto spoken = design::spokenFor(*control);
        if (spoken && !spoken->name.empty())
            annotate(child, toWide(spoken->name), toWide(spoken->description));
    }
    markLiveRegion(hwnd_, announcerItem);
}

void Form1Win::applyDpi(UINT dpi, const RECT* suggested)
{
    // A DPI of zero stands for unknown and becomes 96. It is set before createFonts() and px(),
    // which both work with dpi_.
    dpi_ = dpi == 0 ? USER_DEFAULT_SCREEN_DPI : dpi;
    // The controls get their new fonts before the old ones go, so none holds a deleted one.
    auto oldFonts = std::exchange(fonts_, {});
    HFONT oldDefaultFont = std::exchange(defaultFont_, nullptr);
    createFonts();

    RECT frame{0, 0, px(static_cast<float>(design::form1.clientWidth)),
        px(static_cast<float>(design::form1.clientHeight))};
    // Turns the wanted client size into the outer size of a window with this style at this DPI.
    late::adjustWindowRectExForDpi(&frame, windowStyle, FALSE, 0, dpi_);
    POINT corner{};
    if (suggested != nullptr) {
        // Only the corner of the suggested rectangle is used; the size follows from the design, so
        // that it does not drift through repeated scaling.
        corner = {suggested->left, suggested->top};
    } else {
        RECT now{};
        GetWindowRect(hwnd_, &now);
        corner = {now.left, now.top};
    }
    SetWindowPos(hwnd_, nullptr, corner.x, corner.y, frame.right - frame.left,
        frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame may not yet be drawn at the new DPI; the client area is what must be exact.
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int wantedWidth = px(static_cast<float>(design::form1.clientWidth));
    const int wantedHeight = px(static_cast<float>(design::form1.clientHeight));
    if (client.right != wantedWidth || client.bottom != wantedHeight) {
        // Corrects the outer size by what the client area is off: if 408 pixels are wanted and 400
        // came out, the window gets 8 wider.
        SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left + wantedWidth - client.right,
            frame.bottom - frame.top + wantedHeight - client.bottom,
            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    for (const auto& [control, child] : children_) {
        const RECT rect = rectOf(*control);
        SetWindowPos(child, nullptr, rect.left, rect.top, rect.right - rect.left,
            rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(control->font)), TRUE);
    }
    for (const auto& entry : oldFonts)
        DeleteObject(entry.second);
    if (oldDefaultFont != nullptr)
        DeleteObject(oldDefaultFont);
    // Nothing is erased first, since WM_PAINT covers the whole area anyway.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void Form1Win::createFonts()
{
    const auto make = [this](const design::Font& font) { return makeFont(font, dpi_); };
    defaultFont_ = make(design::windowDefault);
    // Fonts are keyed by their address in the design, so controls sharing one share its handle and
    // it is created and deleted once.
    for (const design::Control& control : design::controls()) {
        if (control.font != nullptr && !fonts_.contains(control.font))
            fonts_.emplace(control.font, make(*control.font));
    }
}

// Leaves the map empty and the default null, so that a further call deletes nothing twice.
void Form1Win::deleteFonts()
{
    for (const auto& entry : fonts_)
        DeleteObject(entry.second);
    fonts_.clear();
    if (defaultFont_ != nullptr)
        DeleteObject(defaultFont_);
    defaultFont_ = nullptr;
}

// Null and a font not in the map both get the window's default font.
HFONT Form1Win::fontFor(const design::Font* font) const
{
    const auto it = font != nullptr ? fonts_.find(font) : fonts_.end();
    return it != fonts_.end() ? it->second : defaultFont_;
}

// At 96 DPI a pixel is 15 twips, so 1000 twips are 66.67 and round to 67; at 144 DPI a pixel is 10
// twips and the result is 100.
int Form1Win::px(float twips) const
{
    return static_cast<int>(std::lround(twips * static_cast<float>(dpi_) / twipsPerInch));
}

RECT Form1Win::rectOf(const design::Control& control) const
{
    const auto& r = control.rect;
    // Width and height are rounded by themselves, so equal controls are equally large wherever
    // they stand. At 96 DPI, 100 twips are 7 pixels: left 100 and width 100 end at 14, although
    // 200 twips alone would round to 13.
    const int left = px(static_cast<float>(r.left));
    const int top = px(static_cast<float>(r.top));
    return {
        left, top, left + px(static_cast<float>(r.width)), top + px(static_cast<float>(r.height))};
}

// Compares addresses, so the control must be the entry of the design table and not a copy. Null
// for a control without a window.
HWND Form1Win::childFor(const design::Control& control) const
{
    const auto it = std::find_if(children_.begin(), children_.end(),
        [&](const auto& entry) { return entry.first == &control; });
    return it == children_.end() ? nullptr : it->second;
}

const design::Control* Form1Win::controlFor(HWND child) const
{
    const auto it = std::find_if(children_.begin(), children_.end(),
        [&](const auto& entry) { return entry.second == child; });
    return it == children_.end() ? nullptr : it->first;
}

const design::Control* Form1Win::focusedControl() const
{
    // While the window is inactive the system gives it no focus; the form keeps its own.
    HWND focus = GetFocus();
    if (focus == nullptr || (focus != hwnd_ && !IsChild(hwnd_, focus)))
        focus = savedFocus_;
    // Null when the form itself has the focus, since it is not among the children.
    return controlFor(focus);
}

void Form1Win::raise(design::Event event)
{
    if (ended_)
        return;
    // While properties are being shown, a child window may answer the change with a click of its
    // own; the origin tells the runtime that it was not the player's.
    if (showing_)
        event.origin = design::Origin::Form;
    const design::Raised raised = runtime_.raise(event);
    // Inside showProperties the window is showing the game already; after the end it is gone.
    if (ended_ || runtime_.ended() || showing_)
        return;
    // The state goes on show before the message is announced, so a screen reader that looks around
    // finds the new one. If a result was announced on the way, this message replaces it.
    showProperties();
    announce(raised.announcement);
}

void Form1Win::onCommand(const design::Control& control)
{
    if (control.kind == Kind::OptionButton) {
        // A radio button that takes the focus unchecked tells BN_CLICKED too (Windows does,
        // and Wine from 9.x); a click checks the button before it tells, a focus does not.
        if (SendMessageW(childFor(control), BM_GETCHECK, 0, 0) != BST_CHECKED)
            return;
        raise({control.name, control.index});
        return;
    }
    // Command buttons are told apart by name alone; the options share a name and need the index as
    // well.
    raise({control.name});
}

void Form1Win::showFocus(const Form1Controls& c)
{
    // Windows leaves the focus on a control it disables, so it is moved on first.
    const design::Control* focused = focusedControl();
    const design::Control* target = design::focusAfter(c, focused);
    if (target == nullptr || target == focused)
        return;
    HWND child = childFor(*target);
    // The target may still be disabled or hidden from the last state, and Windows gives such a
    // window no focus. The loop in showProperties() reaches it only later.
    EnableWindow(child, TRUE);
    ShowWindow(child, SW_SHOWNA);
    // In an inactive window the choice is only remembered, and WM_ACTIVATE applies it.
    if (GetActiveWindow() == hwnd_)
        SetFocus(child);
    savedFocus_ = child;
}

void Form1Win::showProperties()
{
    const Form1Controls& c = runtime_.controls();
    // The old value is put back at the end, so a nested call does not clear the flag for the outer
    // one.
    const bool wasShowing = std::exchange(showing_, true);
    showFocus(c);

    for (const auto& [control, child] : children_) {
        const int number = design::nameNumber(control->name);
        switch (control->kind) {
        case Kind::CommandButton: {
            const bool enabled = design::commandButton(c, control->name)->Enabled;
            // Changed only where it differs, which spares the child a repaint on every hop.
            if ((IsWindowEnabled(child) != FALSE) != enabled)
                EnableWindow(child, enabled ? TRUE : FALSE);
            break;
        }
        case Kind::OptionButton: {
            const OptionButton& option = c.Option1[control->index];
            if ((IsWindowEnabled(child) != FALSE) != option.Enabled)
                EnableWindow(child, option.Enabled ? TRUE : FALSE);
            const WPARAM check = option.Value ? BST_CHECKED : BST_UNCHECKED;
            // The message passes through optionProc, where showing_ keeps it from being taken for
            // a check mark set from outside.
            if (static_cast<WPARAM>(SendMessageW(child, BM_GETCHECK, 0, 0)) != check)
                SendMessageW(child, BM_SETCHECK, check, 0);
            break;
        }
        case Kind::TextBox: {
            const TextBox& box = number == 1 ? c.Text1 : c.Text2;
            const std::wstring text = toWide(box.Text);
            wchar_t current[16] = {};
            GetWindowTextW(child, current, static_cast<int>(std::size(current)));
            if (text != current)
                SetWindowTextW(child, text.c_str());
            if ((IsWindowVisible(child) != FALSE) != box.Visible)
                ShowWindow(child, box.Visible ? SW_SHOWNA : SW_HIDE);
            break;
        }
        default:
            break;
        }
    }

    // The windowless items repaint where they changed, and nowhere else.
    for (const design::Control& control : windowless()) {
        const Look before = lookOf(shown_, control);
        const Look after = lookOf(c, control);
        if (before == after)
            continue;
        const RECT rect = rectOf(control);
        InvalidateRect(hwnd_, &rect, FALSE);
    }
    // Decoded when it first shows: at start it is 0 px wide, and decoding costs start-up time.
    // Once only: a decoder that failed fails again, and the score's refresh comes every hop.
    if (px(c.Image1.Width) > 0 && !std::exchange(pictureDecoded_, true))
        picture_.load(instance_, KUZMERKA_REWARD);
    // Counts only the step from hidden to visible, so a result is announced once and not at each
    // refresh. Both comparisons need the old shown_ and so must stand before it is overwritten.
    const bool resultShown = (c.Label2.Visible && !shown_.Label2.Visible)
        || (c.Label3.Visible && !shown_.Label3.Visible);
    const bool scoreChanged = c.Label1.Caption != shown_.Label1.Caption;
    shown_ = c;

    // Set only on the change from off to on: SetTimer on a running timer starts its interval
    // afresh, and every refresh would put off the next hop.
    if (c.Timer1.Enabled && !timerRunning_)
        SetTimer(hwnd_, hopTimerId, hopIntervalMs, nullptr);
    else if (!c.Timer1.Enabled && timerRunning_)
        KillTimer(hwnd_, hopTimerId);
    timerRunning_ = c.Timer1.Enabled;

    if (scoreChanged) {
        const auto at = std::find(accessibleLabels.begin(), accessibleLabels.end(), "Label1");
        // The child id comes from the label's place in accessibleLabels: Label1 has index 2, which
        // with 9 child windows makes id 12.
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT,
            childIdOf(hwnd_, static_cast<int>(at - accessibleLabels.begin())));
    }
    if (resultShown) {
        // Told as a live region's change, with the score in its description.
        const design::Control* result = design::find(c.Label3.Visible ? "Label3" : "Label2");
        announce(std::string(result->caption), design::resultDescription(c));
    }
    // Every option shows the game's selection now, whatever another program set on one.
    optionChecked_ = false;
    showing_ = wasShowing;
}

void Form1Win::announce(const std::string& message, const std::string& description)
{
    if (message.empty())
        return;
    // Both texts are stored before the events go out, as clients answer an event by reading the
    // item through accessibleItems(). An empty message leaves the last one standing.
    announcement_ = toWide(message);
    announcementDescription_ = toWide(description);
    const long child = childIdOf(hwnd_, announcerItem);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, child);
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, hwnd_, OBJID_CLIENT, child);
}

// Built from the game's present state on each call. The order is that of accessibleLabels with the
// announcer behind it, and child ids depend on it, so hidden items are listed too.
std::vector<AccessibleItem> Form1Win::accessibleItems() const
{
    const Form1Controls& c = runtime_.controls();
    std::vector<AccessibleItem> items;
    for (const std::string_view name : accessibleLabels) {
        const design::Control* control = design::find(name);
        const Look look = lookOf(c, *control);
        AccessibleItem item;
        item.name = toWide(look.caption);
        item.role = ROLE_SYSTEM_STATICTEXT;
        item.visible = look.visible;
        item.rect = rectOf(*control);
        if (const auto spoken = design::spokenFor(*control)) {
            // An empty spoken name leaves the caption in place, while the description is taken
            // over in either case.
            if (!spoken->name.empty())
                item.name = toWide(spoken->name);
            item.description = toWide(spoken->description);
        }
        if (name == "Label2" || name == "Label3")
            item.description = toWide(design::resultDescription(c));
        if (name == "Image1") {
            item.role = ROLE_SYSTEM_GRAPHIC;
            // The picture grows with the game, so its right edge follows the current width; at 0
            // pixels it counts as invisible.
            item.visible = px(c.Image1.Width) > 0;
            item.rect.right = item.rect.left + px(c.Image1.Width);
        }
        items.push_back(std::move(item));
    }
    AccessibleItem announcer;
    announcer.name = announcement_;
    announcer.description = announcementDescription_;
    announcer.role = ROLE_SYSTEM_ALERT;
    announcer.visible = !announcement_.empty();
    items.push_back(std::move(announcer));
    return items;
}

void Form1Win::setBoxOpen(bool open)
{
    // The focus comes back to where it was when the box closes, as a dialog's does.
    HWND focus = GetFocus();
    if (open && focus != nullptr && IsChild(hwnd_, focus) != FALSE)
        savedFocus_ = focus;
    // The box is gone, but its window system may hand the activation back later.
    if (!open)
        PostMessageW(hwnd_, restoreFocusMessage, 0, 0);
}

void Form1Win::end()
{
    if (ended_)
        return;
    // Set before the window goes, because DestroyWindow sends messages that come back here while
    // it runs, and raise() must ignore them.
    ended_ = true;
    KillTimer(hwnd_, hopTimerId);
    // A box's own message loop would go on after the window: the program ends here instead.
    if (runtime_.boxOpen())
        ExitProcess(0);
    DestroyWindow(hwnd_);
}

void Form1Win::paint(HDC dc, const RECT& dirty) const
{
    // Drawn off screen and copied in one go, so that no item flickers through another.
    const int width = dirty.right - dirty.left;
    const int height = dirty.bottom - dirty.top;
    if (width <= 0 || height <= 0)
        return;
    HDC buffer = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldBitmap = SelectObject(buffer, bitmap);
    // Lets everything be drawn in client coordinates: with a dirty area starting at (100, 50),
    // that client point lands on pixel (0, 0) of the bitmap.
    SetViewportOrgEx(buffer, -dirty.left, -dirty.top, nullptr);

    FillRect(buffer, &dirty, GetSysColorBrush(COLOR_BTNFACE));
    const auto items = windowless();
    // Drawn from the last to the first, so the first control in the list ends up on top. hitTest()
    // searches from the front for the same reason.
    std::for_each(items.rbegin(), items.rend(), [&](const design::Control& control) {
        RECT rect = rectOf(control);
        RECT overlap{};
        if (IntersectRect(&overlap, &rect, &dirty) != FALSE)
            drawWindowless(buffer, control);
    });

    // Undone before copying, because BitBlt reads its source position through the origin as well.
    SetViewportOrgEx(buffer, 0, 0, nullptr);
    BitBlt(dc, dirty.left, dirty.top, width, height, buffer, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected, so the old one goes back in first.
    SelectObject(buffer, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(buffer);
}

void Form1Win::drawWindowless(HDC dc, const design::Control& control) const
{
    const Look look = lookOf(runtime_.controls(), control);
    if (!look.visible)
        return;
    RECT rect = rectOf(control);
    switch (control.kind) {
    case Kind::Label: {
        // A label is opaque: it covers what lies behind it even when its caption is empty.
        FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
        if (look.caption.empty())
            break;
        const std::wstring caption = toWide(look.caption);
        HGDIOBJ oldFont = SelectObject(dc, fontFor(control.font));
        SetTextColor(dc, toColorRef(control.foreColour));
        SetBkMode(dc, TRANSPARENT);
        const UINT alignment = control.alignment == design::Alignment::Centre ? DT_CENTER : DT_LEFT;
        // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rect,
            DT_WORDBREAK | DT_NOPREFIX | alignment);
        SelectObject(dc, oldFont);
        break;
    }
    case Kind::Shape: {
        // Border widths are meant for 96 DPI: 2 becomes 3 at 144 DPI. A width of 0 still gives a
        // line of one pixel.
        const int penWidth = std::max(
            1, MulDiv(look.borderWidth, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI));
        // PS_INSIDEFRAME keeps a thick line within the rectangle, which is the area that
        // showProperties() invalidates.
        HPEN pen = CreatePen(PS_INSIDEFRAME, penWidth, toColorRef(look.border));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        if (control.shapeForm == design::ShapeForm::Circle) {
            // The circle takes the shorter side and is centred: in 100 by 60 pixels it is 60
            // across and starts 20 from the left.
            const int side = std::min(rect.right - rect.left, rect.bottom - rect.top);
            const int left = rect.left + (rect.right - rect.left - side) / 2;
            const int top = rect.top + (rect.bottom - rect.top - side) / 2;
            Ellipse(dc, left, top, left + side, top + side);
        } else {
            Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        break;
    }
    case Kind::Image:
        // Gets the full design size as well as the width shown at present.
        picture_.draw(dc, {rect.left, rect.top}, {rect.right - rect.left, rect.bottom - rect.top},
            px(look.width));
        break;
    default:
        break;
    }
}

// Returns the topmost visible label or picture at the point, or null. The picture counts only as
// far as it is shown, and a hidden control does not block the ones below.
const design::Control* Form1Win::hitTest(POINT point) const
{
    const Form1Controls& c = runtime_.controls();
    for (const design::Control& control : windowless()) {
        if (control.kind == Kind::Shape)
            continue; // shapes let the mouse through
        RECT rect = rectOf(control);
        if (control.kind == Kind::Image)
            rect.right = rect.left + px(c.Image1.Width);
        if (PtInRect(&rect, point) != FALSE && lookOf(c, control).visible)
            return &control;
    }
    return nullptr;
}

bool Form1Win::onShownPicture(POINT point) const
{
    const design::Control* hit = hitTest(point);
    // False where a visible label lies over the picture, as the label is hit first.
    return hit != nullptr && hit->kind == Kind::Image;
}

// Does the keyboard work of a dialog for the form. True means that the key has been dealt with;
// false leaves it to the window it was sent to.
bool Form1Win::translateKey(const MSG& message)
{
    if (message.message != WM_KEYDOWN || ended_
        || (message.hwnd != hwnd_ && IsChild(hwnd_, message.hwnd) == FALSE))
        return false;
    // Combinations with Ctrl or Alt are not the form's business.
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0)
        return false;
    const design::Control* focused = focusedControl();
    switch (message.wParam) {
    case VK_TAB: {
        const bool forward = (GetKeyState(VK_SHIFT) & 0x8000) == 0;
        if (const design::Control* next
            = design::nextTabStop(runtime_.controls(), focused, forward)) {
            SetFocus(childFor(*next));
            savedFocus_ = childFor(*next);
        }
        // The focus is shown from the first key on, as in a dialog.
        SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        return true;
    }
    case VK_RETURN:
        if (focused != nullptr && focused->kind == Kind::CommandButton) {
            // The button answers with BN_CLICKED, so the key takes the same way through
            // onCommand() as the mouse.
            SendMessageW(childFor(*focused), BM_CLICK, 0, 0);
            return true;
        }
        return false;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (focused == nullptr || focused->kind != Kind::OptionButton)
            return false;
        // The next enabled option in that direction takes the focus and is picked, unless the
        // game has it picked already.
        const int step = message.wParam == VK_LEFT || message.wParam == VK_UP ? -1 : 1;
        const auto& options = runtime_.controls().Option1;
        // Starts one step on and ends before coming round to the focused option itself, so that
        // one is never picked again.
        for (int i = 1; i < columnCount; ++i) {
            const int column
                = ((focused->index + step * i) % columnCount + columnCount) % columnCount;
            if (!options[column].Enabled)
                continue;
            HWND child = childFor(*design::find("Option1", column));
            SetFocus(child);
            savedFocus_ = child;
            // BM_CLICK checks the button before it tells the form, which onCommand() needs to take
            // it for a pick.
            if (!options[column].Value)
                SendMessageW(child, BM_CLICK, 0, 0);
            break;
        }
        // Handled even when no other option is enabled, so the button does not move the selection
        // by its own rules.
        return true;
    }
    default:
        return false;
    }
}

LRESULT CALLBACK Form1Win::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form
            = static_cast<Form1Win*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Messages arrive while CreateWindowExW is still running, so the handle is stored here and
        // not only from its return value.
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form1Win*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // A few messages come before WM_NCCREATE, when no form is attached yet.
    if (form == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return form->handle(message, wParam, lParam);
}

LRESULT CALLBACK Form1Win::optionProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<Form1Win*>(GetWindowLongPtrW(child, GWLP_USERDATA));
    // Any check not set by showProperties() is noted, including the one a button sets on itself
    // during a click.
    if (message == BM_SETCHECK && !form->showing_)
        form->optionChecked_ = true;
    // A click makes the button send further messages to itself and its group, so calls nest. Only
    // at depth zero has the runtime had its chance to take the pick.
    ++form->optionDepth_;
    const LRESULT result = CallWindowProcW(form->buttonProc_, child, message, wParam, lParam);
    --form->optionDepth_;
    // A check mark set by another program (BM_SETCHECK) is no pick, and one that a click set
    // stands only if the runtime took the click: when the outermost message to the options
    // returns, they show the game's selection again.
    if (form->optionDepth_ == 0 && form->optionChecked_ && !form->ended_ && !form->showing_)
        form->showProperties();
    return result;
}

LRESULT Form1Win::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        // Only the child windows' own ids: the windowless items have none to click.
        const int id = LOWORD(wParam) - firstChildId;
        const auto controls = design::controls();
        // The range is tested before the id is used as an index, since any program can send
        // WM_COMMAND with any number.
        if (HIWORD(wParam) == BN_CLICKED && id >= 0 && id < static_cast<int>(controls.size())) {
            const design::Control& control = controls[static_cast<std::size_t>(id)];
            if (childFor(control) != nullptr)
                onCommand(control);
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == hopTimerId)
            raise({"Timer1"});
        return 0;
    case WM_LBUTTONDOWN:
        pressOnPicture_ = onShownPicture({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // With the capture the form hears of the release even when the pointer has left the
        // window.
        if (pressOnPicture_)
            SetCapture(hwnd_);
        return 0;
    case WM_LBUTTONUP: {
        // The press is forgotten before raise() runs. A click counts only if the button went down
        // and came up on the shown picture.
        const bool wasOnPicture = std::exchange(pressOnPicture_, false);
        if (GetCapture() == hwnd_)
            ReleaseCapture();
        if (wasOnPicture && onShownPicture({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            raise({"Image1"});
        return 0;
    }
    case WM_SETCURSOR:
        // Over a child window wParam names that child, and the default cursor handling applies.
        if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd_) {
            POINT point{};
            GetCursorPos(&point);
            ScreenToClient(hwnd_, &point);
            if (onShownPicture(point)) {
                SetCursor(LoadCursorW(nullptr, IDC_NO));
                return TRUE;
            }
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        auto* dc = reinterpret_cast<HDC>(wParam);
        // Gives the child windows the background of the form, so that they do not stand out as
        // boxes.
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd_, &ps);
        paint(dc, ps.rcPaint);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_ACTIVATE:
        // The focus the window had comes back with it, as in a dialog.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(hwnd_, focus) != FALSE)
                savedFocus_ = focus;
        } else if (savedFocus_ != nullptr) {
            SetFocus(savedFocus_);
        }
        return 0;
    case WM_SETFOCUS:
        // The form has no use for the focus itself and hands it on to the child that had it last.
        if (savedFocus_ != nullptr)
            SetFocus(savedFocus_);
        return 0;
    case describeMessage:
        describeForScreenReaders();
        return 0;
    case restoreFocusMessage: {
        HWND focus = GetFocus();
        const bool ours = focus != nullptr && IsChild(hwnd_, focus) != FALSE;
        // Takes the focus only if the window is active and no child has it already, so a choice
        // made in the meantime stands.
        if (GetActiveWindow() == hwnd_ && !ours && savedFocus_ != nullptr)
            SetFocus(savedFocus_);
        return 0;
    }
    case WM_DPICHANGED:
        applyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_GETOBJECT:
        // Created at the first request, so nothing is spent on it when no client asks.
        if (accessible_ == nullptr && static_cast<long>(lParam) == OBJID_CLIENT)
            accessible_ = createFormAccessible(hwnd_, *this);
        if (const LRESULT answer = answerGetObject(accessible_, wParam, lParam); answer != 0)
            return answer;
        break;
    case WM_CLOSE:
        // Goes through end() and not straight to DestroyWindow, so the timer and an open box are
        // dealt with in one place.
        end();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

} // namespace kuzmerka::win32
