// Kuzmerka on Windows: the entry point of the Win32 front-end.
#include "form1win.h"
#include "latecom.h"
#include "winplatform.h"

#include <windows.h>

#include <string>

namespace {

// Says why the window could not be made: always to a debugger, and to the player in a message
// box where one can be shown (where no window can be made, neither can the box, which then
// fails at once).
void reportFailedStart(DWORD error)
{
    std::wstring text = L"Okno hry nelze vytvořit: ";
    wchar_t* message = nullptr;
    constexpr DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
        | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length
        = FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    if (length > 0)
        text.append(message, length);
    LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    text += L" (chyba " + std::to_wstring(error) + L")";
    OutputDebugStringW((text + L"\n").c_str());
    MessageBoxW(nullptr, text.c_str(), L"Kuzmerka", MB_OK | MB_ICONERROR);
}

} // namespace

int WINAPI wWinMain(
    HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/, int nShowCmd)
{
    // The manifest asks for per-monitor DPI awareness; a loader that did not read it is asked
    // here (where the manifest was read, this call fails and changes nothing). Looked up, not
    // imported: Windows 10 before 1703 lacks it, and would not load the exe.
    kuzmerka::win32::late::setProcessDpiAwarenessContext(
        DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    kuzmerka::win32::WinPlatform platform(hInstance);
    kuzmerka::win32::Form1Win form(hInstance, platform, KUZMERKA_CONTACT_ADDRESS);
    platform.attach(nullptr, {});
    if (!form.create(nShowCmd)) {
        reportFailedStart(GetLastError());
        return 1;
    }
    platform.attach(
        form.hwnd(), {[&form](bool open) { form.setBoxOpen(open); }, [&form] { form.end(); }});

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form.translateKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
