// The Win32 floor: an empty window of the game's client size and title, which bench/run starts
// beside kuzmerka.exe under the same Wine. Closing it ends the program with status 0. Built
// with the game's manifest (Common Controls 6, per-monitor DPI) and started with --controls,
// it also shows one push button and one read-only text box in the default GUI font: the floor
// of any window made of standard controls.
#include <windows.h>

#include <cwchar>

namespace {

// The game's fixed client area in pixels at 96 dpi (8025 × 6465 twips).
constexpr int clientWidth = 535;
constexpr int clientHeight = 431;
// A fixed frame, as the game's: a caption with the system menu and minimise, no resizing.
constexpr DWORD windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Command1 and Text2 of the game, in pixels at 96 dpi.
constexpr RECT buttonRect{152, 16, 209, 41};
constexpr RECT textRect{480, 96, 505, 121};

void addControls(HWND window, HINSTANCE instance)
{
    auto* font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const auto add = [&](const wchar_t* cls, const wchar_t* text, DWORD style, const RECT& r) {
        HWND control = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
            r.left, r.top, r.right - r.left, r.bottom - r.top, window, nullptr, instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    };
    add(L"BUTTON", L"Start", BS_PUSHBUTTON, buttonRect);
    add(L"EDIT", L"1", ES_READONLY | ES_CENTER, textRect);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(
    HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, PWSTR /*lpCmdLine*/, int nShowCmd)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The system's button face, as the game's form; the class brush paints it.
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"KuzmerkaBaseline";
    if (RegisterClassExW(&windowClass) == 0)
        return 1;

    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, windowStyle, FALSE, 0);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Kuzmerka", windowStyle,
        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
        nullptr, hInstance, nullptr);
    if (window == nullptr)
        return 1;
    if (std::wcsstr(GetCommandLineW(), L"--controls") != nullptr)
        addControls(window, hInstance);
    ShowWindow(window, nShowCmd);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
