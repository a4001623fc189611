// COXGridContainer: the panel that hosts a record list view with the list's page bar above it.
// It checks its context (an act instance and an existing "DBGridID" grid), picks the view by the
// grid's GridStyle (0 and 4 the tree-list view, 5-7 the icon view, others the grid view) and
// passes messages 5120-9215 on to the view. The page bar stands in for the list's mini tool bar:
// it shows the page values the handler publishes and moves pages.
#pragma once

#include <wx/panel.h>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"

class wxButton;
class wxStaticText;
class COXWindowMessageEvent;

namespace BCGPListCtrl {
class COXBCGPListCtrl;
}
namespace IconListCtrl {
class COXIconListCtrl;
}

namespace GridListCtrl {

class COXGridListCtrl;
class COXListHandler;

// The ids of the page bar's buttons.
enum GridPageBarIds { kPageFirstId = 8101, kPagePrevId, kPageNextId, kPageLastId, kPageTextId };

class COXGridContainer : public wxPanel, public IGridContainerHost {
public:
    COXGridContainer() = default;
    // false when the context names no act instance or grid (the window is destroyed then).
    bool Create(wxWindow* parent, const wxRect& rect, const CString& contextXml);

    // The view the grid's style chose; the other two are null.
    COXGridListCtrl* GetGridView() { return m_grid; }
    BCGPListCtrl::COXBCGPListCtrl* GetTreeListView() { return m_tree; }
    IconListCtrl::COXIconListCtrl* GetIconView() { return m_icons; }
    COXListHandler* GetListHandler();
    void ShowDBGridMiniToolBar(int show, int toolBarId) override;
    void SetDBGridListMiniToolCaption(const CString& caption) override;
    void UpdateMiniToolContextData(COXObject* values) override;
    // The values the page bar was given last.
    const COXObject& GetMiniToolValues() const { return m_values; }

private:
    void OnWindowMessage(COXWindowMessageEvent& event);
    void OnPageButton(wxCommandEvent& event);

    wxPanel* m_bar = nullptr;
    wxStaticText* m_text = nullptr;
    bool CreateView(int gridStyle, const CString& contextXml);
    wxWindow* ViewWindow();

    COXGridListCtrl* m_grid = nullptr;
    BCGPListCtrl::COXBCGPListCtrl* m_tree = nullptr;
    IconListCtrl::COXIconListCtrl* m_icons = nullptr;
    COXObject m_values;
    CString m_caption;
};

}  // namespace GridListCtrl
