// ISysStatusDict: a status dictionary, the closed list of values of one status group
// (SYSSTATUSGROUP) with its items (SYSSTATUSDICT rows, in display order). Items are bags of their
// row; "STATUSNAME" is an item's name and "SYSRESID" its integer value. The name column is
// "REFFIELDVALUE" when the group's ReturnField is nonzero, else "STATUSNAME".
// Operations in the interface's fixed order; those with an out text fill it and answer it.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class COXRecordSet;

class ISysStatusDict : public IComObjBase {
public:
    ~ISysStatusDict() override;

    // Replaces the items by the rows that pass their STATUSPROP condition; 1.
    virtual int LoadItems(COXRecordSet* rows) = 0;
    virtual int GetReturnField() = 0;
    virtual int GetCalcByExpr() = 0;
    // An arithmetic expression over parameter macros (@NAME@).
    virtual CString GetCalcExpress() = 0;
    virtual int GetDynRefValue() = 0;
    // The item's text of the column; empty text for an index out of range.
    virtual CString GetItemValue(CString& text, int index, const wchar_t* column) = 0;
    // The name of the item of the value; empty text when none has it.
    virtual CString GetStatusNameByValue(CString& text, int value) = 0;
    // The display text of a value given as text (computed by CalcExpress over params when
    // CalcByExpr is set); macros of a ReturnField 1 text are filled from params.
    virtual CString GetItemIntValue(CString& text, const wchar_t* value, COXObject* params) = 0;
    // text = the display text of the item of the value (the name column): 1; empty text and 0
    // when no item has it.
    virtual int GetItemExprValue(CString& text, int value) = 0;
    // The value of the item of the name (exact comparison); -1 when none.
    virtual int GetValueByName(const wchar_t* name) = 0;
    // Indexes of the first item of the name (exact comparison) or value; -1 when none.
    virtual int FindItemByName(const wchar_t* name) = 0;
    virtual int FindItemByValue(int value) = 0;
    // Appends the name and value of every item with a name; the number of names afterwards.
    virtual int GetItemList(CStringArray& names, CUIntArray& values) = 0;
    // The item bags, owned by the dictionary.
    virtual CArray<COXObject*>* GetItems() = 0;
    // The name column.
    virtual CString GetGroupName(CString& text) = 0;
};
