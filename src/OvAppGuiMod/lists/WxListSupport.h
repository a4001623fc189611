// The window side of the record lists: an image list of legends and module icons for a view, and
// the hop that takes a reading worker's result to the GUI thread (a wx event that finds its window
// gone does nothing).
#pragma once

#include <functional>
#include <memory>

#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/pages/ImageSink.h"

namespace GridListCtrl {

class CWxImageSink : public IImageSink {
public:
    CWxImageSink(int width, int height) : m_list(width, height, true) {}
    wxImageList& GetWxList() { return m_list; }
    int Add(const COXLegendImage* image) override;
    bool Replace(int index, const COXLegendImage* image) override;
    int AddIcon(HICON icon) override;
    bool ReplaceIcon(int index, HICON icon) override;
    int AddResourceIcon(int resourceId) override;
    void RemoveAll() override { m_list.RemoveAll(); }
    int GetCount() const override { return m_list.GetImageCount(); }

private:
    wxImageList m_list;
};

// Posts each call to the window's event queue; a call whose window is gone is dropped.
class CWxListDispatcher : public IListDispatcher {
public:
    // Made on the GUI thread; Post may be called from any thread.
    explicit CWxListDispatcher(wxWindow* window) : m_window(std::make_shared<wxWeakRef<wxWindow>>(window)) {}
    void Post(std::function<void()> call) override;

private:
    // Read on the GUI thread only.
    std::shared_ptr<wxWeakRef<wxWindow>> m_window;
};

// The handler convention of a list window: 5132 and 5142 to the handler, 5145 the list value bag as
// XML into the CString the message points to, 5146 values from the text it points to. false for
// other messages.
bool HandleListWindowMessage(COXListHandler* handler, UINT message, LPARAM lParam, HWND window);

// Tells the grid the rows and columns its table gained or lost since the shown counts, which it
// then updates; inside one batch.
void SyncGridShape(wxGrid& grid, wxGridTableBase* table, int& shownRows, int& shownCols);

// A wheel turn over a paged list scrolls its rows while they can still scroll that way; only at
// the top or the end does it turn the page (else a page's rows below the window were skipped).
// true when the grid scrolls this turn itself.
bool WheelScrollsRows(wxGrid& grid, int rotation);

// A right click on the grid's empty space (below the rows, or a grid without rows) asks the
// handler for the grid's menu, as one on a row does.
void BindMenuBelowRows(wxGrid& grid, std::function<COXListHandler*()> handler);

}  // namespace GridListCtrl
