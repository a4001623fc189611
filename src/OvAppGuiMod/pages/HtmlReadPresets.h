// The preset values of the read view ("CallSetContextPresetValue"): method 0 adds the key
// elements of "PAM_PRESETVALUES"; method 1 reads the first row of "PAM_VALUESQL" at
// "PAM_SQLEXEPOS" and adds it. The query's "@name@" macros take the preset values first, then the
// read record's, and become bound values, never SQL text. Other methods change nothing.
//
// Thread safety: no state of its own.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"

namespace HtmlReadView {

// 1 when values were added; 0 otherwise (error gets the query's error text when it failed).
int AddContextPresetValues(int method, const CString& presetsXml, const CString& valueSql, int position,
                           COXObject* record, COXObject& presets, CString* error = nullptr);

}  // namespace HtmlReadView
