// The form's IAccessible: the standard client object of the window serves its child windows
// and itself; the windowless items follow them as simple elements.
#include "accessible.h"

#include "latecom.h"

#include <oleacc.h>

#include <initguid.h>

#include <memory>
#include <utility>

namespace kuzmerka::win32 {

namespace {

// UI Automation's LiveSetting property, readable through annotation; 1 is "polite".
// {C12BCD8E-2A8E-4950-8AE7-3625111D58EB}
DEFINE_GUID(liveSettingProperty, 0xc12bcd8e, 0x2a8e, 0x4950, 0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d,
    0x58, 0xeb);
constexpr long politeLiveSetting = 1;

// Walks the sibling chain of the direct child windows. This count is the border between two id
// ranges: ids 1 to count belong to the standard object, and the source's items start at count + 1.
// It is taken anew on each call, so creating or destroying a child window shifts the id of every
// item.
long standardChildCount(HWND window)
{
    long count = 0;
    HWND child = GetWindow(window, GW_CHILD);
    while (child != nullptr) {
        ++count;
        child = GetWindow(child, GW_HWNDNEXT);
    }
    return count;
}

// The length is passed along, so the text need not end in a zero. The BSTR becomes the property of
// whoever receives it, as COM has it for out parameters.
BSTR toBstr(const std::wstring& text)
{
    return late::sysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Gives the caller a reference to release, or null where the annotation service cannot be created.
IAccPropServices* propServices()
{
    IAccPropServices* services = nullptr;
    if (FAILED(late::coCreateInstance(
            CLSID_AccPropServices, IID_IAccPropServices, reinterpret_cast<void**>(&services))))
        return nullptr;
    return services;
}

} // namespace

// Sorts each request by child id: ids above the child window count are answered from source_, all
// others go to standard_. Clients in other processes may hold references longer than the window
// lives, so the object is reference counted and can be cut off from both with disconnect().
class FormAccessible : public IAccessible {
public:
    FormAccessible(HWND window, const AccessibleSource& source) : window_(window), source_(&source)
    {
        // On failure standard_ stays null, and the methods that forward to it answer
        // RPC_E_DISCONNECTED; the items can still be served from the source.
        late::createStdAccessibleObject(
            window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard_));
    }
    FormAccessible(const FormAccessible&) = delete;
    FormAccessible& operator=(const FormAccessible&) = delete;

    // Runs once when the form lets go and again from the destructor; clearing both pointers makes
    // the second run do nothing.
    void disconnect()
    {
        source_ = nullptr;
        if (standard_ != nullptr) {
            standard_->Release();
            standard_ = nullptr;
        }
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three interfaces.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)
            || IsEqualIID(riid, IID_IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch: screen readers call IAccessible directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(
        UINT /*index*/, LCID /*locale*/, ITypeInfo** /*info*/) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID /*riid*/, LPOLESTR* /*names*/, UINT /*count*/,
        LCID /*locale*/, DISPID* /*ids*/) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID /*member*/, REFIID /*riid*/, LCID /*locale*/,
        WORD /*flags*/, DISPPARAMS* /*parameters*/, VARIANT* /*result*/, EXCEPINFO* /*exception*/,
        UINT* /*argument*/) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        return standard_ != nullptr ? standard_->get_accParent(parent) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        if (source_ == nullptr)
            return RPC_E_DISCONNECTED;
        *count = standardChildCount(window_) + static_cast<long>(source_->accessibleItems().size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override
    {
        *dispatch = nullptr;
        if (source_ == nullptr)
            return RPC_E_DISCONNECTED;
        // An item has no object of its own. S_FALSE with a null dispatch tells the client to go on
        // asking this object with the item's id, while an id past the last item is an invalid
        // argument.
        if (child.vt == VT_I4 && child.lVal > standardChildCount(window_))
            return item(child) != nullptr ? S_FALSE : E_INVALIDARG;
        return standard_ != nullptr ? standard_->get_accChild(child, dispatch) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return text(child, name, false);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        *value = nullptr;
        // Items carry no value, but a valid id still has to be told from one beyond the end.
        if (isOwn(child))
            return item(child) != nullptr ? S_FALSE : E_INVALIDARG;
        return standard_ != nullptr ? standard_->get_accValue(child, value) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        return text(child, description, true);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (isOwn(child)) {
            const auto found = item(child);
            if (found == nullptr)
                return E_INVALIDARG;
            role->vt = VT_I4;
            role->lVal = found->role;
            return S_OK;
        }
        return standard_ != nullptr ? standard_->get_accRole(child, role) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        if (isOwn(child)) {
            const auto found = item(child);
            if (found == nullptr)
                return E_INVALIDARG;
            state->vt = VT_I4;
            // Items can never be edited, hence read-only throughout; a hidden one stays in the
            // list with the invisible flag, so the ids after it do not move.
            state->lVal = STATE_SYSTEM_READONLY | (found->visible ? 0 : STATE_SYSTEM_INVISIBLE);
            return S_OK;
        }
        return standard_ != nullptr ? standard_->get_accState(child, state) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT /*child*/, BSTR* help) override
    {
        *help = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT /*child*/, long* topic) override
    {
        *file = nullptr;
        *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        *shortcut = nullptr;
        if (isOwn(child))
            return S_FALSE;
        return standard_ != nullptr ? standard_->get_accKeyboardShortcut(child, shortcut)
                                    : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override
    {
        return standard_ != nullptr ? standard_->get_accFocus(child) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        children->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        *action = nullptr;
        if (isOwn(child))
            return S_FALSE;
        return standard_ != nullptr ? standard_->get_accDefaultAction(child, action)
                                    : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        if (isOwn(child))
            return S_FALSE;
        return standard_ != nullptr ? standard_->accSelect(flags, child) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accLocation(
        long* left, long* top, long* width, long* height, VARIANT child) override
    {
        if (isOwn(child)) {
            const auto found = item(child);
            if (found == nullptr)
                return E_INVALIDARG;
            // The source gives client pixels and accLocation answers in screen pixels. Only the
            // corner is converted, since width and height are differences and stay the same.
            POINT corner{found->rect.left, found->rect.top};
            ClientToScreen(window_, &corner);
            *left = corner.x;
            *top = corner.y;
            *width = found->rect.right - found->rect.left;
            *height = found->rect.bottom - found->rect.top;
            return S_OK;
        }
        return standard_ != nullptr ? standard_->accLocation(left, top, width, height, child)
                                    : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        // Set before anything else so that the S_FALSE for an item comes with an empty result.
        end->vt = VT_EMPTY;
        if (isOwn(start))
            return S_FALSE;
        return standard_ != nullptr ? standard_->accNavigate(direction, start, end)
                                    : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
    {
        return standard_ != nullptr ? standard_->accHitTest(x, y, child) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        if (isOwn(child))
            return DISP_E_MEMBERNOTFOUND;
        return standard_ != nullptr ? standard_->accDoDefaultAction(child) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT /*child*/, BSTR /*name*/) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT /*child*/, BSTR /*value*/) override
    {
        return E_NOTIMPL;
    }

private:
    // Private, so that no outside code can delete the object or put it on the stack: it ends
    // through Release().
    virtual ~FormAccessible() { disconnect(); }

    // Tests only the lower border; whether such an item exists is for item() to say, and the
    // callers that need to know ask both. CHILDID_SELF is 0 and so goes to the standard object.
    bool isOwn(const VARIANT& child) const
    {
        return child.vt == VT_I4 && child.lVal > standardChildCount(window_);
    }

    // Returns a copy, because the vector it is taken from is gone at the end of the call. With 9
    // child windows and 8 items, id 10 gives index 0 and id 17 gives index 7; id 18 gives index 8
    // and therefore null.
    std::unique_ptr<AccessibleItem> item(const VARIANT& child) const
    {
        if (source_ == nullptr || child.vt != VT_I4)
            return nullptr;
        const auto items = source_->accessibleItems();
        const long at = child.lVal - standardChildCount(window_) - 1;
        if (at < 0 || at >= static_cast<long>(items.size()))
            return nullptr;
        return std::make_unique<AccessibleItem>(items[static_cast<std::size_t>(at)]);
    }

    // The name or the description of the form, a child window or one of the form's items.
    HRESULT text(const VARIANT& child, BSTR* result, bool description)
    {
        *result = nullptr;
        // Asked before the id is looked at: without a source item() finds nothing, and a closed
        // window would be reported as a bad argument.
        if (source_ == nullptr)
            return RPC_E_DISCONNECTED;
        if (isOwn(child)) {
            const auto found = item(child);
            if (found == nullptr)
                return E_INVALIDARG;
            const std::wstring& text = description ? found->description : found->name;
            // Nothing to say is S_FALSE with a null string, not an empty BSTR.
            if (text.empty())
                return S_FALSE;
            *result = toBstr(text);
            return S_OK;
        }
        if (standard_ == nullptr)
            return RPC_E_DISCONNECTED;
        return description ? standard_->get_accDescription(child, result)
                           : standard_->get_accName(child, result);
    }

    // Starts at one, the reference of the creator, which releaseFormAccessible gives back.
    LONG references_ = 1;
    HWND window_;
    const AccessibleSource* source_;
    IAccessible* standard_ = nullptr;
};

FormAccessible* createFormAccessible(HWND window, const AccessibleSource& source)
{
    return new FormAccessible(window, source);
}

// Disconnects first, because Release() may leave the object alive in the hands of clients, and it
// must not reach for the source or the window's standard object then. The caller's pointer is not
// to be used afterwards.
void releaseFormAccessible(FormAccessible* accessible)
{
    if (accessible == nullptr)
        return;
    accessible->disconnect();
    accessible->Release();
}

LRESULT answerGetObject(FormAccessible* accessible, WPARAM wParam, LPARAM lParam)
{
    // OBJID_CLIENT is a negative 32-bit number. Cutting lParam to a long compares just those 32
    // bits, however a 64-bit lParam was extended.
    if (accessible == nullptr || static_cast<long>(lParam) != OBJID_CLIENT)
        return 0;
    // A reference is positive; a failure (COM missing, say) is a negative HRESULT, and then the
    // window's default object serves instead.
    const LRESULT reference = late::lresultFromObject(IID_IAccessible, wParam, accessible);
    return reference > 0 ? reference : 0;
}

// The reverse of item(): with 9 child windows, item 0 has id 10. Both must count alike, or events
// would name the wrong element.
long childIdOf(HWND window, int item)
{
    return standardChildCount(window) + 1 + item;
}

bool annotate(HWND control, const std::wstring& name, const std::wstring& description)
{
    IAccPropServices* services = propServices();
    if (services == nullptr)
        return false;
    bool done = SUCCEEDED(services->SetHwndPropStr(
        control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name.c_str()));
    // The call stands to the left of && so that the description is set even when the name failed;
    // the result is true only if both succeeded.
    if (!description.empty())
        done = SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT),
                   CHILDID_SELF, PROPID_ACC_DESCRIPTION, description.c_str()))
            && done;
    services->Release();
    return done;
}

bool markLiveRegion(HWND window, int item)
{
    IAccPropServices* services = propServices();
    if (services == nullptr)
        return false;
    VARIANT polite{};
    polite.vt = VT_I4;
    polite.lVal = politeLiveSetting;
    // The id is worked out from the child windows that exist now, so the mark must be set after
    // all of them have been created.
    const bool done = SUCCEEDED(services->SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT),
        static_cast<DWORD>(childIdOf(window, item)), liveSettingProperty, polite));
    services->Release();
    return done;
}

} // namespace kuzmerka::win32
