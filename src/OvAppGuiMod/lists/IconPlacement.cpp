// CIconPlacement: place keys and values, drop positions, the instance id of an added record.
#include "OvAppGuiMod/lists/IconPlacement.h"

#include <cwchar>
#include <cwctype>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace IconListCtrl {

namespace {

// A whole decimal integer with an optional sign, blanks around it allowed.
bool ParseInteger(CString text, LONG& value) {
    text.Trim();
    int at = 0;
    if (text[0] == L'-' || text[0] == L'+')
        at = 1;
    // At least one digit is needed, so a lone sign fails. Nine digits at most keep the number at
    // 999999999 or below, which fits a 32-bit LONG.
    if (at >= text.GetLength() || text.GetLength() - at > 9)
        return false;
    for (int i = at; i < text.GetLength(); ++i)
        if (!std::iswdigit(text[i]))
            return false;
    value = std::wcstol(text.GetString(), nullptr, 10);
    return true;
}

}  // namespace

// Saved places are looked up by this exact text, so changing the format would lose the places
// already stored.
CString CIconPlacement::PlaceKey(int resId, int instId) {
    CString key;
    key.Format(L"ITEM_%d_%d", resId, instId);
    return key;
}

CString CIconPlacement::PlaceValue(const CPoint& at) {
    CString value;
    value.Format(L"%d,%d", static_cast<int>(at.x), static_cast<int>(at.y));
    return value;
}

bool CIconPlacement::ParsePlace(const CString& value, CPoint& at) {
    CStringArray parts;
    COXStringHelper::SplitEx(value, L",", parts);
    // Read into a local first, so "12,x" fails without changing at, although its first part is a
    // valid number. "12,-5" gives (12, -5).
    CPoint read;
    if (parts.GetSize() != 2 || !ParseInteger(parts[0], read.x) || !ParseInteger(parts[1], read.y))
        return false;
    at = read;
    return true;
}

// With the drag started at (10, 20) and dropped at (110, 70), an item at (40, 30) lands at (140,
// 80).
CPoint CIconPlacement::DropPosition(const CPoint& drop, const CPoint& itemAt, const CPoint& dragStart) {
    return CPoint(drop.x + itemAt.x - dragStart.x, drop.y + itemAt.y - dragStart.y);
}

// Adds to pairs without clearing it, and may return true with nothing added when every pair has an
// id below 1.
bool CIconPlacement::DropPairs(const CString& resIds, const CString& instIds,
                               std::vector<std::pair<int, int>>& pairs) {
    CStringArray resList;
    CStringArray instList;
    COXStringHelper::SplitEx(resIds, L",", resList);
    COXStringHelper::SplitEx(instIds, L",", instList);
    // Counts are compared before any pair is dropped, because entries belong together by position:
    // "7,0,7" with "3,4,9" gives (7, 3) and (7, 9).
    if (resIds.IsEmpty() || instIds.IsEmpty() || resList.GetSize() != instList.GetSize())
        return false;
    for (int i = 0; i < static_cast<int>(resList.GetSize()); ++i) {
        // Text that is no number converts to 0 and is left out by the test below.
        int resId = std::wcstol(resList[i].GetString(), nullptr, 10);
        int instId = std::wcstol(instList[i].GetString(), nullptr, 10);
        if (resId > 0 && instId > 0)
            pairs.emplace_back(resId, instId);
    }
    return true;
}

// An empty "PAM_RESINSTID" converts to 0, so a key field holding "42" gives 42. The result can
// still be below 1 when neither value holds a usable id.
int CIconPlacement::RecordInstanceId(const COXObject& record, const CString& keyField) {
    int instId = std::wcstol(record.GetValue(L"PAM_RESINSTID").GetString(), nullptr, 10);
    if (instId < 1 && !keyField.IsEmpty())
        instId = std::wcstol(record.GetValue(keyField).GetString(), nullptr, 10);
    return instId;
}

}  // namespace IconListCtrl
