// COXIconListCtrl: the icon view of a record list over the headless CIconListView. Grid styles 6
// and 7 show a wxListCtrl (small icons / list, single selection); style 5 places 32 x 32 icons
// freely on a canvas of its own (the GTK list control cannot place items), where a drag moves the
// selected icons through the application's drag slot and the places are remembered.
// Thread safety: GUI thread only; the handler's worker reaches it through its hop.
#pragma once

#include <memory>

#include <wx/panel.h>

#include "OvAppGuiMod/lists/IconListView.h"

class wxListCtrl;
class wxListEvent;
class COXWindowMessageEvent;

namespace GridListCtrl {
class CWxImageSink;
}

namespace IconListCtrl {

class CIconCanvas;

class COXIconListCtrl : public wxPanel, public GridListCtrl::IRecordListSink {
public:
    COXIconListCtrl();
    ~COXIconListCtrl() override;

    // gridStyle chooses the control (5 the canvas, else the list control).
    bool Create(wxWindow* parent, wxWindowID id, const CString& contextXml, int gridStyle,
                GridListCtrl::IGridContainerHost* container);

    CIconListView& GetView() { return m_view; }
    GridListCtrl::COXListHandler* GetHandler() { return m_view.GetHandler(); }
    HWND GetListHandle();
    wxListCtrl* GetListControl() { return m_list; }
    wxWindow* GetCanvas();
    // The client rectangle of an item in the shown control; empty when there is none.
    wxRect ItemRect(int index);

    void OnRowsAdded() override;
    void OnRowsCleared() override;
    void OnRowChanged(int row) override;

private:
    void OnWindowMessage(::COXWindowMessageEvent& event);
    void OnListSelect(wxListEvent& event);
    void RebuildList();

    std::unique_ptr<GridListCtrl::CWxImageSink> m_images;
    wxListCtrl* m_list = nullptr;
    CIconCanvas* m_canvas = nullptr;
    bool m_rebuilding = false;
    CIconListView m_view;
    std::unique_ptr<GridListCtrl::COXListHandler> m_handler;
};

}  // namespace IconListCtrl
