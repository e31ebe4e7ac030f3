// Reads the game's window from outside, as Windows automation tools do: finds it by its title,
// prints its client area, DPI and child controls (class, text, place, enabled, visible,
// checked, focused), walks its IAccessible, reads and answers the cheat's boxes, and posts
// WM_CLOSE; reads the controls' fonts and the system's cursors inside the game (fonthook.cpp) and
// draws the captions a test gives, in the fonts it gives, to hold the window's pixels against.
// Prints one JSON object; exit status 2 when the window is not there.
#include "design.h"
#include "fonthook.h"

#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
        length, nullptr, nullptr);
    return result;
}

std::string quoted(const std::wstring& text)
{
    std::string result = "\"";
    for (const char c : utf8(text)) {
        if (c == '"' || c == '\\') {
            result += '\\';
            result += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result + "\"";
}

// WM_GETTEXT, as automation tools read text: GetWindowTextW would give another process's
// edit control only its caption, which an edit control does not keep.
std::wstring windowText(HWND window)
{
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
        SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::vector<HWND> childWindows(HWND parent)
{
    std::vector<HWND> children;
    HWND child = GetWindow(parent, GW_CHILD);
    while (child != nullptr) {
        children.push_back(child);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    return children;
}

std::string rectJson(const RECT& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right - r.left,
        r.bottom - r.top);
    return text;
}

HWND gameWindow()
{
    return FindWindowW(nullptr, L"Kuzmerka");
}

GUITHREADINFO threadInfo(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info;
}

HWND focusOf(HWND window)
{
    return threadInfo(window).hwndFocus;
}

RECT inClient(HWND parent, HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string childrenJson(HWND parent)
{
    const HWND focus = focusOf(parent);
    std::string out = "[";
    bool first = true;
    for (HWND child : childWindows(parent)) {
        const std::wstring kind = className(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        long checked = -1;
        if (_wcsicmp(kind.c_str(), L"Button") == 0 && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            checked = static_cast<long>(SendMessageW(child, BM_GETCHECK, 0, 0));
        char flags[160];
        std::snprintf(flags, sizeof flags,
            "\"id\": %d, \"hwnd\": %llu, \"enabled\": %s, \"visible\": %s, \"checked\": %ld, "
            "\"focused\": %s",
            GetDlgCtrlID(child), static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(child)),
            IsWindowEnabled(child) ? "true" : "false", IsWindowVisible(child) ? "true" : "false",
            checked, child == focus ? "true" : "false");
        // An edit control's limit on typing and pasting (EM_GETLIMITTEXT), in UTF-16 units.
        const std::string limit = _wcsicmp(kind.c_str(), L"Edit") == 0
            ? ", \"limit\": " + std::to_string(SendMessageW(child, EM_GETLIMITTEXT, 0, 0))
            : std::string();
        out += std::string(first ? "" : ", ") + "{\"class\": " + quoted(kind)
            + ", \"text\": " + quoted(windowText(child))
            + ", \"rect\": " + rectJson(inClient(parent, child)) + ", " + flags + limit + "}";
        first = false;
    }
    return out + "]";
}

// The name, or the description, of an accessible object or one of its simple children.
std::string variantText(IAccessible* accessible, long child, bool description)
{
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = child;
    BSTR text = nullptr;
    std::wstring result;
    const HRESULT found = description ? accessible->get_accDescription(id, &text)
                                      : accessible->get_accName(id, &text);
    if (found == S_OK && text != nullptr)
        result.assign(text, SysStringLen(text));
    SysFreeString(text);
    return quoted(result);
}

std::string accessibleJson(IAccessible* accessible, long child)
{
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = child;
    VARIANT role;
    VariantInit(&role);
    VARIANT state;
    VariantInit(&state);
    const bool hasRole = SUCCEEDED(accessible->get_accRole(id, &role)) && role.vt == VT_I4;
    const bool hasState = SUCCEEDED(accessible->get_accState(id, &state)) && state.vt == VT_I4;
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    accessible->accLocation(&left, &top, &width, &height, id);
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
        R"("child": %ld, "role": %ld, "state": %ld, "location": [%ld, %ld, %ld, %ld])", child,
        hasRole ? role.lVal : -1, hasState ? state.lVal : -1, left, top, width, height);
    return std::string("{") + numbers + ", \"name\": " + variantText(accessible, child, false)
        + ", \"description\": " + variantText(accessible, child, true) + "}";
}

// The form's accessible children, and each child window's own object.
std::string accessibleTree(HWND window)
{
    IAccessible* accessible = nullptr;
    const HRESULT found = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
        IID_IAccessible, reinterpret_cast<void**>(&accessible));
    if (FAILED(found) || accessible == nullptr) {
        char text[64];
        std::snprintf(
            text, sizeof text, R"({"error": "0x%08lx"})", static_cast<unsigned long>(found));
        return text;
    }
    long count = 0;
    accessible->get_accChildCount(&count);
    std::string out = "{\"self\": " + accessibleJson(accessible, CHILDID_SELF)
        + ", \"count\": " + std::to_string(count) + ", \"children\": [";
    for (long child = 1; child <= count; ++child)
        out += (child > 1 ? ", " : "") + accessibleJson(accessible, child);
    out += "], \"windows\": [";
    bool first = true;
    for (HWND control : childWindows(window)) {
        IAccessible* own = nullptr;
        if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                IID_IAccessible, reinterpret_cast<void**>(&own)))
            || own == nullptr)
            continue;
        out += (first ? "" : ", ") + accessibleJson(own, CHILDID_SELF);
        own->Release();
        first = false;
    }
    accessible->Release();
    return out + "]}";
}

// The modal box the game has open, a dialog owned by its window.
HWND openBox(HWND window)
{
    struct Search {
        HWND owner;
        HWND found;
    } search{window, nullptr};
    EnumWindows(
        [](HWND candidate, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetWindow(candidate, GW_OWNER) == s->owner && IsWindowVisible(candidate)
                && className(candidate) == L"#32770") {
                s->found = candidate;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int describe(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const HWND box = openBox(window);
    POINT origin{};
    ClientToScreen(window, &origin);
    std::string boxJson = "null";
    if (box != nullptr) {
        boxJson = "{\"title\": " + quoted(windowText(box));
        boxJson += ", \"children\": " + childrenJson(box) + "}";
    }
    const bool active = threadInfo(window).hwndActive == window;
    std::printf("{\"title\": %s, \"client\": %s, \"origin\": [%ld, %ld], \"frame\": %s, "
                "\"dpi\": %u, "
                "\"sizable\": %s, \"maximizable\": %s, \"enabled\": %s, \"active\": %s, "
                "\"children\": %s, "
                "\"box\": %s}\n",
        quoted(windowText(window)).c_str(), rectJson(client).c_str(), origin.x, origin.y,
        rectJson(frame).c_str(), GetDpiForWindow(window),
        (style & WS_THICKFRAME) ? "true" : "false", (style & WS_MAXIMIZEBOX) ? "true" : "false",
        IsWindowEnabled(window) ? "true" : "false", active ? "true" : "false",
        childrenJson(window).c_str(), boxJson.c_str());
    return 0;
}

// Answers the open box: types the text into its field and presses OK, types characters into
// the field, or presses the button with the given caption.
int answer(HWND window, const std::wstring& how, const std::wstring& text)
{
    const HWND box = openBox(window);
    if (box == nullptr) {
        std::printf("{\"error\": \"no box open\"}\n");
        return 3;
    }
    for (HWND child : childWindows(box)) {
        if ((how == L"type" || how == L"set") && _wcsicmp(className(child).c_str(), L"Edit") == 0)
            SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (how == L"set") {
        // Set as a program sets it, past any limit on typing; the box stays open.
        std::printf("{\"set\": %zu}\n", text.size());
        return 0;
    }
    if (how == L"chars") {
        // Typed character by character into the field, as the keyboard's WM_CHARs come, given
        // as hexadecimal UTF-16 units ("ff15.ff10"), which no command line's code page mangles;
        // the box stays open.
        for (HWND child : childWindows(box)) {
            if (_wcsicmp(className(child).c_str(), L"Edit") != 0)
                continue;
            int typed = 0;
            for (const wchar_t* at = text.c_str(); *at != L'\0';) {
                wchar_t* next = nullptr;
                const auto unit = static_cast<WPARAM>(std::wcstoul(at, &next, 16));
                if (next == at)
                    break;
                SendMessageW(child, WM_CHAR, unit, 1);
                ++typed;
                at = *next == L'.' ? next + 1 : next;
            }
            std::printf("{\"typed\": %d}\n", typed);
            return 0;
        }
        std::printf("{\"error\": \"no field in the box\"}\n");
        return 3;
    }
    const std::wstring button = how == L"type" ? L"OK" : text;
    for (HWND child : childWindows(box)) {
        if (_wcsicmp(className(child).c_str(), L"Button") == 0 && windowText(child) == button) {
            PostMessageW(child, BM_CLICK, 0, 0);
            std::printf("{\"pressed\": %s}\n", quoted(button).c_str());
            return 0;
        }
    }
    std::printf("{\"error\": \"no button %s\"}\n", utf8(button).c_str());
    return 3;
}

// A caption as the test gives it, from its own expected values: the control's name, whether it
// is a command button or a label, its rectangle in twips, its font's face, points, weight and
// character set, and the caption as hexadecimal UTF-16 units, which no command line's code page
// mangles: "Label5;label;2520,720,855,495;Times New Roman;15.75;700;238;42.6f.64.79.3a".
struct Caption {
    std::string name;
    bool button = false;
    long rect[4] = {};
    std::wstring face;
    double points = 0;
    int weight = 0;
    int charset = 0;
    std::wstring text;
};

std::vector<std::wstring> split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::wstring::npos ? at : at - from));
        if (at == std::wstring::npos)
            return parts;
        from = at + 1;
    }
}

bool parseCaption(const std::wstring& given, Caption& caption)
{
    const auto parts = split(given, L';');
    if (parts.size() != 8)
        return false;
    const auto numbers = split(parts[2], L',');
    if (numbers.size() != 4)
        return false;
    caption.name = utf8(parts[0]);
    caption.button = parts[1] == L"command";
    for (std::size_t i = 0; i < 4; ++i)
        caption.rect[i] = std::wcstol(numbers[i].c_str(), nullptr, 10);
    caption.face = parts[3];
    caption.points = std::wcstod(parts[4].c_str(), nullptr);
    caption.weight = _wtoi(parts[5].c_str());
    caption.charset = _wtoi(parts[6].c_str());
    for (const auto& unit : split(parts[7], L'.')) {
        if (!unit.empty())
            caption.text += static_cast<wchar_t>(std::wcstoul(unit.c_str(), nullptr, 16));
    }
    return true;
}

std::vector<Caption> captionsGiven(int argc, wchar_t** argv, int from)
{
    std::vector<Caption> captions;
    for (int at = from; at < argc; ++at) {
        Caption caption;
        if (!parseCaption(argv[at], caption)) {
            std::printf("{\"error\": \"a caption not of the form name;kind;rect;face;points;"
                        "weight;charset;text: %s\"}\n",
                utf8(argv[at]).c_str());
            return {};
        }
        captions.push_back(caption);
    }
    return captions;
}

// The font a caption is given in, at a DPI: as many pixels as its points take at that DPI.
HFONT captionFont(const Caption& caption, UINT dpi)
{
    const int height = -static_cast<int>(std::lround(caption.points * dpi / 72.0));
    // Where the named face is missing, as under Wine, its family picks a like one.
    const BYTE family = caption.face == L"Times New Roman" ? FF_ROMAN : FF_SWISS;
    return CreateFontW(height, 0, 0, 0, caption.weight, FALSE, FALSE, FALSE,
        static_cast<DWORD>(caption.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
        CLEARTYPE_QUALITY, VARIABLE_PITCH | family, caption.face.c_str());
}

// Whether each caption given fits its control in its font at the window's DPI: the size the
// text needs beside the size it has.
int fits(HWND window, const std::vector<Caption>& captions)
{
    const UINT dpi = GetDpiForWindow(window);
    HDC dc = CreateCompatibleDC(nullptr);
    std::string out = "{\"dpi\": " + std::to_string(dpi) + ", \"captions\": [";
    bool first = true;
    for (const Caption& caption : captions) {
        const bool button = caption.button;
        const int width = MulDiv(static_cast<int>(caption.rect[2]), static_cast<int>(dpi), 1440);
        const int height = MulDiv(static_cast<int>(caption.rect[3]), static_cast<int>(dpi), 1440);
        // A push button draws its caption inside its 3D edge and focus rectangle.
        const int margin = button ? MulDiv(3, static_cast<int>(dpi), 96) : 0;
        const int edge = button ? MulDiv(2, static_cast<int>(dpi), 96) : 0;
        HFONT font = captionFont(caption, dpi);
        HGDIOBJ old = SelectObject(dc, font);
        const int length = static_cast<int>(caption.text.size());
        RECT need{0, 0, width - 2 * margin, 0};
        DrawTextW(dc, caption.text.c_str(), length, &need,
            DT_CALCRECT | DT_NOPREFIX | (button ? DT_SINGLELINE : DT_WORDBREAK));
        SelectObject(dc, old);
        DeleteObject(font);
        char entry[256];
        std::snprintf(entry, sizeof entry,
            R"({"name": "%s", "need": [%ld, %ld], "have": [%d, %d]})", caption.name.c_str(),
            need.right + 2 * margin, need.bottom + 2 * edge, width, height);
        out += std::string(first ? "" : ", ") + entry;
        first = false;
    }
    DeleteDC(dc);
    std::printf("%s]}\n", out.c_str());
    return 0;
}

// The ink of a caption as its font draws it at a DPI, black on white with room all round: the
// size of the box round its ink and the bands of rows its lines make, so that the window's own
// pixels can be held against it.
struct Ink {
    int width = 0;
    int height = 0;
    int bands = 0;
};

Ink inkOf(const Caption& caption, UINT dpi)
{
    HFONT font = captionFont(caption, dpi);
    LOGFONTW logical{};
    GetObjectW(font, sizeof logical, &logical);
    const bool label = !caption.button;
    const std::wstring& text = caption.text;
    const int length = static_cast<int>(text.size());
    // A label wraps its caption at its width, as the game draws it; a button keeps one line.
    const UINT format = DT_NOPREFIX | (label ? DT_WORDBREAK : DT_SINGLELINE);
    const int room = -logical.lfHeight;

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT bounds{0, 0,
        label ? MulDiv(static_cast<int>(caption.rect[2]), static_cast<int>(dpi), 1440) : 0, 0};
    DrawTextW(dc, text.c_str(), length, &bounds, format | DT_CALCRECT);
    const int width = bounds.right + 2 * room;
    const int height = bounds.bottom + 2 * room;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, canvas);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    OffsetRect(&bounds, room, room);
    DrawTextW(dc, text.c_str(), length, &bounds, format);
    GdiFlush();

    // Ink is a pixel nearer the text's colour than the background's, as the test reads the
    // window's pixels.
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    const auto inked = [&](int x, int y) {
        const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
        const std::uint32_t darkest
            = std::min({pixel & 0xffU, (pixel >> 8) & 0xffU, (pixel >> 16) & 0xffU});
        return darkest < 128U;
    };
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    Ink ink;
    bool previousRow = false;
    for (int y = 0; y < height; ++y) {
        bool row = false;
        for (int x = 0; x < width; ++x) {
            if (inked(x, y)) {
                row = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (row) {
            top = std::min(top, y);
            bottom = y;
            ink.bands += previousRow ? 0 : 1;
        }
        previousRow = row;
    }
    if (right >= 0)
        ink = {right - left + 1, bottom - top + 1, ink.bands};

    SelectObject(dc, oldBitmap);
    DeleteObject(canvas);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteDC(dc);
    return ink;
}

int captionInks(UINT dpi, const std::vector<Caption>& captions)
{
    std::string out = "{\"dpi\": " + std::to_string(dpi) + ", \"inks\": {";
    bool first = true;
    for (const Caption& caption : captions) {
        const Ink ink = inkOf(caption, dpi);
        char entry[128];
        std::snprintf(entry, sizeof entry, R"("%s": [%d, %d, %d])", caption.name.c_str(), ink.width,
            ink.height, ink.bands);
        out += std::string(first ? "" : ", ") + entry;
        first = false;
    }
    std::printf("%s}}\n", out.c_str());
    return 0;
}

// The fonts of the game's child controls as the controls themselves give them, read inside the
// game's process by the hook library beside the probe (fonthook.cpp), which sends them here.
std::string fontsAnswer;

LRESULT CALLBACK onFontsAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        fontsAnswer.assign(static_cast<const char*>(data->lpData), data->cbData);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Asks the hook library inside the game's process (fonthook.cpp) with one of its requests, and
// returns its answer, or an empty one where there is none.
std::string askInside(HWND window, const wchar_t* request)
{
    using namespace kuzmerka::probe;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring library = self;
    library = library.substr(0, library.find_last_of(L"\\/") + 1) + fontHookLibrary;
    HMODULE module = LoadLibraryW(library.c_str());
    const auto hook = module != nullptr
        ? std::bit_cast<HOOKPROC>(GetProcAddress(module, fontHookProcedure))
        : nullptr;
    if (hook == nullptr) {
        std::fprintf(stderr, "no hook in %s\n", utf8(library).c_str());
        return {};
    }
    WNDCLASSW answerClass{};
    answerClass.lpfnWndProc = onFontsAnswer;
    answerClass.hInstance = GetModuleHandleW(nullptr);
    answerClass.lpszClassName = fontsAnswerClass;
    RegisterClassW(&answerClass);
    const HWND answer = CreateWindowExW(0, fontsAnswerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
        nullptr, answerClass.hInstance, nullptr);
    HHOOK installed
        = SetWindowsHookExW(WH_GETMESSAGE, hook, module, GetWindowThreadProcessId(window, nullptr));
    if (answer == nullptr || installed == nullptr) {
        std::fprintf(stderr, "the hook could not be set: error %lu\n", GetLastError());
        return {};
    }
    fontsAnswer.clear();
    PostMessageW(window, RegisterWindowMessageW(request), 0, 0);
    constexpr DWORD waitMs = 10000;
    const DWORD start = GetTickCount();
    MSG message;
    while (fontsAnswer.empty() && GetTickCount() - start < waitMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    UnhookWindowsHookEx(installed);
    DestroyWindow(answer);
    UnregisterClassW(fontsAnswerClass, answerClass.hInstance);
    return fontsAnswer;
}

int controlFonts(HWND window)
{
    const std::string fonts = askInside(window, kuzmerka::probe::fontsRequest);
    if (fonts.empty()) {
        std::printf("{\"error\": \"the game's process gave no fonts within 10 s\"}\n");
        return 3;
    }
    std::printf("{\"fonts\": %s}\n", fonts.c_str());
    return 0;
}

// The times (ms from the start) at which a control's text changed while watched.
int watch(HWND window, int id, int milliseconds)
{
    const HWND control = GetDlgItem(window, id);
    if (control == nullptr) {
        std::printf("{\"error\": \"no control %d\"}\n", id);
        return 3;
    }
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::wstring last = windowText(control);
    std::string changes;
    for (;;) {
        QueryPerformanceCounter(&now);
        const double elapsed = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart)
            / static_cast<double>(frequency.QuadPart);
        if (elapsed >= milliseconds)
            break;
        const std::wstring text = windowText(control);
        if (text != last) {
            char entry[64];
            std::snprintf(entry, sizeof entry, "%s[%.1f, ", changes.empty() ? "" : ", ", elapsed);
            changes += entry + quoted(text) + "]";
            last = text;
        }
        Sleep(1);
    }
    std::printf("{\"last\": %s, \"changes\": [%s]}\n", quoted(last).c_str(), changes.c_str());
    return 0;
}

// The exe's version strings and the sizes of its icon's images.
int resources(const std::wstring& path)
{
    std::string out = "{";
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    std::vector<BYTE> data(size);
    if (size != 0 && GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
        struct Translation {
            WORD language;
            WORD codePage;
        }* translation = nullptr;
        UINT length = 0;
        VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
            reinterpret_cast<void**>(&translation), &length);
        for (const wchar_t* key : {L"ProductName", L"FileDescription", L"ProductVersion",
                 L"FileVersion", L"LegalCopyright"}) {
            if (translation == nullptr)
                break;
            wchar_t query[128];
            std::swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                translation->codePage, key);
            wchar_t* value = nullptr;
            if (VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&value), &length)
                && value != nullptr)
                out += quoted(key) + ": " + quoted(value) + ", ";
        }
    }
    out += "\"icons\": [";
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC group
        = module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON) : nullptr;
    if (group != nullptr) {
        // A group icon directory: a 6-byte header, then 14 bytes for each image.
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
        const int count = bytes[4] | (bytes[5] << 8);
        for (int i = 0; i < count; ++i) {
            const int side = bytes[6 + 14 * i];
            out += (i > 0 ? ", " : "") + std::to_string(side == 0 ? 256 : side);
        }
    }
    if (module != nullptr)
        FreeLibrary(module);
    std::printf("%s]}\n", out.c_str());
    return 0;
}

// Messages another program can send or post to the game, as a test forges them: WM_COMMAND
// with BN_CLICKED from a control id (to the window; an id with no child window too),
// BM_CLICK and BM_SETCHECK (to the control), WM_TIMER with a timer id (to the window).
struct Forged {
    HWND target = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

bool forgedMessage(HWND window, const std::wstring& name, int id, int value, Forged& forged)
{
    const HWND control = GetDlgItem(window, id);
    if (name == L"WM_COMMAND")
        forged
            = {window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control)};
    else if (name == L"BM_CLICK" && control != nullptr)
        forged = {control, BM_CLICK, 0, 0};
    else if (name == L"BM_SETCHECK" && control != nullptr)
        forged = {control, BM_SETCHECK, static_cast<WPARAM>(value), 0};
    else if (name == L"WM_TIMER")
        forged = {window, WM_TIMER, static_cast<WPARAM>(id), 0};
    else
        return false;
    return true;
}

// Waits until the game has taken every message posted to it so far. Its thread takes posted
// messages in order, so a change posted after them, which the game's window answers when asked,
// tells when they have been handled: the length limit of the first text box, which is read-only
// and filled by the game alone (WM_SETTEXT knows no limit), set back as it was afterwards.
bool postedHandled(HWND window)
{
    constexpr DWORD waitMs = 10000;
    HWND box = nullptr;
    for (HWND child : childWindows(window)) {
        if (box == nullptr && _wcsicmp(className(child).c_str(), L"Edit") == 0)
            box = child;
    }
    const auto limit = [box] {
        DWORD_PTR chars = 0;
        SendMessageTimeoutW(box, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, 2000, &chars);
        return chars;
    };
    if (box == nullptr)
        return false;
    const DWORD_PTR before = limit();
    const DWORD_PTR marker = before == 1000 ? 1001 : 1000;
    PostMessageW(box, EM_SETLIMITTEXT, marker, 0);
    const DWORD start = GetTickCount();
    while (limit() != marker) {
        if (GetTickCount() - start > waitMs)
            return false;
        Sleep(5);
    }
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(box, EM_SETLIMITTEXT, before, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    return true;
}

// The id a control of the design has in the game's window, whether or not it is a child window
// there: the game numbers them in the design's order, so the Start button's id tells the rest.
int designId(HWND window, std::string_view name)
{
    const auto* start = kuzmerka::design::find("Command1");
    const auto* wanted = kuzmerka::design::find(name);
    for (HWND child : childWindows(window)) {
        if (wanted != nullptr && windowText(child) == L"Start")
            return GetDlgCtrlID(child) + static_cast<int>(wanted - start);
    }
    return 0;
}

// Sends or posts one forged message and returns once the game has handled it and painted
// what it changed, so that the caller may read and grab the window at once.
int forge(HWND window, const std::wstring& how, const std::wstring& name, int id, int value)
{
    Forged forged;
    if (!forgedMessage(window, name, id, value, forged)) {
        std::printf(
            "{\"error\": \"no message %s to or from control %d\"}\n", utf8(name).c_str(), id);
        return 3;
    }
    if (how == L"send") {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(forged.target, forged.message, forged.wParam, forged.lParam,
                SMTO_ABORTIFHUNG, 10000, &result)
            == 0) {
            std::printf("{\"error\": \"%s was not answered within 10 s\"}\n", utf8(name).c_str());
            return 3;
        }
    } else if (how != L"post"
        || !PostMessageW(forged.target, forged.message, forged.wParam, forged.lParam)) {
        std::printf("{\"error\": \"%s could not be posted\"}\n", utf8(name).c_str());
        return 3;
    } else if (!postedHandled(window)) {
        std::printf("{\"error\": \"the game took no posted message within 10 s\"}\n");
        return 3;
    }
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::printf("{\"%s\": %s}\n", how == L"send" ? "sent" : "posted", quoted(name).c_str());
    return 0;
}

// Plays whole turns by BM_CLICKs sent to the controls with these ids, each picking the ball's
// column as the hidden Text2 holds it; fails naming the step that did not do its part.
int play(HWND window, int turns, const std::vector<int>& ids)
{
    // ids: Start, Stop, Vyhodnoť, Text2, then the seven option buttons.
    constexpr std::size_t optionsAt = 4;
    constexpr DWORD waitMs = 10000;
    const auto control = [&](std::size_t at) { return GetDlgItem(window, ids.at(at)); };
    const auto click = [&](HWND button) {
        DWORD_PTR ignored = 0;
        return SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored) != 0;
    };
    const auto fail = [](int turn, const char* what) {
        std::printf("{\"error\": \"turn %d: %s\"}\n", turn, what);
        return 3;
    };
    for (int turn = 1; turn <= turns; ++turn) {
        if (!click(control(0)) || IsWindowEnabled(control(1)) == FALSE)
            return fail(turn, "Start did not enable Stop");
        // Text2 follows the ball from the first tick of the game on.
        const DWORD start = GetTickCount();
        while (windowText(control(3)).empty()) {
            if (GetTickCount() - start > waitMs)
                return fail(turn, "no tick came within 10 s");
            Sleep(5);
        }
        if (!click(control(1)) || IsWindowEnabled(control(optionsAt)) == FALSE)
            return fail(turn, "Stop did not enable the options");
        const int column = _wtoi(windowText(control(3)).c_str());
        if (column < 0 || column >= kuzmerka::columnCount)
            return fail(turn, "Text2 holds no column");
        if (!click(control(optionsAt + static_cast<std::size_t>(column)))
            || IsWindowEnabled(control(2)) == FALSE)
            return fail(turn, "the pick did not enable Vyhodnot");
        if (!click(control(2)) || IsWindowEnabled(control(2)) != FALSE)
            return fail(turn, "Vyhodnot did not evaluate");
    }
    std::printf("{\"played\": %d}\n", turns);
    return 0;
}

// What a screen reader hears without asking: the game's live-region and name changes, with
// the name of the object each is about, for a while.
std::string heard;

void CALLBACK onEvent(HWINEVENTHOOK /*hook*/, DWORD event, HWND window, LONG object, LONG child,
    DWORD /*thread*/, DWORD /*time*/)
{
    IAccessible* accessible = nullptr;
    VARIANT id;
    VariantInit(&id);
    std::wstring name;
    std::wstring description;
    if (SUCCEEDED(AccessibleObjectFromEvent(window, object, child, &accessible, &id))
        && accessible != nullptr) {
        BSTR text = nullptr;
        if (accessible->get_accName(id, &text) == S_OK && text != nullptr)
            name.assign(text, SysStringLen(text));
        SysFreeString(text);
        text = nullptr;
        if (accessible->get_accDescription(id, &text) == S_OK && text != nullptr)
            description.assign(text, SysStringLen(text));
        SysFreeString(text);
        accessible->Release();
    }
    const char* kind = event == EVENT_OBJECT_LIVEREGIONCHANGED ? "live" : "name";
    const std::string entry
        = std::string("[\"") + kind + "\", " + quoted(name) + ", " + quoted(description) + "]";
    heard += (heard.empty() ? "" : ", ") + entry;
    // Each told at once too, so that a test can wait for the one it awaits.
    std::printf("{\"event\": %s}\n", entry.c_str());
    std::fflush(stdout);
}

// Listens for that long, or, given a file, until the file exists: a test that plays a whole
// session cannot know beforehand how long it takes.
int listen(HWND window, int milliseconds, const std::wstring& until)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_LIVEREGIONCHANGED,
        nullptr, onEvent, process, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr) {
        std::printf("{\"error\": \"no event hook\"}\n");
        return 3;
    }
    std::printf("{\"listening\": true}\n");
    std::fflush(stdout);
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    MSG message;
    while (until.empty() ? static_cast<LONG>(end - GetTickCount()) > 0
                         : GetFileAttributesW(until.c_str()) == INVALID_FILE_ATTRIBUTES) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    UnhookWinEvent(hook);
    std::printf("{\"heard\": [%s]}\n", heard.c_str());
    return 0;
}

// The pointer as the system shows it, beside the shared system cursors it may be: moved first
// to a point of the screen where one is given, as a player's mouse would move it.
int cursor(HWND window, int argc, wchar_t** argv)
{
    if (argc > 3 && SetCursorPos(_wtoi(argv[2]), _wtoi(argv[3])) == FALSE) {
        std::printf("{\"error\": \"SetCursorPos failed: error %lu\"}\n", GetLastError());
        return 3;
    }
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (GetCursorInfo(&info) == FALSE) {
        std::printf("{\"error\": \"GetCursorInfo failed: error %lu\"}\n", GetLastError());
        return 3;
    }
    const std::string system = askInside(window, kuzmerka::probe::cursorsRequest);
    if (system.empty()) {
        std::printf("{\"error\": \"the game's process gave no cursors within 10 s\"}\n");
        return 3;
    }
    std::printf("{\"cursor\": %llu, \"shown\": %s, \"at\": [%ld, %ld], \"system\": %s}\n",
        static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(info.hCursor)),
        (info.flags & CURSOR_SHOWING) != 0 ? "true" : "false", info.ptScreenPos.x,
        info.ptScreenPos.y, system.c_str());
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // A failure quotes what a probe said on stderr: this line shows there that the probe's own
    // code ran, and that it is not Wine that failed to start it.
    std::fputs("probe started\n", stderr);
    std::fflush(stderr);
    // Aware of each monitor's DPI, as automation tools are: a DPI-unaware caller is shown
    // another window's geometry scaled to 96 dpi.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::wstring command = argc > 1 ? argv[1] : L"describe";
    if (command == L"resources" && argc > 2)
        return resources(argv[2]);
    const HWND window = gameWindow();
    if (window == nullptr) {
        std::printf("{\"error\": \"no window titled Kuzmerka\"}\n");
        return 2;
    }
    if (command == L"describe")
        return describe(window);
    if (command == L"listen" && argc > 2) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const int status = listen(window, _wtoi(argv[2]), argc > 3 ? argv[3] : L"");
        CoUninitialize();
        return status;
    }
    if (command == L"cursor")
        return cursor(window, argc, argv);
    if (command == L"fits") {
        const auto captions = captionsGiven(argc, argv, 2);
        return captions.empty() ? 1 : fits(window, captions);
    }
    if (command == L"inks" && argc > 2) {
        const auto captions = captionsGiven(argc, argv, 3);
        return captions.empty() ? 1 : captionInks(static_cast<UINT>(_wtoi(argv[2])), captions);
    }
    if (command == L"fonts")
        return controlFonts(window);
    if (command == L"redraw") {
        // Returns once the game has painted its window and every control anew.
        RedrawWindow(
            window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        std::printf("{\"redrawn\": true}\n");
        return 0;
    }
    if (command == L"watch" && argc > 3)
        return watch(window, _wtoi(argv[2]), _wtoi(argv[3]));
    if (command == L"close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
        std::printf("{\"posted\": \"WM_CLOSE\"}\n");
        return 0;
    }
    if (command == L"accessible") {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        std::printf("%s\n", accessibleTree(window).c_str());
        CoUninitialize();
        return 0;
    }
    if (command == L"answer" && argc > 3) {
        std::wstring text = argv[3];
        // A long answer, given as its length: that many digits.
        if (argc > 4 && std::wstring(argv[4]) == L"repeat")
            text = std::wstring(static_cast<std::size_t>(_wtoi(argv[3])), L'7');
        return answer(window, argv[2], text);
    }
    if (command == L"dpi-changed" && argc > 2) {
        // As the system says it when the window moves to a monitor of another DPI; the
        // suggested rectangle cannot cross processes, so none is given.
        const auto dpi = static_cast<WORD>(_wtoi(argv[2]));
        PostMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0);
        std::printf("{\"posted\": \"WM_DPICHANGED\"}\n");
        return 0;
    }
    if (command == L"post-click" && argc > 2) {
        // A click sent by code rather than by the mouse: BM_CLICK to the control with this id.
        const HWND control = GetDlgItem(window, _wtoi(argv[2]));
        PostMessageW(control, BM_CLICK, 0, 0);
        std::printf("{\"posted\": \"BM_CLICK\"}\n");
        return 0;
    }
    if (command == L"settle") {
        // What the game has yet to paint, painted now, so that a grab shows all it did.
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        std::printf("{\"settled\": true}\n");
        return 0;
    }
    if (command == L"forge" && argc > 4) {
        // The control as a number, or by its name in the design ("Image1").
        const std::string name = utf8(argv[4]);
        const int id = iswdigit(argv[4][0]) != 0 ? _wtoi(argv[4]) : designId(window, name);
        return forge(window, argv[2], argv[3], id, argc > 5 ? _wtoi(argv[5]) : 0);
    }
    if (command == L"play" && argc > 2) {
        std::vector<int> ids;
        for (int at = 3; at < argc; ++at)
            ids.push_back(_wtoi(argv[at]));
        if (ids.size() != 4 + kuzmerka::columnCount) {
            std::printf("{\"error\": \"play needs the ids of Start, Stop, Vyhodnot, Text2 and "
                        "the seven options\"}\n");
            return 1;
        }
        return play(window, _wtoi(argv[2]), ids);
    }
    std::printf("{\"error\": \"unknown command\"}\n");
    return 1;
}
