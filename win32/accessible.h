// What screen readers learn of the form beyond its child windows: the windowless labels that
// matter to a player (score, result, help text, the picture and the last announcement) as
// children of the form's own IAccessible, and names for controls without a caption through
// Dynamic Annotation.
#pragma once

#include "design.h"

#include <windows.h>

#include <string>
#include <vector>

namespace kuzmerka::win32 {

struct AccessibleItem {
    std::wstring name;
    std::wstring description;
    long role = 0; // ROLE_SYSTEM_...
    bool visible = true;
    RECT rect{}; // client pixels
};

class AccessibleSource {
public:
    virtual ~AccessibleSource() = default;
    // Always the same items in the same order; only their texts, state and place change.
    virtual std::vector<AccessibleItem> accessibleItems() const = 0;

protected:
    AccessibleSource() = default;
    AccessibleSource(const AccessibleSource&) = default;
    AccessibleSource& operator=(const AccessibleSource&) = default;
};

class FormAccessible;

FormAccessible* createFormAccessible(HWND window, const AccessibleSource& source);
// The window is going: clients holding the object get errors from now on.
void releaseFormAccessible(FormAccessible* accessible);
// The answer to WM_GETOBJECT: the form's object for OBJID_CLIENT; 0, for DefWindowProc to
// answer, for any other object and where the form's cannot be given.
LRESULT answerGetObject(FormAccessible* accessible, WPARAM wParam, LPARAM lParam);
// The child id under which item `item` of the source is reached, for NotifyWinEvent.
long childIdOf(HWND window, int item);

// Names (and describes) a child window for screen readers; false where the system offers no
// Dynamic Annotation.
bool annotate(HWND control, const std::wstring& name, const std::wstring& description);
// Marks an item as a polite live region, so that a change of it is spoken unasked.
bool markLiveRegion(HWND window, int item);

} // namespace kuzmerka::win32
