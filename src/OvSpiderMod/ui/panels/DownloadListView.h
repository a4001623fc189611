// CDownloadListView: the download log's list, a wxDataViewCtrl over a virtual list model whose
// result column draws a progress bar with "完成:%.2f%%" or shows a text. GUI thread only.
#pragma once

#include <vector>

#include <wx/dataview.h>

#include "OvSpiderMod/ui/panels/OvLogListCtrl.h"

namespace SpiderLogList {

class CDownloadListView : public wxDataViewCtrl {
public:
    // progress(row): the bar's percent, -1 without a bar; the bar is drawn in barColumn.
    CDownloadListView(wxWindow* parent, IListRows& rows, std::function<int(int)> progress,
                      const std::vector<wxBitmap>& images);

    // Adds a column (the first shows the row image); the bar column draws the bar.
    void AddColumn(const wxString& title, int width, bool barColumn);
    // Shows the model's row count and redraws the rows shown.
    void UpdateRows(int count);
    std::vector<int> GetSelectedRows() const;
    void SelectRows(const std::vector<int>& rows);

private:
    class Model;
    wxObjectDataPtr<Model> m_model;
};

}  // namespace SpiderLogList
