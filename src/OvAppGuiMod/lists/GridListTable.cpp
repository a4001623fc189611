/*
 * Connects the wx grid to the record list model. The table turns the grid's reads and writes into
 * model calls, and the attribute provider works out the look, editor and renderer of a cell each
 * time it is asked. Rows here are display rows, which include group rows, so GetAttr maps them
 * with DisplayToRow before it looks at a record. Colours are laid on in order, theme first and the
 * record's own after, so the later one wins.
 */
#include "OvAppGuiMod/lists/GridListTable.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/lists/GridCellEditors.h"
#include "OvAppGuiMod/lists/OXGridSubRowPopup.h"
#include "OvComClient/metadata/ISysDBGridField.h"

namespace GridListCtrl {

wxColour ColourOf(COLORREF colour) {
    // The whole value is compared, so white (0x00FFFFFF) is not taken for the default. Callers
    // test IsOk and skip a colour that is not set.
    if (colour == kThemeDefault)
        return wxNullColour;
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

wxString CGridListTable::GetValue(int row, int col) {
    return ToWx(m_model.GetCellText(row, col));
}

// The time and picker editors end up here too, through their table SetValue calls.
void CGridListTable::SetValue(int row, int col, const wxString& value) {
    m_model.CommitCellText(row, col, FromWx(value));
}

bool CGridListTable::CanGetValueAs(int row, int col, const wxString& typeName) {
    // wx's check box widgets ask for the boolean type first and then use the AsBool methods. A
    // string is offered for every cell, check boxes included.
    if (typeName == wxGRID_VALUE_BOOL)
        return m_model.GetCellEditor(row, col) == CellEditor::Bool;
    return typeName == wxGRID_VALUE_STRING;
}

bool CGridListTable::CanSetValueAs(int row, int col, const wxString& typeName) {
    return CanGetValueAs(row, col, typeName);
}

bool CGridListTable::GetValueAsBool(int row, int col) {
    // Reads the cell value, not its display text; any non-zero integer such as "2" counts as
    // checked.
    return COXStringHelper::ParseINT(m_model.GetCellValue(row, col)) != 0;
}

void CGridListTable::SetValueAsBool(int row, int col, bool value) {
    m_model.CommitCellText(row, col, value ? L"1" : L"0");
}

wxString CGridListTable::GetColLabelValue(int col) {
    return ToWx(m_model.GetHeaderText(col));
}

bool CGridListTable::IsEmptyCell(int row, int col) {
    return m_model.GetCellText(row, col).IsEmpty();
}

// The mark starts with one reference, which belongs to the provider until its destructor drops it.
CGridListAttrProvider::CGridListAttrProvider(CRecordListModel& model, CGridCellEditors* editors)
    : m_model(model), m_editors(editors), m_subRowMark(new CSubRowMarkRenderer) {}

CGridListAttrProvider::~CGridListAttrProvider() {
    m_subRowMark->DecRef();
}

// Returns an attribute of its own for each call, and the caller owns the reference. The base
// attribute may be shared, so it is cloned before any change and its reference is released.
wxGridCellAttr* CGridListAttrProvider::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) const {
    wxGridCellAttr* base = wxGridCellAttrProvider::GetAttr(row, col, kind);
    wxGridCellAttr* attr = base ? base->Clone() : new wxGridCellAttr;
    if (base)
        base->DecRef();
    CString group;
    int index = m_model.DisplayToRow(row, &group);
    // A negative index means no record stands behind the row, so it gets only group colours and no
    // editing.
    if (index < 0) {
        // A group row of a grouped grid.
        if (m_theme) {
            wxColour back = ColourOf(m_theme->groupRows.background), text = ColourOf(m_theme->groupRows.text);
            if (back.IsOk())
                attr->SetBackgroundColour(back);
            if (text.IsOk())
                attr->SetTextColour(text);
        }
        attr->SetReadOnly(true);
        return attr;
    }
    const CRecordListModel::Row* item = m_model.GetRow(index);
    if (m_theme) {
        // Parity comes from the display row, so group rows count in the banding. A colour the band
        // leaves unset falls back to the grid's colour, and if that is unset too the attribute is
        // left alone.
        const GridColorGroup& rows = row % 2 == 0 ? m_theme->evenRows : m_theme->oddRows;
        wxColour back = ColourOf(rows.background), text = ColourOf(rows.text);
        if (!back.IsOk())
            back = ColourOf(m_theme->gridBackground);
        if (!text.IsOk())
            text = ColourOf(m_theme->gridText);
        if (back.IsOk())
            attr->SetBackgroundColour(back);
        if (text.IsOk())
            attr->SetTextColour(text);
    }
    if (item) {
        // Applied after the theme, so a record's own colours replace the band's; unset ones let
        // the band show.
        wxColour back = ColourOf(item->backColor), text = ColourOf(item->textColor);
        if (back.IsOk())
            attr->SetBackgroundColour(back);
        if (text.IsOk())
            attr->SetTextColour(text);
        if (item->bold) {
            wxFont font = wxNORMAL_FONT->Bold();
            attr->SetFont(font);
        }
    }
    const auto& columns = m_model.GetColumns();
    if (col >= 0 && col < static_cast<int>(columns.size())) {
        int align = columns[col].align == 1   ? wxALIGN_CENTRE
                    : columns[col].align == 2 ? wxALIGN_RIGHT
                                              : wxALIGN_LEFT;
        attr->SetAlignment(align, wxALIGN_CENTRE);
        CellEditor editor = m_model.GetCellEditor(row, col);
        if (col == m_model.GetImageColumn() && m_model.HasSubRows(index)) {
            // SetRenderer takes over a reference. Without this extra one, releasing the attribute
            // would use up the provider's and destroy the shared mark.
            m_subRowMark->IncRef();
            attr->SetRenderer(m_subRowMark);
        }
        if (editor == CellEditor::None) {
            attr->SetReadOnly(true);
        } else if (m_editors) {
            // The reference EditorFor returns passes to the attribute, so it is not released here.
            // Null, as for plain text cells, leaves the grid's own editor in place.
            if (wxGridCellEditor* cellEditor = m_editors->EditorFor(m_model, row, col, editor))
                attr->SetEditor(cellEditor);
            if (wxGridCellRenderer* renderer = m_editors->RendererFor(editor)) {
                attr->SetRenderer(renderer);
                // Check boxes are centred whatever alignment the column asked for above.
                if (editor == CellEditor::Bool)
                    attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
            }
        }
    }
    return attr;
}

}  // namespace GridListCtrl
