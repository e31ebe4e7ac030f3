// COM, OLE Automation and the accessibility library, loaded when first used (the annotations
// after the first paint, the picture when it shows, a screen reader's question), not before the
// window is painted. The calls are the system's, failing where the library is missing. Also
// user32's DPI functions that Windows 10 1607 and 1703 added, looked up when called, so that the
// exe loads on the first Windows 10 too; where one is missing, the system DPI serves.
#pragma once

#include <oleacc.h>
#include <windows.h>

namespace kuzmerka::win32::late {

// Enters this thread (the window's) into a single-threaded apartment once; false if COM is
// missing or refused.
bool comReady();
HRESULT coCreateInstance(REFCLSID clsid, REFIID iid, void** object);
BSTR sysAllocStringLen(const OLECHAR* text, UINT length);
HRESULT createStdAccessibleObject(HWND window, LONG objectId, REFIID iid, void** object);
LRESULT lresultFromObject(REFIID iid, WPARAM wParam, IUnknown* object);

// GetDpiForWindow (1607), else the system DPI.
UINT dpiForWindow(HWND window);
// AdjustWindowRectExForDpi (1607), else AdjustWindowRectEx, which measures the frame at the
// system DPI.
BOOL adjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);
// SetProcessDpiAwarenessContext (1703); false where it is missing or refuses.
bool setProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT context);

} // namespace kuzmerka::win32::late
