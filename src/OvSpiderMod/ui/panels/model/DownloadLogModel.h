// CDownloadLogModel: the rows of the attachment download log, keyed by attachment id, and the
// tool bar caption. GUI thread only; the downloader reaches it through posted messages.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

namespace SpiderLogList {

class CDownloadLogModel {
public:
    enum { kColumnCount = 6 };
    enum Image { kQueued = 0, kDownloading = 1, kFailed = 2 };

    struct Row {
        long long nAttID = 0;
        int nImage = kQueued;
        int nProgress = -1;  // -1: no bar in the result column
        CString cells[kColumnCount];
    };

    // Called with the module parameter's name when the downloader is idle.
    void SetEventSink(std::function<void(const wchar_t* param)> sink) { m_sink = std::move(sink); }

    // One download-log message; takes the payloads of codes 10, 16 and 17 and frees them.
    // Answers 0.
    int HandleDownloadLog(WPARAM wParam, LPARAM lParam);

    void SetHasToolBar(BOOL has) { m_bHasToolBar = has; }
    CString GetCaption() const { return m_strCaption; }
    void RemoveAll() { m_rows->clear(); }
    // From now on the model shows the downloads' log of the process, with the rows it holds.
    void ShareRunsLog();
    // Empties the shared log (its last panel closed).
    static void ClearRunsLog();

    int GetRowCount() const { return static_cast<int>(m_rows->size()); }
    CString GetCell(int row, int col) const;
    int GetImage(int row) const;
    // The bar's percent, -1 when the row shows no bar.
    int GetProgress(int row) const;
    long long GetAttID(int row) const;
    // The row of an attachment id (searched from the bottom), -1 when none.
    int FindRow(long long attId) const;

    // "" below 1, "%.2f M" above 1048575, else "%.2f K".
    static CString FormatSizeText(long long bytes);
    // "完成:%.2f M" above 1048575, else "完成:%.2f K".
    static CString FormatBytesText(long long bytes);

private:
    void OnQueued(LPARAM lParam);

    std::shared_ptr<std::vector<Row>> m_rows = std::make_shared<std::vector<Row>>();
    BOOL m_bHasToolBar = FALSE;
    CString m_strCaption;
    std::function<void(const wchar_t*)> m_sink;
};

}  // namespace SpiderLogList
