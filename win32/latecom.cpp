/*
 * Reaches COM, accessibility and DPI functions of Windows by name at run time, so that a missing
 * one becomes an error value or a fallback instead of a program that won't start. Each wrapper
 * looks its function up on its first call and keeps the pointer, null included, in a static. The
 * wrappers that create COM objects or hand them out also go through comReady first.
 */
#include "latecom.h"

#include <bit>

namespace kuzmerka::win32::late {

namespace {

// The function `name` of the system library `dll`, null if either is missing; callers keep it
// in a static, so that each is looked up once.
template <typename Function>
Function* systemFunction(const wchar_t* dll, const char* name)
{
    HMODULE module = GetModuleHandleW(dll);
    // A module loaded here is never freed, because the pointers kept in the statics must stay
    // valid. The flag limits the search to System32.
    if (module == nullptr)
        module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
        return nullptr;
    // GetProcAddress returns every function as FARPROC; this is its declared type.
    return std::bit_cast<Function*>(GetProcAddress(module, name));
}

template <typename Function>
Function* ole32(const char* name)
{
    return systemFunction<Function>(L"ole32.dll", name);
}

template <typename Function>
Function* oleacc(const char* name)
{
    return systemFunction<Function>(L"oleacc.dll", name);
}

} // namespace

// Initializes COM once, on whichever thread calls first, and keeps the outcome: a failure is not
// retried. S_FALSE, for a thread already initialized, counts as success.
bool comReady()
{
    static const bool ready = [] {
        auto* initialize = ole32<decltype(CoInitializeEx)>("CoInitializeEx");
        return initialize != nullptr && SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED));
    }();
    return ready;
}

HRESULT coCreateInstance(REFCLSID clsid, REFIID iid, void** object)
{
    *object = nullptr;
    static auto* const create = ole32<decltype(CoCreateInstance)>("CoCreateInstance");
    if (!comReady() || create == nullptr)
        return CO_E_NOTINITIALIZED;
    return create(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

// The length is in characters and the text needs no terminator. Null means either a missing
// function or a failed allocation.
BSTR sysAllocStringLen(const OLECHAR* text, UINT length)
{
    static auto* const allocate
        = systemFunction<decltype(SysAllocStringLen)>(L"oleaut32.dll", "SysAllocStringLen");
    return allocate != nullptr ? allocate(text, length) : nullptr;
}

HRESULT createStdAccessibleObject(HWND window, LONG objectId, REFIID iid, void** object)
{
    *object = nullptr;
    static auto* const create
        = oleacc<decltype(CreateStdAccessibleObject)>("CreateStdAccessibleObject");
    if (!comReady() || create == nullptr)
        return E_FAIL;
    return create(window, objectId, iid, object);
}

LRESULT lresultFromObject(REFIID iid, WPARAM wParam, IUnknown* object)
{
    static auto* const answer = oleacc<decltype(LresultFromObject)>("LresultFromObject");
    if (!comReady() || answer == nullptr)
        return E_FAIL;
    return answer(iid, wParam, object);
}

UINT dpiForWindow(HWND window)
{
    static auto* const forWindow
        = systemFunction<decltype(GetDpiForWindow)>(L"user32.dll", "GetDpiForWindow");
    if (forWindow != nullptr)
        return forWindow(window);
    // Without the per-window function, the screen's DPI stands in for every window; a missing DC
    // or a zero reading ends as 96.
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

BOOL adjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi)
{
    static auto* const adjust = systemFunction<decltype(AdjustWindowRectExForDpi)>(
        L"user32.dll", "AdjustWindowRectExForDpi");
    if (adjust != nullptr)
        return adjust(rect, style, menu, exStyle, dpi);
    // The fallback has no DPI parameter, so dpi is ignored here.
    return AdjustWindowRectEx(rect, style, menu, exStyle);
}

bool setProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT context)
{
    static auto* const set = systemFunction<decltype(SetProcessDpiAwarenessContext)>(
        L"user32.dll", "SetProcessDpiAwarenessContext");
    // False covers both a missing function and a refused context.
    return set != nullptr && set(context) != FALSE;
}

} // namespace kuzmerka::win32::late
