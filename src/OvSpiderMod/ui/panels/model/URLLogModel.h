// CURLLogModel: the rows of the gathered-URL log. More rows than the cap empty the list before
// the next add. A model may show the runs' log of the process (ShareRunsLog): every such model
// shows the same rows, so a log opened after a run shows what the run reported. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

struct SPIDERURLLOGINFO;

namespace SpiderLogList {

class CURLLogModel {
public:
    enum { kColumnCount = 5, kDefaultMaxRows = 2000, kMinMaxRows = 100, kMaxMaxRows = 1000000 };

    struct Row {
        int nImage = 0;
        CString cells[kColumnCount];
    };

    // Answers the new row's index.
    int AddRow(const SPIDERURLLOGINFO& info);
    // WM_SPIDER_URLLOG: takes and frees the heap payload (0 ignored). Answers 0.
    int HandleMessage(WPARAM wParam, LPARAM lParam);
    // A cap outside 100..1,000,000 gives the default.
    void SetMaxRows(int rows);
    int GetMaxRows() const { return m_nMaxRows; }
    // The cap of the user parameter "SPIDERURLLOGMAXROWS".
    static int ReadMaxRowsParam();
    static int ClampMaxRows(int rows);
    void RemoveAll() { m_rows->clear(); }
    // From now on the model shows the runs' log of the process, with the rows it holds already.
    void ShareRunsLog();
    // Empties the shared log (its last panel closed).
    static void ClearRunsLog();

    int GetRowCount() const { return static_cast<int>(m_rows->size()); }
    CString GetCell(int row, int col) const;
    int GetImage(int row) const;

private:
    std::shared_ptr<std::vector<Row>> m_rows = std::make_shared<std::vector<Row>>();
    int m_nMaxRows = kDefaultMaxRows;
};

}  // namespace SpiderLogList
