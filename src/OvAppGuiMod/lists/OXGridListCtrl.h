// COXGridListCtrl: the grid view of a record list: a wxGrid in virtual mode over the record list
// model, which is the view the handler drives. The window only shows and forwards: cell texts and
// looks come from the model, the act messages (5132, 5142) and values (5145, 5146) go to the
// handler, a page move or a sort to the handler. Sub-rows of a nested grid show in a popup below
// their row.
// Thread safety: GUI thread only; the handler's worker reaches it through its hop.
#pragma once

#include <memory>
#include <vector>

#include <wx/grid.h>

#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/RecordListModel.h"

class COXWindowMessageEvent;

namespace GridListCtrl {

class CGridListTable;
class CGridListAttrProvider;
class CGridCellEditors;
class COXGridSubRowPopup;
class CWxImageSink;

class COXGridListCtrl : public wxGrid, public IRecordListSink {
public:
    COXGridListCtrl();
    ~COXGridListCtrl() override;

    // Keeps the context, makes the grid window and its handler (which may read rows at once);
    // false when the window cannot be made.
    bool Create(wxWindow* parent, wxWindowID id, const CString& contextXml, IGridContainerHost* container);

    CRecordListModel& GetModel() { return m_model; }
    COXListHandler* GetHandler() { return m_model.GetHandler(); }
    HWND GetListHandle();

    // Shows the sub-rows of the display row in the popup below it; false when it has none.
    bool ShowSubRows(int display);
    // The sub-row popup, null until one was shown.
    COXGridSubRowPopup* GetSubRowPopup() const { return m_popup; }

    void OnRowsAdded() override;
    void OnRowsCleared() override;
    void OnRowChanged(int row) override;
    void OnSelectionSetByHandler() override;
    bool IsEditingCell() const override { return IsCellEditControlEnabled(); }
    // The virtual key code a list handler knows ("VK_RETURN" ...); 0 for other keys.
    static UINT VirtualKeyOf(int wxKey);

private:
    void SyncShape();
    void ApplyColumns();
    void OnWindowMessage(::COXWindowMessageEvent& event);
    void OnSelect(wxGridEvent& event);
    void OnRangeSelected(wxGridRangeSelectEvent& event);
    // The grid's chosen rows handed to the model; the selection acts run when they changed.
    void TakeGridSelection();
    // The columns' places after the user dragged one, handed to the model.
    void TakeColumnOrder();
    void OnLabelClick(wxGridEvent& event);
    void OnDoubleClick(wxGridEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnCellClick(wxGridEvent& event);
    // A right click on a row that is not chosen chooses it, as a click does, before the menu: the
    // menu's items act on the row the user pointed at.
    void OnCellRightClick(wxGridEvent& event);
    // Shows the model's selection (set by the handler) in the grid.
    void ShowModelSelection();
    void ApplyModelSelection(bool scrollToCurrent);

    std::unique_ptr<CWxImageSink> m_items;
    std::unique_ptr<CWxImageSink> m_headers;
    CGridListTable* m_table = nullptr;
    CGridListAttrProvider* m_attrs = nullptr;
    std::unique_ptr<CGridCellEditors> m_editors;
    COXGridSubRowPopup* m_popup = nullptr;
    int m_shownRows = 0;
    int m_shownCols = 0;
    bool m_applyingSelection = false;
    // The rows a range event has just chosen and reported; the cell event of the same click then
    // reports nothing again.
    std::vector<int> m_rangeTaken;
    wxPoint m_clearedView{-1, -1};  // the scroll position when the rows were last cleared
    CRecordListModel m_model;
    // Destroyed before the model: it waits for its worker and frees the rows.
    std::unique_ptr<COXListHandler> m_handler;
};

}  // namespace GridListCtrl
