/*
 * Turns the payload of a gathered-URL message into a timestamped row at the end of a vector held
 * through a shared pointer, so that several models can show the same rows. The cap belongs to the
 * single model, not to the shared rows, and is checked before the add.
 */
#include "OvSpiderMod/ui/panels/model/URLLogModel.h"

#include <memory>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/ui/panels/model/RunsLog.h"

namespace SpiderLogList {

int CURLLogModel::AddRow(const SPIDERURLLOGINFO& info) {
    // The test is for more rows than the cap: with a cap of 100 the list grows to 101 rows, and
    // the next add empties it and answers index 0.
    if (GetRowCount() > m_nMaxRows)
        m_rows->clear();
    Row row;
    row.nImage = info.nSuccess == 0 ? 1 : 0;
    row.cells[0] = COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S");
    row.cells[1] = info.strURL;
    row.cells[2] = info.strTitle;
    row.cells[3] = COXStringHelper::toString(info.nLevel);
    row.cells[4] = info.strText;
    m_rows->push_back(std::move(row));
    return GetRowCount() - 1;
}

int CURLLogModel::HandleMessage(WPARAM, LPARAM lParam) {
    std::unique_ptr<SPIDERURLLOGINFO> info(reinterpret_cast<SPIDERURLLOGINFO*>(lParam));
    if (info)
        AddRow(*info);
    return 0;
}

void CURLLogModel::ClearRunsLog() {
    RunsLog<Row>()->clear();
}

void CURLLogModel::ShareRunsLog() {
    SpiderLogList::ShareRunsLog(m_rows);
}

int CURLLogModel::ClampMaxRows(int rows) {
    return rows >= kMinMaxRows && rows <= kMaxMaxRows ? rows : kDefaultMaxRows;
}

void CURLLogModel::SetMaxRows(int rows) {
    m_nMaxRows = ClampMaxRows(rows);
}

int CURLLogModel::ReadMaxRowsParam() {
    CString text = GetAppUserParam(L"SPIDERURLLOGMAXROWS", L"");
    text.Trim();
    // Seven characters are enough for the largest cap, 1000000, and keep the parsed number at
    // 9999999 or less, well inside an int.
    if (text.IsEmpty() || text.GetLength() > 7)
        return kDefaultMaxRows;
    for (wchar_t c : text.view())
        if (c < L'0' || c > L'9')
            return kDefaultMaxRows;
    return ClampMaxRows(COXStringHelper::ParseINT(text));
}

CString CURLLogModel::GetCell(int row, int col) const {
    if (row < 0 || row >= GetRowCount() || col < 0 || col >= kColumnCount)
        return CString();
    return (*m_rows)[static_cast<size_t>(row)].cells[col];
}

int CURLLogModel::GetImage(int row) const {
    // A row that does not exist gives -1, as 0 and 1 are real images.
    return row >= 0 && row < GetRowCount() ? (*m_rows)[static_cast<size_t>(row)].nImage : -1;
}

}  // namespace SpiderLogList
