// The value conversions of the property items, without a window: option lists of option items,
// option text and data, booleans, fonts, colours, spin ranges and reference ids, and the reading of
// a selection act's answer.
//
// Thread safety: the calling thread's; the option list reads the metadata object and the SQL client.
#pragma once

#include <functional>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;
class ISysActInst;

namespace AutoCardDialog {

// Builds the context document of an act instance for the list (the list's BuildCurrentContext).
using PropContextBuilder = std::function<CString(ISysActInst* actInst, COXObject* args)>;

// The options of an option item from the field's property bag, by "DATASOURCE": 0 the list
// "LISTVALUE" (text, "," and data; an item without "," has data 0); 1 the status dictionary
// "StatusGroupID"; 2 "LISTVALUE" as a query at "SQLEXEPOS" with the columns "OPTIONNAME" and
// "OPTIONVALUE" (its macros bound from the field's bag); 3 the list the act instance
// "COMOBOXDATAACTINSID" answers in "PAM_RETURNVALUE". The arrays are emptied first.
void LoadPropOptionList(COXObject* fieldProps, CStringArray& texts, CArray<int>& data,
                        const PropContextBuilder& builder);

// The text of the option whose data is value; empty when none or when texts and data differ in number.
CString OptionTextOfData(const CStringArray& texts, const CArray<int>& data, int value);
// The data of the option whose text is text, in decimal; "0" when none.
CString OptionDataOfText(const CStringArray& texts, const CArray<int>& data, const CString& text);

inline CString BoolToText(bool value) {
    return value ? L"1" : L"0";
}
// A spin control only for a real range.
inline bool HasSpinRange(int minValue, int maxValue) {
    return maxValue > minValue;
}
// The first id of a reference item's default: the integer read of the text ("7,9" gives 7).
int FirstReferenceId(const CString& defaultValue);

// What a selection act's answer does to a reference item's value.
struct SelectionOutcome {
    bool changes = false;
    CString value;
};
SelectionOutcome ReadSelectionAnswer(const CString& answer, int refResId, bool multiple,
                                     const CUIntArray& chosen);

}  // namespace AutoCardDialog
