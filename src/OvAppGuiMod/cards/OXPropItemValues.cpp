// Property item values as text.
#include "OvAppGuiMod/cards/OXPropItemValues.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/cards/FieldOptionList.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/services/ISQLClient.h"

namespace AutoCardDialog {

namespace {

// Texts and data grow together, so the same index is one option in both. "Red,1;None" gives the
// texts "Red" and "None" with data 1 and 0. Only the first comma divides an item.
void AppendItems(const CString& list, CStringArray& texts, CArray<int>& data) {
    CStringArray items;
    COXStringHelper::Split(list, L";", items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        int comma = items[i].Find(L',');
        texts.Add(comma < 0 ? items[i] : items[i].Left(comma));
        data.Add(comma < 0 ? 0 : COXStringHelper::ParseINT(items[i].Mid(comma + 1)));
    }
}

}  // namespace

void LoadPropOptionList(COXObject* fieldProps, CStringArray& texts, CArray<int>& data,
                        const PropContextBuilder& builder) {
    texts.RemoveAll();
    data.RemoveAll();
    if (!fieldProps)
        return;
    // An unknown source, like a failed one, leaves both arrays empty; the caller gets no other
    // sign of it.
    switch (COXStringHelper::ParseINT(fieldProps->GetValue(L"DATASOURCE"))) {
        case 0:
            AppendItems(fieldProps->GetValue(L"LISTVALUE"), texts, data);
            break;
        case 1: {
            // A separate bag with just two keys is passed, so the field's other properties do not
            // reach LoadFieldOptionList.
            COXObject source;
            source.SetAt(L"DataSource", L"1");
            source.SetAt(L"StatusGroupID", fieldProps->GetValue(L"StatusGroupID"));
            CStringArray names;
            CUIntArray values;
            LoadFieldOptionList(&source, names, values, nullptr);
            for (INT_PTR i = 0; i < names.GetSize(); ++i) {
                // One number is added per name even if there are fewer values than names, which
                // keeps the arrays equal in length as OptionTextOfData requires.
                texts.Add(names[i]);
                data.Add(i < values.GetSize() ? static_cast<int>(values[i]) : 0);
            }
            break;
        }
        case 2: {
            ISQLClient* client = GetSQLClient();
            CString sql = fieldProps->GetValue(L"LISTVALUE");
            if (!client || sql.IsEmpty())
                break;
            CStringArray bound;
            // The text and the bound values belong together from here on and go to the query as a
            // pair.
            COXStringHelper::ReplaceSQLParam(sql, bound, fieldProps, CString());
            COXRecordSet rows;
            CString error;
            if (!client->ReadQueryRecords(sql, bound, &rows,
                                          COXStringHelper::ParseINT(fieldProps->GetValue(L"SQLEXEPOS")),
                                          &error)) {
                // A failed query is logged and leaves an empty list, so the item can still be
                // created.
                g_AppLogger.LogError(L"Option list query failed: %s", error.GetString());
                break;
            }
            for (int i = 0; i < rows.GetCount(); ++i) {
                COXObject* row = rows.GetAt(i);
                if (!row)
                    continue;
                texts.Add(row->GetValue(L"OPTIONNAME"));
                data.Add(COXStringHelper::ParseINT(row->GetValue(L"OPTIONVALUE")));
            }
            break;
        }
        case 3: {
            int actInstId = COXStringHelper::ParseINT(fieldProps->GetValue(L"COMOBOXDATAACTINSID"));
            IComClientObject* metadata = GetClientObject();
            ISysActInst* actInst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
            IOXWinApp* app = GetAppInterface();
            // Calling an empty std::function would throw, so the builder is tested together with
            // the objects.
            if (!actInst || !app || !builder)
                break;
            COXObject args;
            CString answer = app->ActInvoke(actInstId, builder(actInst, &args));
            CString list;
            // The returned list has the same form as "LISTVALUE" in source 0, so the same routine
            // splits it.
            if (ReadAnswerParam(answer, L"PAM_RETURNVALUE", list))
                AppendItems(list, texts, data);
            break;
        }
        default:
            break;
    }
}

CString OptionTextOfData(const CStringArray& texts, const CArray<int>& data, int value) {
    // Arrays of different length cannot be paired by index, so no text is guessed from them.
    if (texts.GetSize() != data.GetSize())
        return CString();
    // With duplicate data the first option wins: for data 1, 2, 2 the value 2 gives the second
    // text.
    for (INT_PTR i = 0; i < data.GetSize(); ++i)
        if (data[i] == value)
            return texts[i];
    return CString();
}

CString OptionDataOfText(const CStringArray& texts, const CArray<int>& data, const CString& text) {
    for (INT_PTR i = 0; i < texts.GetSize() && i < data.GetSize(); ++i)
        if (texts[i] == text)
            return COXStringHelper::toString(data[i]);
    // "0" is also the data of an item without a comma, so the caller cannot tell such an option
    // from a text that is not in the list.
    return L"0";
}

int FirstReferenceId(const CString& defaultValue) {
    return COXStringHelper::ParseINT(defaultValue);
}

// There are three results: changes false keeps the value, changes true with empty text clears it,
// and changes true with ids replaces it. An empty answer clears; one that cannot be parsed keeps.
SelectionOutcome ReadSelectionAnswer(const CString& answer, int refResId, bool multiple,
                                     const CUIntArray& chosen) {
    SelectionOutcome outcome;
    if (answer.IsEmpty()) {
        outcome.changes = true;
        return outcome;
    }
    COXObject doc;
    if (!COXStringHelper::ParseProperty(answer, &doc, 1))
        return outcome;
    CString result;
    // Only a result that is present and false stops here; an answer without "PAM_RESULT" is read
    // further.
    if (doc.Lookup(L"PAM_RESULT", result) && !COXStringHelper::ParseBOOL(result))
        return outcome;
    CString chosenText = COXStringHelper::Union(L",", chosen);
    if (multiple) {
        CString resIds = doc.GetValue(L"SELECTEDRESIDS");
        CString instIds = doc.GetValue(L"SELECTEDINSTIDS");
        if (resIds.IsEmpty() || instIds.IsEmpty()) {
            outcome.changes = true;
            return outcome;
        }
        CUIntArray resList, idList, picked;
        COXStringHelper::Split(resIds, L",", resList);
        COXStringHelper::Split(instIds, L",", idList);
        // The two lists are parallel, one resource id for each instance id. If their lengths
        // differ the pairs are unknown and the value is kept.
        if (resList.GetSize() != idList.GetSize())
            return outcome;
        for (INT_PTR i = 0; i < idList.GetSize(); ++i) {
            // Instances of other resources are passed over and repeated ones are taken once, in
            // the order of the answer. For refResId 12, resources "12,12,9" and instances "5,5,7"
            // give "5".
            if (static_cast<int>(resList[i]) != refResId)
                continue;
            bool known = false;
            for (INT_PTR k = 0; k < picked.GetSize() && !known; ++k)
                known = picked[k] == idList[i];
            if (!known)
                picked.Add(idList[i]);
        }
        CString joined = COXStringHelper::Union(L",", picked);
        // If nothing suits the resource the old value stays. The comparison is by text, so the
        // same ids in another order count as a change: "7,5" replaces "5,7".
        if (picked.GetSize() > 0 && joined != chosenText) {
            outcome.changes = true;
            outcome.value = joined;
        }
        return outcome;
    }
    int resId = COXStringHelper::ParseINT(doc.GetValue(L"PAM_RESID"));
    int instId = COXStringHelper::ParseINT(doc.GetValue(L"PAM_RESINSTID"));
    // A zero id means that nothing was selected, which clears the value, whereas an instance of
    // another resource below leaves it alone.
    if (resId == 0 || instId == 0) {
        outcome.changes = true;
        return outcome;
    }
    if (resId != refResId)
        return outcome;
    // Only a lone, equal id counts as unchanged. With 5 and 7 chosen, the answer 5 reduces the
    // value to "5".
    if (chosen.GetSize() == 1 && static_cast<int>(chosen[0]) == instId)
        return outcome;
    outcome.changes = true;
    outcome.value = COXStringHelper::toString(instId);
    return outcome;
}

}  // namespace AutoCardDialog
