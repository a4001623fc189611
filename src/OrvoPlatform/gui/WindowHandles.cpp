/*
 * Hands out numeric handles for wx windows, menus and images and maps them back, all through one
 * Handles object guarded by one mutex. Windows and menus are indexed in both directions, so the
 * two maps of a pair must change together under the lock. A window's handle comes from
 * GetWindowHandle, which makes a target here, or from AttachWindowHandle, whose target belongs to
 * the caller; both end in ForgetWindowHandle, normally from the destroy event. Handles are
 * unregistered only after the lock is released.
 */
#include "OrvoPlatform/gui/WindowHandles.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "OrvoPlatform/gui/WindowMessage.h"

namespace {

// A plain wx window's target: a message becomes an event processed by the window's handler.
class WindowEventTarget : public IMessageTarget {
public:
    explicit WindowEventTarget(wxWindow* window) : m_window(window) {}
    // The event lives on the stack and carries no release function, so the payload stays with the
    // sender. ProcessEvent runs the handlers before it returns; if none calls SetResult, the
    // answer is 0.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        COXWindowMessageEvent event(msg, wParam, lParam);
        event.SetEventObject(m_window);
        m_window->GetEventHandler()->ProcessEvent(event);
        return event.GetResult();
    }

private:
    wxWindow* m_window;
};

// Menus answer no messages; their handles only name them.
class MenuTarget : public IMessageTarget {
public:
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
};

struct Handles {
    std::mutex lock;
    std::unordered_map<uintptr_t, wxWindow*> windows;
    std::unordered_map<wxWindow*, uintptr_t> windowHandles;
    // Only targets made by GetWindowHandle are kept here; a handle from AttachWindowHandle has no
    // entry, because its target is owned elsewhere.
    std::unordered_map<uintptr_t, std::unique_ptr<IMessageTarget>> ownTargets;
    std::unordered_map<uintptr_t, wxMenu*> menus;
    std::unordered_map<wxMenu*, uintptr_t> menuHandles;
    // Deep copies: wxImage shares pixels through a reference count that is not atomic, so no image
    // here may share data with a caller's.
    std::unordered_map<uintptr_t, wxImage> images;
};

Handles& TheHandles() {
    // Never deleted, so a destroy event that arrives during static destruction still finds a live
    // mutex and maps.
    static Handles* handles = new Handles;  // lives to the end of the process
    return *handles;
}

uintptr_t Key(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

// 0 stands for "no handle". "1234" gives 1234, while "12x" gives 0 because parsing stops before
// the end of the text. A number too large becomes the largest value, so callers must still look
// the result up in a map.
uintptr_t ParseHandle(const wchar_t* text) {
    if (!text || !*text)
        return 0;
    wchar_t* end = nullptr;
    unsigned long long value = std::wcstoull(text, &end, 10);
    // wcstoull accepts a minus sign and wraps the value, so "-1" would otherwise become the
    // largest number.
    if (!end || *end != L'\0' || text[0] == L'-')
        return 0;
    return static_cast<uintptr_t>(value);
}

void BindDestroy(wxWindow* window, HWND handle, std::function<void()> onDestroyed) {
    window->Bind(wxEVT_DESTROY, [window, handle, onDestroyed](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events travel up to parent windows, so the death of a child arrives here too and
        // must not end the parent's handle.
        if (event.GetEventObject() != window)
            return;
        // ForgetWindowHandle answers true only once per link. If the CWnd has gone first and
        // forgotten the handle, onDestroyed is not run, which matters because it captures that
        // CWnd.
        if (ForgetWindowHandle(handle) && onDestroyed)
            onDestroyed();
    });
}

}  // namespace

HWND GetWindowHandle(wxWindow* window) {
    if (!window)
        return nullptr;
    Handles& handles = TheHandles();
    {
        std::lock_guard<std::mutex> hold(handles.lock);
        auto it = handles.windowHandles.find(window);
        // This also finds a handle linked by AttachWindowHandle, so a window with a CWnd handle
        // does not get a second one here.
        if (it != handles.windowHandles.end())
            return reinterpret_cast<HWND>(it->second);
    }
    auto target = std::make_unique<WindowEventTarget>(window);
    HWND handle = RegisterMessageTarget(target.get(), true);
    {
        std::lock_guard<std::mutex> hold(handles.lock);
        handles.windows[Key(handle)] = window;
        handles.windowHandles[window] = Key(handle);
        // Moving the unique_ptr leaves the target at the same address, so the pointer given to the
        // registry stays valid.
        handles.ownTargets[Key(handle)] = std::move(target);
    }
    BindDestroy(window, handle, nullptr);
    return handle;
}

wxWindow* GetHandleWindow(HWND handle) {
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> hold(handles.lock);
    auto it = handles.windows.find(Key(handle));
    return it == handles.windows.end() ? nullptr : it->second;
}

void AttachWindowHandle(wxWindow* window, HWND handle, std::function<void()> onDestroyed) {
    if (!window || !handle)
        return;
    Handles& handles = TheHandles();
    {
        std::lock_guard<std::mutex> hold(handles.lock);
        handles.windows[Key(handle)] = window;
        // Replaces an earlier handle of the window as its current one; the earlier number still
        // leads to the window until it is forgotten.
        handles.windowHandles[window] = Key(handle);
    }
    BindDestroy(window, handle, std::move(onDestroyed));
}

bool ForgetWindowHandle(HWND handle) {
    if (!handle)
        return false;
    Handles& handles = TheHandles();
    // Declared outside the locked block so that the target is deleted on return, after
    // UnregisterMessageTarget; the registry must not hold a pointer to a deleted target.
    std::unique_ptr<IMessageTarget> target;
    bool known = false;
    {
        std::lock_guard<std::mutex> hold(handles.lock);
        auto it = handles.windows.find(Key(handle));
        if (it != handles.windows.end()) {
            known = true;
            auto back = handles.windowHandles.find(it->second);
            // The window may have a newer handle. If it had 5 and was then attached to 9,
            // forgetting 5 must leave the link from the window to 9.
            if (back != handles.windowHandles.end() && back->second == Key(handle))
                handles.windowHandles.erase(back);
            handles.windows.erase(it);
        }
        auto own = handles.ownTargets.find(Key(handle));
        if (own != handles.ownTargets.end()) {
            target = std::move(own->second);
            handles.ownTargets.erase(own);
        }
    }
    if (known)
        UnregisterMessageTarget(handle);
    return known;
}

CString HandleToText(HWND handle) {
    return CString(std::to_wstring(Key(handle)));
}

HWND HandleFromText(const wchar_t* text) {
    uintptr_t key = ParseHandle(text);
    if (!key)
        return nullptr;
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> hold(handles.lock);
    // Only the window map is searched, so the number of a menu or an image gives null.
    return handles.windows.count(key) ? reinterpret_cast<HWND>(key) : nullptr;
}

HMENU GetMenuHandle(wxMenu* menu) {
    if (!menu)
        return nullptr;
    // One target serves every menu, since it keeps no state; the registry still gives each menu
    // its own number.
    static MenuTarget menuTarget;
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> hold(handles.lock);
    auto it = handles.menuHandles.find(menu);
    if (it != handles.menuHandles.end())
        return reinterpret_cast<HMENU>(it->second);
    uintptr_t key = Key(RegisterMessageTarget(&menuTarget));
    handles.menus[key] = menu;
    handles.menuHandles[menu] = key;
    return reinterpret_cast<HMENU>(key);
}

wxMenu* GetHandleMenu(HMENU handle) {
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> hold(handles.lock);
    auto it = handles.menus.find(Key(handle));
    return it == handles.menus.end() ? nullptr : it->second;
}

void ForgetMenuHandle(wxMenu* menu) {
    Handles& handles = TheHandles();
    uintptr_t key = 0;
    {
        std::lock_guard<std::mutex> hold(handles.lock);
        auto it = handles.menuHandles.find(menu);
        // A second call for the same menu stops here, so its handle is unregistered once.
        if (it == handles.menuHandles.end())
            return;
        key = it->second;
        handles.menus.erase(key);
        handles.menuHandles.erase(it);
    }
    UnregisterMessageTarget(reinterpret_cast<HWND>(key));
}

CString HandleToText(HMENU handle) {
    return CString(std::to_wstring(Key(handle)));
}

HMENU MenuHandleFromText(const wchar_t* text) {
    uintptr_t key = ParseHandle(text);
    if (!key)
        return nullptr;
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> hold(handles.lock);
    return handles.menus.count(key) ? reinterpret_cast<HMENU>(key) : nullptr;
}

namespace {

uintptr_t MakeImageHandle(const wxImage& image) {
    if (!image.IsOk())
        return 0;
    static MenuTarget imageTarget;
    uintptr_t key = Key(RegisterMessageTarget(&imageTarget));
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> hold(handles.lock);
    // Copy duplicates the pixels, so the caller may go on changing its image without touching the
    // stored one.
    handles.images[key] = image.Copy();
    return key;
}

}  // namespace

HICON MakeIconHandle(const wxImage& image) {
    return reinterpret_cast<HICON>(MakeImageHandle(image));
}

HBITMAP MakeBitmapHandle(const wxImage& image) {
    return reinterpret_cast<HBITMAP>(MakeImageHandle(image));
}

wxImage GetHandleImage(const void* handle) {
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> hold(handles.lock);
    auto it = handles.images.find(Key(handle));
    // Copied while the lock is held, so the caller's image stays valid after the handle is
    // released.
    return it == handles.images.end() ? wxImage() : it->second.Copy();
}

wxIcon GetHandleIcon(HICON handle) {
    wxImage image = GetHandleImage(handle);
    wxIcon icon;
    if (image.IsOk())
        icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

wxBitmap GetHandleBitmap(HBITMAP handle) {
    wxImage image = GetHandleImage(handle);
    return image.IsOk() ? wxBitmap(image) : wxNullBitmap;
}

void ReleaseImageHandle(const void* handle) {
    Handles& handles = TheHandles();
    {
        std::lock_guard<std::mutex> hold(handles.lock);
        // Icons and bitmaps share this map, so either kind is released here. erase answers 0 for
        // an unknown handle, and nothing is unregistered.
        if (!handles.images.erase(Key(handle)))
            return;
    }
    UnregisterMessageTarget(reinterpret_cast<HWND>(Key(handle)));
}
