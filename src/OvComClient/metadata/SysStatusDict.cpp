// CSysStatusDict: loading the items and the value lookups.
#include "OvComClient/metadata/SysStatusDict.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/services/ILanguagePackage.h"

// Turns status rows into owned item bags and translates between an item's number (SYSRESID), its
// name (STATUSNAME) and its display text. InitProps chooses the display column from the group row,
// and LoadItems fills the list that the lookups scan from the front, so the first match wins.
// GetItemIntValue works out a number and hands it to GetItemExprValue, which finds the item
// through FindItemByValue.
CSysStatusDict::~CSysStatusDict() {
    DeleteItems();
}

void CSysStatusDict::DeleteItems() {
    for (COXObject* item : m_items) {
        try {
            delete item;
        } catch (...) {
        }
    }
    m_items.RemoveAll();
}

CString CSysStatusDict::ItemText(const COXObject* item, const wchar_t* column) {
    return item->GetValue(column);
}

int CSysStatusDict::InitProps(COXObject* row) {
    LoadRow(row);
    // Must follow LoadRow, since GetReturnField reads the bag. Any nonzero ReturnField selects
    // REFFIELDVALUE, but parameters are replaced only for exactly 1: with 2 the REFFIELDVALUE text
    // is shown as stored.
    m_nameColumn = GetReturnField() ? L"REFFIELDVALUE" : L"STATUSNAME";
    return 1;
}

int CSysStatusDict::LoadItems(COXRecordSet* rows) {
    DeleteItems();
    IOXWinApp* app = GetAppInterface();
    COXObject* runtime = app ? app->GetAppRunTimeParams() : nullptr;
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
        // A working copy, so the merged pairs and the translated name do not alter the caller's
        // record set.
        COXObject row(*rows->GetAt(i));
        CString document = row.GetValue(L"STATUSPROP");
        COXObject parsed;
        if (!document.IsEmpty() && COXStringHelper::ParseProperty(document, &parsed, 0)) {
            row.Append(parsed);
            // A name with a text id shows in the user's language.
            CString code = parsed.GetValue(L"STATUSCODE");
            if (!code.IsEmpty()) {
                CString section = parsed.GetValue(L"STATUSSECTION");
                row.SetAt(L"STATUSNAME",
                          GetLanguageText(code, row.GetValue(L"STATUSNAME"),
                                          section.IsEmpty() ? L"APPSTATUSDICT" : section.GetString()));
            }
            CString expression = parsed.GetValue(L"ENABLEEXPR");
            if (COXStringHelper::ParseINT(parsed.GetValue(L"ENABLECTRL")) && !expression.IsEmpty() &&
                COXStringHelper::CalcBOOLExpress(expression, runtime) == 0)
                continue;
        }
        // Indexes count kept rows only: if the second of three rows is left out, the third becomes
        // item 1.
        m_items.Add(new COXObject(&row));
    }
    return 1;
}

// An index out of range gives empty text, so the -1 of a failed search can be passed straight in.
// The text is both stored in the argument and returned.
CString CSysStatusDict::GetItemValue(CString& text, int index, const wchar_t* column) {
    text = index >= 0 && index < m_items.GetSize() ? ItemText(m_items[index], column) : CString();
    return text;
}

int CSysStatusDict::FindItemByValue(int value) {
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        if (COXStringHelper::ParseINT(ItemText(m_items[i], L"SYSRESID")) == value)
            return static_cast<int>(i);
    return -1;
}

// Null is searched as empty text and so matches an item without a name. The comparison respects
// case.
int CSysStatusDict::FindItemByName(const wchar_t* name) {
    CString wanted(name ? name : L"");
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        if (ItemText(m_items[i], L"STATUSNAME") == wanted)
            return static_cast<int>(i);
    return -1;
}

CString CSysStatusDict::GetStatusNameByValue(CString& text, int value) {
    return GetItemValue(text, FindItemByValue(value), L"STATUSNAME");
}

// Returns -1 when no item has the name, the same answer as for an item whose SYSRESID is -1;
// FindItemByName tells the two apart.
int CSysStatusDict::GetValueByName(const wchar_t* name) {
    int index = FindItemByName(name);
    return index < 0 ? -1 : COXStringHelper::ParseINT(ItemText(m_items[index], L"SYSRESID"));
}

// Appends to both arrays, so they pair up only if equally long on entry. The result is the final
// size of names: 2 entries present and 3 added give 5. Unnamed items are skipped, so positions can
// differ from item indexes.
int CSysStatusDict::GetItemList(CStringArray& names, CUIntArray& values) {
    for (COXObject* item : m_items) {
        CString name = ItemText(item, L"STATUSNAME");
        if (name.IsEmpty())
            continue;
        names.Add(name);
        // A negative number wraps in the unsigned array, -1 becoming 4294967295; casting back to
        // int restores it.
        values.Add(static_cast<UINT>(COXStringHelper::ParseINT(ItemText(item, L"SYSRESID"))));
    }
    return static_cast<int>(names.GetSize());
}

// Returns 1 when the value has an item and 0, with the text emptied, when it has none.
int CSysStatusDict::GetItemExprValue(CString& text, int value) {
    int index = FindItemByValue(value);
    if (index < 0) {
        text.Empty();
        return 0;
    }
    text = ItemText(m_items[index], m_nameColumn);
    if (GetReturnField() == 1 && GetDynRefValue()) {
        IOXWinApp* app = GetAppInterface();
        COXStringHelper::ReplaceParam(text, app ? app->GetAppRunTimeParams() : nullptr, CString());
    }
    return 1;
}

// With CalcByExpr set, the number comes from the expression and value is ignored. The caller's
// params are applied last, after any run-time parameters that GetItemExprValue has put in.
CString CSysStatusDict::GetItemIntValue(CString& text, const wchar_t* value, COXObject* params) {
    int number = GetCalcByExpr() ? COXStringHelper::CalcExpressValue(GetCalcExpress(), params)
                                 : COXStringHelper::ParseINT(value);
    GetItemExprValue(text, number);
    if (GetReturnField() == 1)
        COXStringHelper::ReplaceParam(text, params, CString());
    return text;
}

// Answers the name of the display column, STATUSNAME or REFFIELDVALUE, not a title from the group
// row.
CString CSysStatusDict::GetGroupName(CString& text) {
    text = m_nameColumn;
    return text;
}
