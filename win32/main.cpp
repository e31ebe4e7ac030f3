// Kuzmerka on Windows: the entry point of the Win32 front-end.
#include "form1win.h"
#include "latecom.h"
#include "winplatform.h"

#include <windows.h>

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
    if (!form.create(nShowCmd))
        return 1;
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
