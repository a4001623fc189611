#include "OvAppGuiMod/lists/GridListTable.h"

#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/ISysDBGridField.h"

namespace GridListCtrl {

wxColour ColourOf(COLORREF colour) {
    if (colour == kThemeDefault)
        return wxNullColour;
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

wxString CGridListTable::GetValue(int row, int col) {
    return ToWx(m_model.GetCellText(row, col));
}

void CGridListTable::SetValue(int, int, const wxString&) {}

wxString CGridListTable::GetColLabelValue(int col) {
    const auto& columns = m_model.GetColumns();
    return col >= 0 && col < static_cast<int>(columns.size()) ? ToWx(columns[col].title) : wxString();
}

bool CGridListTable::IsEmptyCell(int row, int col) {
    return m_model.GetCellText(row, col).IsEmpty();
}

wxGridCellAttr* CGridListAttrProvider::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) const {
    wxGridCellAttr* base = wxGridCellAttrProvider::GetAttr(row, col, kind);
    wxGridCellAttr* attr = base ? base->Clone() : new wxGridCellAttr;
    if (base)
        base->DecRef();
    CString group;
    int index = m_model.DisplayToRow(row, &group);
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
        if (!m_model.IsCellEditable(row, col))
            attr->SetReadOnly(true);
    }
    return attr;
}

}  // namespace GridListCtrl
