// COM, OLE Automation and the accessibility library, loaded when first used: a player who
// never reaches the picture and no screen reader makes the game pay for none of them at
// start-up. The calls are those of the system, with a failure where the library is missing.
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
