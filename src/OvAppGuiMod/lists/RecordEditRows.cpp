// CRecordEditRows: rows, closed fields, commits, widths, defaults and row moves.
#include "OvAppGuiMod/lists/RecordEditRows.h"

#include <cwchar>
#include <cwctype>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/lists/CellEditRules.h"

namespace RecordEditList {

// The length test comes before parsing, so the number cannot overflow. " 80 " gives 80 and "499"
// gives 499, while "0", "500", "-50" and "12px" return given.
int CRecordEditRows::ColumnWidth(const CString& stored, int given) {
    CString text = stored;
    text.Trim();
    if (text.IsEmpty() || text.GetLength() > 3)
        return given;
    for (int i = 0; i < text.GetLength(); ++i)
        if (!std::iswdigit(text[i]))
            return given;
    int width = std::wcstol(text.GetString(), nullptr, 10);
    return width >= 1 && width <= 499 ? width : given;
}

bool CRecordEditRows::CommitValue(int inputType, const CString& text, const CString& appFolder,
                                  CString& value, CString& shown) {
    // The check box does not go through the shared commit rules; its stored value and shown text
    // are the same.
    if (inputType == BCGPListCtrl::INPUT_CHECKBOX) {
        value = shown = COXStringHelper::ParseBOOL(text) ? L"1" : L"0";
        return true;
    }
    BCGPListCtrl::CellCommit commit;
    // When the rules refuse the text, value and shown stay untouched, so callers must test the
    // result before using them.
    if (!BCGPListCtrl::CCellEditRules::CommitValue(inputType, text, appFolder, false, commit))
        return false;
    value = commit.value;
    shown = commit.cellText;
    return true;
}

bool CRecordEditRows::TakesDefault(const COXObject& record, const CString& fieldName) {
    CString value;
    if (!record.Lookup(fieldName, value))
        return true;
    // An empty or non-numeric instance id parses as 0 and so counts as a new record.
    return std::wcstol(record.GetValue(L"PAM_RESINSTID").GetString(), nullptr, 10) < 1;
}

bool CRecordEditRows::MoveRow(int code, int row, int rowCount, int& toRow) {
    switch (code) {
        case BCGPListCtrl::MOVE_NEXT:
        case BCGPListCtrl::MOVE_RIGHT:
        case BCGPListCtrl::MOVE_DOWN:
            toRow = row + 1;
            break;
        case BCGPListCtrl::MOVE_PREVIOUS:
        case BCGPListCtrl::MOVE_LEFT:
        case BCGPListCtrl::MOVE_UP:
            toRow = row - 1;
            break;
        default:
            // An unknown code leaves toRow on the current row. For the known codes toRow may fall
            // outside the list, such as -1 from row 0, so it is a usable row only when the result
            // is true.
            toRow = row;
            return false;
    }
    return toRow >= 0 && toRow < rowCount;
}

void CRecordEditRows::SetFieldEditClosed(const CString& name, bool closed) {
    if (name.IsEmpty())
        return;
    // Opening removes the key instead of storing "0", so the map holds closed names only and
    // repeated calls change nothing.
    if (closed)
        m_closed.SetAt(name, L"1");
    else
        m_closed.RemoveKey(name);
}

bool CRecordEditRows::IsFieldEditClosed(const CString& name) const {
    CString value;
    return m_closed.Lookup(name, value) && std::wcstol(value.GetString(), nullptr, 10) != 0;
}

}  // namespace RecordEditList
