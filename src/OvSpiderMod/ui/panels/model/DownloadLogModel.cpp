/*
 * Turns the downloader's posted messages into the rows of the download log. A message carries a
 * code and an attachment id; the id finds the row, and the code moves it from queued through
 * downloading to failed, or removes it when the download succeeded. The rows sit behind a shared
 * pointer, so a model can give up its private list for the one of the process, and then a change
 * made through one model is seen by each model sharing it. Payloads are freed as the handler
 * leaves, so whatever a row keeps has to be copied before that.
 */
#include "OvSpiderMod/ui/panels/model/DownloadLogModel.h"

#include <memory>

#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/ui/panels/model/RunsLog.h"

namespace SpiderLogList {
namespace {

// Frees a payload once, also when the handler throws.
struct PayloadGuard {
    WPARAM wParam;
    LPARAM lParam;
    ~PayloadGuard() { ReleaseDownloadLogPayload(WM_SPIDER_DOWNLOADLOG, wParam, lParam); }
};

CString DownloadText(const wchar_t* id, const wchar_t* defaultText) {
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_DOWNLOADLIST");
}

}  // namespace

// Values below 1 give no text, so an unknown size leaves the cell blank. 1536 gives "1.50 K" and
// 1572864 gives "1.50 M"; 1048575 is still shown in K, as "1024.00 K".
CString CDownloadLogModel::FormatSizeText(long long bytes) {
    if (bytes < 1)
        return CString();
    if (bytes > 1048575)
        return CString(FormatText(L"%.2f M", static_cast<double>(bytes) / 1048576.0));
    return CString(FormatText(L"%.2f K", static_cast<double>(bytes) / 1024.0));
}

// Has no blank case: 0 gives a text with "0.00 K". The language text is itself the format, so a
// translation has to keep its one floating-point placeholder. The temporary string lives until the
// full expression ends, which covers the FormatText call.
CString CDownloadLogModel::FormatBytesText(long long bytes) {
    if (bytes > 1048575)
        return CString(FormatText(DownloadText(L"ID_DOWNLOADLIST_DONEMB", L"完成:%.2f M").GetString(),
                                  static_cast<double>(bytes) / 1048576.0));
    return CString(FormatText(DownloadText(L"ID_DOWNLOADLIST_DONEKB", L"完成:%.2f K").GetString(),
                              static_cast<double>(bytes) / 1024.0));
}

int CDownloadLogModel::FindRow(long long attId) const {
    // Searching upwards matters once logs are joined, because ShareRunsLog appends rows without
    // comparing ids; the lowest row with the id is the one updated.
    for (int row = GetRowCount() - 1; row >= 0; --row)
        if ((*m_rows)[static_cast<size_t>(row)].nAttID == attId)
            return row;
    return -1;
}

void CDownloadLogModel::OnQueued(LPARAM lParam) {
    auto* attachment = reinterpret_cast<ISpiderAttachment*>(lParam);
    const long long id = attachment->GetAttID();
    int row = FindRow(id);
    // An attachment queued again reuses its row, so a re-download resets the old line instead of
    // adding a second one.
    if (row < 0) {
        Row added;
        added.nAttID = id;
        added.cells[0] = attachment->GetFileURL();
        m_rows->push_back(std::move(added));
        row = GetRowCount() - 1;
    }
    Row& target = (*m_rows)[static_cast<size_t>(row)];
    target.cells[1] = attachment->GetSavePath();
    target.cells[2] = attachment->GetSheetTitle();
    target.cells[3] = attachment->GetRecordCode();
    // The size and result of an earlier attempt are wiped below, and the progress goes back to 0
    // so that percent messages are accepted again.
    target.cells[4].Empty();
    target.cells[5].Empty();
    target.nProgress = 0;
    target.nImage = kQueued;
}

int CDownloadLogModel::HandleDownloadLog(WPARAM wParam, LPARAM lParam) {
    // Declared first so that each return below, and an exception too, passes through its
    // destructor.
    PayloadGuard guard{wParam, lParam};
    const int code = static_cast<int>(wParam & 0xFFFF);
    // The low 16 bits are the code and the rest is the id: 0x0007000A gives code 10 and id 7.
    const long long id = static_cast<long long>(wParam >> 16);
    switch (code) {
        // These three codes are settled before the row lookup because they need no existing row;
        // the first one may create it.
        case COvWebDownloader::kLogListed:
            if (lParam)
                OnQueued(lParam);
            return 0;
        case COvWebDownloader::kLogSummary:
            if (lParam && m_bHasToolBar)
                m_strCaption = *reinterpret_cast<CString*>(lParam);
            return 0;
        case COvWebDownloader::kLogNothingLeft:
            if (m_sink)
                m_sink(L"PAM_ONSPIDER_DOWNLOADDONE");
            return 0;
        default:
            break;
    }
    const int row = FindRow(id);
    // The row may have gone already, for instance when the log was cleared while a download ran;
    // the message is then dropped.
    if (row < 0)
        return 0;
    Row& target = (*m_rows)[static_cast<size_t>(row)];
    switch (code) {
        case COvWebDownloader::kLogStarting:
            target.nProgress = 0;
            target.nImage = kDownloading;
            break;
        case COvWebDownloader::kLogResponse:
            target.cells[4] = FormatSizeText(static_cast<long long>(lParam));
            break;
        case COvWebDownloader::kLogPercent:
            // A row at -1 shows text in place of the bar, so a late percent must not bring the bar
            // back. Otherwise the value is held within 0 to 100.
            if (target.nProgress >= 0)
                target.nProgress = static_cast<int>(lParam < 0 ? 0 : (lParam > 100 ? 100 : lParam));
            break;
        case COvWebDownloader::kLogBytes:  // no length known: the text in place of the bar
            target.nProgress = -1;
            target.cells[5] = FormatBytesText(static_cast<long long>(lParam));
            break;
        case COvWebDownloader::kLogDone:
            target.nProgress = -1;
            // Here lParam is a number and not a pointer: below 1 means failure, anything else
            // success.
            if (static_cast<long long>(lParam) < 1) {
                target.cells[5] = DownloadText(L"ID_DOWNLOADLIST_FAILED", L"下载失败");
                target.nImage = kFailed;
            } else {
                // Leaves target dangling and moves the later rows up by one, so nothing after this
                // may use target or row.
                m_rows->erase(m_rows->begin() + row);
            }
            break;
        case COvWebDownloader::kLogFailed:
            target.nProgress = -1;
            target.cells[5] = lParam ? *reinterpret_cast<CString*>(lParam) : CString();
            target.nImage = kFailed;
            break;
        default:
            break;
    }
    return 0;
}

void CDownloadLogModel::ClearRunsLog() {
    // Empties the vector in place and keeps the object, so the models that share it show no rows
    // but stay joined.
    RunsLog<Row>()->clear();
}

void CDownloadLogModel::ShareRunsLog() {
    // The qualification is needed: the bare name would find this member, which takes no argument.
    SpiderLogList::ShareRunsLog(m_rows);
}

CString CDownloadLogModel::GetCell(int row, int col) const {
    if (row < 0 || row >= GetRowCount() || col < 0 || col >= kColumnCount)
        return CString();
    return (*m_rows)[static_cast<size_t>(row)].cells[col];
}

int CDownloadLogModel::GetImage(int row) const {
    return row >= 0 && row < GetRowCount() ? (*m_rows)[static_cast<size_t>(row)].nImage : -1;
}

int CDownloadLogModel::GetProgress(int row) const {
    return row >= 0 && row < GetRowCount() ? (*m_rows)[static_cast<size_t>(row)].nProgress : -1;
}

long long CDownloadLogModel::GetAttID(int row) const {
    return row >= 0 && row < GetRowCount() ? (*m_rows)[static_cast<size_t>(row)].nAttID : 0;
}

}  // namespace SpiderLogList
