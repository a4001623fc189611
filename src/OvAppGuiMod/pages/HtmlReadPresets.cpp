/*
 * Merges extra values into a set of presets, read either from an XML fragment or from the first
 * row of a query, as method selects. Both sources fill a temporary object first, and merging
 * starts only once the source has delivered.
 */
#include "OvAppGuiMod/pages/HtmlReadPresets.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/services/ISQLClient.h"

namespace HtmlReadView {

int AddContextPresetValues(int method, const CString& presetsXml, const CString& valueSql, int position,
                           COXObject* record, COXObject& presets, CString* error) {
    COXObject added;
    if (method == 0) {
        // The wrapper gives the fragment the single root element XML requires, so it may hold
        // several siblings.
        if (presetsXml.IsEmpty() ||
            !COXStringHelper::ParseProperty(L"<ROOT>" + presetsXml + L"</ROOT>", &added, 1))
            return 0;
    } else if (method == 1) {
        ISQLClient* client = GetSQLClient();
        if (valueSql.IsEmpty() || !client)
            return 0;
        CString sql = valueSql;
        CStringArray values;
        COXStringHelper::ReplaceSQLParam(sql, values, &presets, CString(), record);
        COXRecordSet rows;
        CString failure;
        // No rows counts as failure too, and error then receives whatever text the client left.
        if (!client->ReadQueryRecords(sql, values, &rows, position, &failure) || rows.GetCount() == 0) {
            if (error)
                *error = failure;
            return 0;
        }
        added = *rows.GetAt(0);
    } else {
        return 0;
    }
    // A key already in presets is overwritten by the added value.
    POSITION pos = added.GetStartPosition();
    while (pos) {
        CString key, value;
        added.GetNextAssoc(pos, key, value);
        presets.SetAt(key, value);
    }
    return 1;
}

}  // namespace HtmlReadView
