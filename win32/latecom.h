// COM, OLE Automation and the accessibility library, loaded when first used (the annotations
// after the first paint, the picture when it shows, a screen reader's question), not before the
// window is painted. The calls are the system's, failing where the library is missing.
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

} // namespace kuzmerka::win32::late
