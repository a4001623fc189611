// LoadFieldOptionList: the option list of a card field from its properties, as texts and values.
// The values belong to the texts position by position only when both arrays have the same length;
// an item without a value adds a text and no value.
//
// Sources by "DataSource":
//   0 the literal list "ListValue" (items separated by ";", each a text, "," and a decimal value);
//   1 the status dictionary of "StatusGroupID" (text "STATUSNAME", value "SYSRESID");
//   2 the literal list "PresetListValue", then the rows of the query "SQL" at "SQLExePos", each
//     giving its columns "LabelFieldName" (text) and "DataFieldName" (value, when not empty). The
//     query's "@NAME@" macros are bound values from macroValues (never pasted into the text); a
//     macro that stands for part of a name stays and the query fails;
//   3 the literal list that the act instance "COMOBOXDATAACTINSID" answers in "PAM_RETURNVALUE".
// Thread safety: the calling thread's; reads the metadata object and the SQL client.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;

// Appends the options (the arrays are emptied first). 1, or 0 when the act instance of source 3 is
// missing. A failing query or a missing status dictionary leaves the list as far as it got.
int LoadFieldOptionList(COXObject* fieldProps, CStringArray& texts, CUIntArray& values,
                        COXObject* macroValues);

// Appends the items of a literal list: "A,1;B" gives the texts A and B and the one value 1.
void AppendLiteralOptions(const CString& list, CStringArray& texts, CUIntArray& values);

// True when every text has its value (the arrays have the same length).
inline bool OptionsHaveValues(const CStringArray& texts, const CUIntArray& values) {
    return texts.GetSize() == values.GetSize();
}

// The text of the answer document's root child of that name; false (value untouched) when the
// answer does not parse or has no such child.
bool ReadAnswerParam(const CString& answer, const wchar_t* name, CString& value);
