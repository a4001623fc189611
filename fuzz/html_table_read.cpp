// The HTML table reader on any page (the bytes as UTF-8): one sheet within Excel's bounds whose
// texts are trimmed, or a failure with a text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "OvAppDBAMod/OXHtmlTableReader.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000)
        return 0;
    const CString page = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<COXSheetData> sheets;
    CString error;
    if (!COXHtmlTableReader::Read(page, L"title", sheets, error)) {
        Check(!error.IsEmpty() && sheets.empty());
        return 0;
    }
    Check(sheets.size() == 1 && !sheets[0].name.IsEmpty());
    const COXSheetCells::Range range = sheets[0].cells.UsedRange();
    Check(COXSheetCells::InBounds(range.firstRow + range.rows - 1, range.firstColumn + range.columns - 1));
    for (const COXCellRow& row : sheets[0].cells.Rows())
        for (const COXCell& cell : row.cells)
            if (cell.kind == COXCell::text) {
                const CString text = sheets[0].cells.Text(cell);
                CString trimmed(text);
                Check(!text.IsEmpty() && trimmed.Trim(L" ").GetLength() == text.GetLength());
            }
    return 0;
}
