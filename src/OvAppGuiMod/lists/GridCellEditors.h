// The grid view's cell editors and renderers by the editor a field's InputType chooses: wx's
// check box, choice, number (spin) and date editors; our own password, mask and time editors; the
// font, colour, folder and file cells, which open their dialog when the cell is activated
// (double click, F2, Enter or EnableCellEditControl) and take the chosen value.
// CGridCellEditors keeps one editor and renderer per (column, kind), so a row costs no widget work.
// Thread safety: GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include <wx/grid.h>

#include "OvAppGuiMod/lists/RecordListModel.h"

namespace GridListCtrl {

// Asks the user for a font, colour, folder or file value: true with chosen set, false when
// cancelled. current is the cell's value (a font description, a decimal COLORREF, a path).
using GridCellChooser =
    std::function<bool(CellEditor kind, wxWindow* parent, const CString& current, CString& chosen)>;

// The chooser the picker cells use; null restores the wx dialogs (wxFontDialog, wxColourDialog,
// wxDirDialog, wxFileDialog). Tests put their own.
void SetGridCellChooser(GridCellChooser chooser);
// The wx dialogs' chooser.
bool ChooseWithDialogs(CellEditor kind, wxWindow* parent, const CString& current, CString& chosen);

class CGridCellEditors {
public:
    CGridCellEditors() = default;
    ~CGridCellEditors();
    CGridCellEditors(const CGridCellEditors&) = delete;
    CGridCellEditors& operator=(const CGridCellEditors&) = delete;

    // The editor of a cell (a new reference the caller owns); null for CellEditor::None and Text
    // (the grid's own text editor).
    wxGridCellEditor* EditorFor(CRecordListModel& model, int display, int column, CellEditor kind);
    // The renderer of a kind (a new reference); null where the text renderer serves.
    wxGridCellRenderer* RendererFor(CellEditor kind);
    // Drops every editor; the columns were rebuilt.
    void Clear();

private:
    std::map<std::pair<int, int>, wxGridCellEditor*> m_editors;
    std::map<int, wxGridCellRenderer*> m_renderers;
};

}  // namespace GridListCtrl
