// Form1 on Win32: a window procedure over the design table. Buttons and text boxes are child
// windows; labels, shapes and the picture are drawn by the form itself, back to front. Every
// message that could reach a procedure becomes a design::Event for the runtime, which decides;
// after it the game's control properties are shown on the window, taken or not, and only what
// changed is repainted.
#pragma once

#include "accessible.h"
#include "design.h"
#include "picture.h"
#include "runtime.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace kuzmerka::win32 {

inline constexpr wchar_t windowClassName[] = L"KuzmerkaForm1";

class Form1Win : public AccessibleSource {
public:
    Form1Win(HINSTANCE instance, Platform& platform, std::string contactAddress);
    Form1Win(const Form1Win&) = delete;
    Form1Win& operator=(const Form1Win&) = delete;
    ~Form1Win() override;

    // Creates the window and its controls, runs Load and shows the window.
    bool create(int showCommand);
    // The keyboard of a dialog: Tab and Shift+Tab in the designed order, Enter presses a
    // button, arrows pick among the option buttons. True when the message was used.
    bool translateKey(const MSG& message);

    HWND hwnd() const { return hwnd_; }
    // The cheat's input or error box opens or closes: the focus is kept for when it closes.
    void setBoxOpen(bool open);
    void end();

    std::vector<AccessibleItem> accessibleItems() const override;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // The option buttons' own procedure, in front of the button class's.
    static LRESULT CALLBACK optionProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void describeForScreenReaders();
    void applyDpi(UINT dpi, const RECT* suggested);
    void createFonts();
    void deleteFonts();
    HFONT fontFor(const design::Font* font) const;

    int px(float twips) const;
    RECT rectOf(const design::Control& control) const;
    HWND childFor(const design::Control& control) const;
    const design::Control* controlFor(HWND child) const;
    const design::Control* focusedControl() const;

    // Hands the event to the runtime and then shows the game's state, whatever it decided.
    void raise(design::Event event);
    void onCommand(const design::Control& control);
    void showProperties();
    void showFocus(const Form1Controls& c);
    // Tells screen readers, through a live region, what changed without a move of theirs.
    void announce(const std::string& message, const std::string& description = {});

    void paint(HDC dc, const RECT& dirty) const;
    void drawWindowless(HDC dc, const design::Control& control) const;
    // The windowless item a click at this client point lands on, skipping shapes.
    const design::Control* hitTest(POINT point) const;
    bool onShownPicture(POINT point) const;

    HINSTANCE instance_;
    design::Runtime runtime_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    bool ended_ = false;   // the window is closing
    bool showing_ = false; // the window writes the game's values to its controls
    bool timerRunning_ = false;
    bool pressOnPicture_ = false;
    WNDPROC buttonProc_ = nullptr; // the button class's procedure behind optionProc
    int optionDepth_ = 0;          // messages to option buttons under way, one inside another
    bool optionChecked_ = false;   // a check mark was set on an option by other than the window
    HWND savedFocus_ = nullptr;    // the focus while the window is inactive
    Form1Controls shown_;          // what the windowless items show now
    std::wstring announcement_;
    std::wstring announcementDescription_;

    std::vector<std::pair<const design::Control*, HWND>> children_;
    std::map<const design::Font*, HFONT> fonts_;
    HFONT defaultFont_ = nullptr;
    Picture picture_;
    bool pictureDecoded_ = false; // tried, whether or not it succeeded: a failure stays one
    FormAccessible* accessible_ = nullptr;
};

} // namespace kuzmerka::win32
