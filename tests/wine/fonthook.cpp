// Reads the fonts of the game's child controls, and the system cursors as the game has them,
// from inside the game's own process. Another
// process cannot ask a control for its font under Wine (WM_GETFONT does not cross processes:
// a font is a handle of the process that made it), so the probe hooks the game's message
// queue with this library, which Windows and Wine load into the game; when the probe's
// request arrives, the hook asks each control for its font (WM_GETFONT), reads the font's
// LOGFONT and sends the answer back to the probe's window as WM_COPYDATA.
#include "fonthook.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    result.resize(result.empty() ? 0 : result.size() - 1);
    return result;
}

// One JSON object for each child control: its id, and its font's height, weight and face,
// or a null font where the control has none of its own (it then draws in the system font).
std::string fontsOf(HWND window)
{
    std::string out = "[";
    bool first = true;
    HWND child = GetWindow(window, GW_CHILD);
    for (; child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
        LOGFONTW logical{};
        char entry[96];
        std::snprintf(entry, sizeof entry, R"({"id": %d, "font": )", GetDlgCtrlID(child));
        out += std::string(first ? "" : ", ") + entry;
        first = false;
        if (font == nullptr || GetObjectW(font, sizeof logical, &logical) != sizeof logical) {
            out += "null}";
            continue;
        }
        std::snprintf(entry, sizeof entry, R"({"height": %ld, "weight": %ld, "face": ")",
            logical.lfHeight, logical.lfWeight);
        // Face names are plain letters and spaces: nothing in them needs escaping.
        out += entry + utf8(logical.lfFaceName) + "\"}}";
    }
    return out + "]";
}

// The shared system cursors as the game's process has them. Windows gives every process the
// same handle for one; Wine gives each process handles of its own, so the probe cannot load
// them itself to hold the shown pointer against.
std::string cursors()
{
    const auto handle = [](HCURSOR cursor) {
        return static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(cursor));
    };
    char out[96];
    std::snprintf(out, sizeof out, R"({"no": %llu, "arrow": %llu})",
        handle(LoadCursorW(nullptr, IDC_NO)), handle(LoadCursorW(nullptr, IDC_ARROW)));
    return out;
}

} // namespace

// A WH_GETMESSAGE hook: answers the probe's requests, once each is taken off the queue.
extern "C" __declspec(dllexport) LRESULT CALLBACK fontHook(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT fonts = RegisterWindowMessageW(kuzmerka::probe::fontsRequest);
    static const UINT cursorsWanted = RegisterWindowMessageW(kuzmerka::probe::cursorsRequest);
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE
        && (message->message == fonts || message->message == cursorsWanted)) {
        const std::string answer = message->message == fonts ? fontsOf(message->hwnd) : cursors();
        const HWND probe
            = FindWindowExW(HWND_MESSAGE, nullptr, kuzmerka::probe::fontsAnswerClass, nullptr);
        COPYDATASTRUCT data{0, static_cast<DWORD>(answer.size()), const_cast<char*>(answer.data())};
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(probe, WM_COPYDATA, reinterpret_cast<WPARAM>(message->hwnd),
            reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &ignored);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
