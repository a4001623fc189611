// Window and menu handles over wx: a handle is a number of the message-target registry's counter
// (RegisterMessageTarget), never an address, and crosses text as its decimal value.
//
// A wx window gets its handle on first use; SendMessage and PostMessage to it reach the window as
// a COXWindowMessageEvent (WindowMessage.h) on the GUI thread. The handle is forgotten (and the
// window's target unregistered) when the wx window is destroyed; a CWnd uses its own target
// (Wnd.h). Menus get handles the same way and are forgotten with ForgetMenuHandle.
//
// Thread safety: the lookups may be called from any thread; a wxWindow pointer answered is used on
// the GUI thread only.
#pragma once

#include <functional>

#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class wxWindow;
class wxMenu;
class wxImage;
class wxIcon;
class wxBitmap;

// The window's handle, made on first use; null for a null window.
HWND GetWindowHandle(wxWindow* window);
// The window of the handle; null for null, unknown or destroyed windows.
wxWindow* GetHandleWindow(HWND handle);
// Links the window to a handle registered elsewhere (a CWnd's own target). When the wx window is
// destroyed the handle is unregistered and onDestroyed (may be empty) runs on the GUI thread.
void AttachWindowHandle(wxWindow* window, HWND handle, std::function<void()> onDestroyed);
// Unregisters the handle and forgets its window; false (nothing changed) for unknown handles.
bool ForgetWindowHandle(HWND handle);

// Decimal text of a handle ("0" for null) and back: "", "0", text that is no number and numbers of
// no live window give null.
CString HandleToText(HWND handle);
HWND HandleFromText(const wchar_t* text);

// Icons and bitmaps: an image kept under a new handle (images are safe on any thread; the wx icon
// or bitmap is made on the GUI thread when asked for). Null for an invalid image.
HICON MakeIconHandle(const wxImage& image);
HBITMAP MakeBitmapHandle(const wxImage& image);
// The icon or bitmap of the handle (GUI thread); invalid for unknown or released handles.
wxIcon GetHandleIcon(HICON handle);
wxBitmap GetHandleBitmap(HBITMAP handle);
// The image of the handle; invalid for unknown handles.
wxImage GetHandleImage(const void* handle);
// Releases the handle; unknown handles change nothing.
void ReleaseImageHandle(const void* handle);

HMENU GetMenuHandle(wxMenu* menu);
wxMenu* GetHandleMenu(HMENU handle);
void ForgetMenuHandle(wxMenu* menu);
CString HandleToText(HMENU handle);
HMENU MenuHandleFromText(const wchar_t* text);
