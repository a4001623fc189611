// LoadFieldOptionList: option lists from literal lists, status dictionaries, bound queries and
// act instances.
#include "OvAppGuiMod/cards/FieldOptionList.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

void AppendStatusOptions(int groupId, CStringArray& texts, CUIntArray& values) {
    IComClientObject* metadata = GetClientObject();
    ISysStatusDict* dict = metadata ? metadata->GetSysStatusDict(groupId) : nullptr;
    CArray<COXObject*>* items = dict ? dict->GetItems() : nullptr;
    if (!items)
        return;
    for (INT_PTR i = 0; i < items->GetSize(); ++i) {
        COXObject* item = items->GetAt(i);
        if (!item)
            continue;
        texts.Add(item->GetValue(L"STATUSNAME"));
        values.Add(static_cast<UINT>(COXStringHelper::ParseINT(item->GetValue(L"SYSRESID"))));
    }
}

// The rows of the query, its macros bound from the macro values.
void AppendQueryOptions(COXObject* props, CStringArray& texts, CUIntArray& values, COXObject* macroValues) {
    CString sql = props->GetValue(L"SQL");
    ISQLClient* client = GetSQLClient();
    if (sql.IsEmpty() || !client)
        return;
    CStringArray bound;
    COXStringHelper::ReplaceSQLParam(sql, bound, macroValues, CString());
    COXRecordSet rows;
    CString error;
    int position = COXStringHelper::ParseINT(props->GetValue(L"SQLExePos"));
    if (!client->ReadQueryRecords(sql, bound, &rows, position, &error)) {
        g_AppLogger.LogError(L"Option list query failed: %s", error.GetString());
        return;
    }
    CString labelField = props->GetValue(L"LabelFieldName");
    CString dataField = props->GetValue(L"DataFieldName");
    for (int i = 0; i < rows.GetCount(); ++i) {
        COXObject* row = rows.GetAt(i);
        if (!row)
            continue;
        texts.Add(row->GetValue(labelField));
        CString data = row->GetValue(dataField);
        if (!data.IsEmpty())
            values.Add(static_cast<UINT>(COXStringHelper::ParseINT(data)));
    }
}

// 0 when the act instance is missing.
int AppendActOptions(int actInstId, CStringArray& texts, CUIntArray& values, COXObject* macroValues) {
    IOXWinApp* app = GetAppInterface();
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = metadata && actInstId > 0 ? metadata->GetSysActInst(actInstId) : nullptr;
    if (!app || !actInst)
        return 0;
    CString context = app->BuildCurrentContext(macroValues, actInst, nullptr, nullptr);
    CString answer = app->ActInvoke(actInstId, context);
    if (answer.IsEmpty())
        return 1;
    COXXMLParam doc;
    if (doc.InitFromXML(answer))
        AppendLiteralOptions(doc.GetStringParam(L"PAM_RETURNVALUE"), texts, values);
    return 1;
}

}  // namespace

void AppendLiteralOptions(const CString& list, CStringArray& texts, CUIntArray& values) {
    CStringArray items;
    COXStringHelper::Split(list, L";", items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        const CString& item = items[i];
        int comma = item.Find(L',');
        if (comma < 0) {
            texts.Add(item);
            continue;
        }
        texts.Add(item.Left(comma));
        CString value = item.Mid(comma + 1);
        if (!value.IsEmpty())
            values.Add(static_cast<UINT>(COXStringHelper::ParseINT(value)));
    }
}

int LoadFieldOptionList(COXObject* fieldProps, CStringArray& texts, CUIntArray& values,
                        COXObject* macroValues) {
    texts.RemoveAll();
    values.RemoveAll();
    if (!fieldProps)
        return 1;
    switch (COXStringHelper::ParseINT(fieldProps->GetValue(L"DataSource"))) {
        case 0:
            AppendLiteralOptions(fieldProps->GetValue(L"ListValue"), texts, values);
            return 1;
        case 1:
            AppendStatusOptions(COXStringHelper::ParseINT(fieldProps->GetValue(L"StatusGroupID")), texts,
                                values);
            return 1;
        case 2:
            AppendLiteralOptions(fieldProps->GetValue(L"PresetListValue"), texts, values);
            AppendQueryOptions(fieldProps, texts, values, macroValues);
            return 1;
        case 3:
            return AppendActOptions(COXStringHelper::ParseINT(fieldProps->GetValue(L"COMOBOXDATAACTINSID")),
                                    texts, values, macroValues);
        default:
            return 1;
    }
}

bool ReadAnswerParam(const CString& answer, const wchar_t* name, CString& value) {
    if (answer.IsEmpty())
        return false;
    COXObject bag;
    if (!COXStringHelper::ParseProperty(answer, &bag, 1))
        return false;
    return bag.Lookup(name, value) != 0;
}
