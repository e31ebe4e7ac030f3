#include "winplatform.h"

#include "answer.h"
#include "resource.h"
#include "text.h"

#include <ntsecapi.h>

#include <string>
#include <utility>

namespace kuzmerka::win32 {

namespace {

constexpr int floatMantissaBits = 24;

struct InputBoxData {
    std::wstring prompt;
    std::wstring title;
    std::wstring answer;
};

// Over the game's window, as a box that belongs to it, rather than in the middle of the screen.
void centreOnOwner(HWND dialog)
{
    HWND owner = GetWindow(dialog, GW_OWNER);
    RECT outer{};
    RECT box{};
    if (owner == nullptr || !GetWindowRect(owner, &outer) || !GetWindowRect(dialog, &box))
        return;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    SetWindowPos(dialog, nullptr, (outer.left + outer.right - width) / 2,
        (outer.top + outer.bottom - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK inputBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* data = reinterpret_cast<const InputBoxData*>(lParam);
        SetWindowTextW(dialog, data->title.c_str());
        SetDlgItemTextW(dialog, KUZMERKA_INPUT_PROMPT, data->prompt.c_str());
        // The same limit as every window's, where Wine's control would stop at 30,000.
        SendMessageW(GetDlgItem(dialog, KUZMERKA_INPUT_ANSWER), EM_SETLIMITTEXT,
            static_cast<WPARAM>(design::answerLimit), 0);
        centreOnOwner(dialog);
        return TRUE; // the focus goes to the first tab stop: the text field
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            auto* data = reinterpret_cast<InputBoxData*>(GetWindowLongPtrW(dialog, DWLP_USER));
            if (LOWORD(wParam) == IDOK) {
                HWND field = GetDlgItem(dialog, KUZMERKA_INPUT_ANSWER);
                std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
                text.resize(static_cast<std::size_t>(
                    GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
                // The limit stops typing and pasting, not a program's WM_SETTEXT.
                text.resize(design::answerLength(text.data(), text.size()));
                data->answer = std::move(text);
            }
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

float unitFromBits(std::uint32_t bits)
{
    constexpr float scale = 1.0F / static_cast<float>(1U << floatMantissaBits);
    return static_cast<float>(bits >> (32 - floatMantissaBits)) * scale;
}

void WinPlatform::attach(HWND owner, Hooks hooks)
{
    owner_ = owner;
    hooks_ = std::move(hooks);
}

float WinPlatform::random()
{
    std::uint32_t bits = 0;
    // The system's generator in advapi32, which the exe loads anyway; bcrypt would bring in
    // a whole cryptography library under Wine.
    if (RtlGenRandom(&bits, sizeof bits) == FALSE)
        bits = GetTickCount() * 2654435761U; // a hop still happens, if a poorer one
    return unitFromBits(bits);
}

std::string WinPlatform::inputBox(const std::string& prompt, const std::string& title)
{
    InputBoxData data{toWide(prompt), toWide(title), {}};
    if (hooks_.boxOpen)
        hooks_.boxOpen(true);
    // Cancel, Esc and the close box all answer IDCANCEL, which leaves the answer empty.
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(KUZMERKA_INPUT_BOX), owner_, inputBoxProc,
        reinterpret_cast<LPARAM>(&data));
    if (hooks_.boxOpen)
        hooks_.boxOpen(false);
    return toUtf8(data.answer);
}

void WinPlatform::criticalBox(const std::string& prompt, const std::string& title)
{
    if (hooks_.boxOpen)
        hooks_.boxOpen(true);
    MessageBoxW(owner_, toWide(prompt).c_str(), toWide(title).c_str(), MB_OK | MB_ICONERROR);
    if (hooks_.boxOpen)
        hooks_.boxOpen(false);
}

void WinPlatform::end()
{
    if (hooks_.end)
        hooks_.end();
}

} // namespace kuzmerka::win32
