// The platform services on Win32: random numbers from the OS, the cheat's input box (a dialog
// template) and error box (MessageBoxW), both modal to the window, and the end of the program.
#pragma once

#include "platform.h"

#include <windows.h>

#include <cstdint>
#include <functional>

namespace kuzmerka::win32 {

// A float in [0, 1) from the top 24 bits: every value is exact and none is 1.
float unitFromBits(std::uint32_t bits);

class WinPlatform : public Platform {
public:
    struct Hooks {
        std::function<void(bool)> boxOpen; // a modal box opens (true) or closes (false)
        std::function<void()> end;
    };

    explicit WinPlatform(HINSTANCE instance) : instance_(instance) { }
    void attach(HWND owner, Hooks hooks);

    float random() override;
    std::string inputBox(const std::string& prompt, const std::string& title) override;
    void criticalBox(const std::string& prompt, const std::string& title) override;
    void end() override;

private:
    HINSTANCE instance_;
    HWND owner_ = nullptr;
    Hooks hooks_;
};

} // namespace kuzmerka::win32
