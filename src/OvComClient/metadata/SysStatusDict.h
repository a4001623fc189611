// CSysStatusDict: a status dictionary (ISysStatusDict): the SYSSTATUSGROUP row in its bag and an
// owned list of item bags, one per SYSSTATUSDICT row kept by LoadItems. Created by the metadata
// object. Thread safety as CComObjBag; the items are loaded before the dictionary is shared, then
// only read.
#pragma once

#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysStatusDict.h"

class CSysStatusDict : public CComObjBag<ISysStatusDict> {
public:
    CSysStatusDict() = default;
    ~CSysStatusDict() override;

    // Empties the bag, copies the group row and sets the name column; 1.
    int InitProps(COXObject* row) override;
    // Deletes the items held so far. Each row whose STATUSPROP document enables control
    // (ENABLECTRL nonzero) with an ENABLEEXPR that evaluates to 0 against the run-time
    // parameters is left out; an expression that fails to evaluate keeps the row. The kept rows,
    // merged with their STATUSPROP pairs, become the items; a STATUSCODE there names the language
    // text (section STATUSSECTION, else "APPSTATUSDICT") that replaces STATUSNAME; 1.
    int LoadItems(COXRecordSet* rows) override;
    int GetReturnField() override { return Int(L"ReturnField"); }
    int GetCalcByExpr() override { return Int(L"CalcByExpr"); }
    CString GetCalcExpress() override { return Text(L"CalcExpress"); }
    int GetDynRefValue() override { return Int(L"DynRefValue"); }
    CString GetItemValue(CString& text, int index, const wchar_t* column) override;
    CString GetStatusNameByValue(CString& text, int value) override;
    CString GetItemIntValue(CString& text, const wchar_t* value, COXObject* params) override;
    int GetItemExprValue(CString& text, int value) override;
    int GetValueByName(const wchar_t* name) override;
    int FindItemByName(const wchar_t* name) override;
    int FindItemByValue(int value) override;
    int GetItemList(CStringArray& names, CUIntArray& values) override;
    CArray<COXObject*>* GetItems() override { return &m_items; }
    CString GetGroupName(CString& text) override;

private:
    void DeleteItems();
    // The item's text of the column, without inserting it; empty text when absent.
    static CString ItemText(const COXObject* item, const wchar_t* column);

    CArray<COXObject*> m_items;
    CString m_nameColumn = L"STATUSNAME";
};
