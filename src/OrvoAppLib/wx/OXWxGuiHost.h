// COXWxGuiHost: the GUI host that draws: message boxes, file and folder questions, the drag
// image, progress windows and popup menus with wx; the web and spider windows through the
// objects registered for them.
//
// Thread safety: every operation may be called from any thread. A question from a worker runs on
// the GUI thread through RunOnGuiThreadAndWait and answers cancelled (IDCANCEL for a box with
// Cancel, else IDNO or IDOK; empty text; 0) when its wait is cancelled at exit; a box already on
// screen then closes as cancelled.
#pragma once

#include <atomic>
#include <memory>

#include "OrvoAppLib/IGuiHost.h"

class wxGenericDragImage;
class wxWindow;

class COXWxGuiHost : public IGuiHost {
public:
    COXWxGuiHost();
    ~COXWxGuiHost() override;

    // The main window set by the frame that became it; null before.
    HWND GetMainWindow() override;
    void SetMainWindow(HWND window);
    int IsWindow(HWND window) override;
    int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int style) override;
    void BeginObjectDrag(CImageList* images, int x, int y) override;
    void EndObjectDrag(CImageList* images) override;
    CString ChooseFileToOpen(HWND owner, const wchar_t* caption, const wchar_t* filter) override;

    // The wx form of a Windows file filter ("Text|*.txt|All|*.*||"): the empty pieces at its end
    // dropped; an empty filter gives every file.
    static CString ToWxFilter(const wchar_t* filter);
    // The answer of a box of the style when its wait is cancelled.
    static int CancelledAnswer(unsigned int style);

private:
    std::atomic<HWND> m_mainWindow{nullptr};
    wxGenericDragImage* m_drag = nullptr;  // GUI thread only
};
