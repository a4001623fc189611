/*
 * Shows the rows of an IListRows in a data view through a virtual model, which fetches a cell's
 * text by row number when the view asks for it. The owner changes its rows first and then calls
 * UpdateRows with the new count. Progress and text of the bar column travel as one string from
 * Model to ProgressRenderer, so both must keep to the same format.
 */
#include "OvSpiderMod/ui/panels/DownloadListView.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/renderer.h>

#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/gui/WxText.h"

namespace SpiderLogList {

namespace {

// A bar cell: the value is "<percent>\t<text>", percent -1 for text alone.
class ProgressRenderer : public wxDataViewCustomRenderer {
public:
    ProgressRenderer() : wxDataViewCustomRenderer("string", wxDATAVIEW_CELL_INERT, wxALIGN_LEFT) {}
    bool SetValue(const wxVariant& value) override {
        m_value = value.GetString();
        return true;
    }
    bool GetValue(wxVariant& value) const override {
        value = m_value;
        return true;
    }
    wxSize GetSize() const override { return wxSize(100, 18); }
    bool Render(wxRect cell, wxDC* dc, int state) override {
        long percent = -1;
        // "45\tabc" draws a gauge at 45 with "abc" over it, "-1\tabc" draws the text alone, and a
        // percent above 100 is drawn as 100.
        m_value.BeforeFirst('\t').ToLong(&percent);
        const wxString text = m_value.AfterFirst('\t');
        if (percent >= 0) {
            wxRendererNative::Get().DrawGauge(GetOwner()->GetOwner(), *dc, cell.Deflate(1),
                                              static_cast<int>(std::min(percent, 100L)), 100);
        }
        RenderText(text, 0, cell, dc, state);
        return true;
    }

private:
    wxString m_value;
};

}  // namespace

// Keeps a reference to the rows, not a copy, so they must outlive the model.
class CDownloadListView::Model : public wxDataViewVirtualListModel {
public:
    Model(IListRows& rows, std::function<int(int)> progress, const std::vector<wxBitmap>& images)
        : wxDataViewVirtualListModel(0), m_rows(rows), m_progress(std::move(progress)) {
        for (const wxBitmap& image : images) {
            wxIcon icon;
            icon.CopyFromBitmap(image);
            m_icons.push_back(icon);
        }
    }
    unsigned int GetColumnCount() const override { return 6; }
    wxString GetColumnType(unsigned int col) const override {
        return col == 0 ? "wxDataViewIconText" : "string";
    }
    void GetValueByRow(wxVariant& variant, unsigned int row, unsigned int col) const override {
        const int index = static_cast<int>(row);
        // The source may have shrunk since the last UpdateRows, so the view can still ask for a
        // row past its end; this keeps such an index from GetCell.
        if (index >= m_rows.GetRowCount()) {
            variant = wxString();
            return;
        }
        const wxString text = ToWx(m_rows.GetCell(index, static_cast<int>(col)));
        if (col == 0) {
            // An image number outside the list, such as -1, gives an empty icon.
            const int image = m_rows.GetImage(index);
            wxIcon icon = image >= 0 && image < static_cast<int>(m_icons.size())
                              ? m_icons[static_cast<size_t>(image)]
                              : wxIcon();
            variant << wxDataViewIconText(text, icon);
        } else if (col == m_barColumn) {
            // The callback's percent goes in front of the tab; -1 from it means no bar in this
            // row.
            variant = wxString::Format("%d\t", m_progress(index)) + text;
        } else {
            variant = text;
        }
    }
    bool SetValueByRow(const wxVariant&, unsigned int, unsigned int) override { return false; }
    unsigned int m_barColumn = 5;

private:
    IListRows& m_rows;
    std::function<int(int)> m_progress;
    std::vector<wxIcon> m_icons;
};

CDownloadListView::CDownloadListView(wxWindow* parent, IListRows& rows, std::function<int(int)> progress,
                                     const std::vector<wxBitmap>& images)
    : wxDataViewCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxDV_MULTIPLE | wxDV_HORIZ_RULES | wxDV_VERT_RULES),
      m_model(new Model(rows, std::move(progress), images)) {
    AssociateModel(m_model.get());
}

void CDownloadListView::AddColumn(const wxString& title, int width, bool barColumn) {
    // The view's column count becomes the model column, so columns must be added in the order of
    // the GetCell columns. The first one is always the icon column, whatever barColumn says.
    const unsigned int col = GetColumnCount();
    if (col == 0) {
        AppendIconTextColumn(title, col, wxDATAVIEW_CELL_INERT, width);
    } else if (barColumn) {
        m_model->m_barColumn = col;
        AppendColumn(new wxDataViewColumn(title, new ProgressRenderer, col, width, wxALIGN_LEFT));
    } else {
        AppendTextColumn(title, col, wxDATAVIEW_CELL_INERT, width);
    }
}

void CDownloadListView::UpdateRows(int count) {
    // Rows appended keep the selection; fewer rows start the view afresh.
    const int shown = static_cast<int>(m_model->GetCount());
    // From 10 rows to 4, Reset sets the count to 4 and the loop below does not run; from 4 to 6,
    // rows 4 and 5 are appended.
    if (count < shown)
        m_model->Reset(static_cast<unsigned int>(count));
    for (int row = shown; row < count; ++row)
        m_model->RowAppended();
    // Rows that were already shown may have new contents without any notice to the model, so the
    // whole view is redrawn.
    Refresh();
}

std::vector<int> CDownloadListView::GetSelectedRows() const {
    wxDataViewItemArray items;
    GetSelections(items);
    std::vector<int> rows;
    for (const wxDataViewItem& item : items)
        rows.push_back(static_cast<int>(m_model->GetRow(item)));
    // The selection need not come in row order; callers get ascending row numbers.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the selection; row numbers outside the current count are skipped, so a list remembered
// from before the rows shrank does no harm.
void CDownloadListView::SelectRows(const std::vector<int>& rows) {
    UnselectAll();
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_model->GetCount()))
            Select(m_model->GetItem(static_cast<unsigned int>(row)));
}

}  // namespace SpiderLogList
