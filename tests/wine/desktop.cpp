// Brings the Wine prefix's desktop up before the programs under test, and holds it. The first
// window a process makes in a fresh prefix makes Wine start the desktop process (explorer.exe)
// and wait for its window driver only so long (between 8 and 15 s here); on a busy machine the
// wait can run out, or the desktop come up without its driver, and then every window of that
// process fails. So this program makes the first window: once one is made and destroyed, the
// desktop is up for every later process. It says so on stdout and stays until its stdin ends,
// for a desktop whose last program has ended closes within a second, and the next one would
// wait anew.
#include <windows.h>

#include <cstdio>

int wmain()
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"desktop", WS_POPUP, 0, 0, 1, 1, nullptr,
        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        // This process keeps Wine's no-driver stand-in for good: only a new one can try again.
        std::printf("no window: error %lu\n", GetLastError());
        return 1;
    }
    DestroyWindow(window);
    std::printf("desktop up\n");
    std::fflush(stdout);
    char buffer[64];
    DWORD read = 0;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Holds the desktop until the driver closes this program's input.
    for (;;) {
        if (ReadFile(input, buffer, sizeof buffer, &read, nullptr) == FALSE || read == 0)
            return 0;
    }
}
