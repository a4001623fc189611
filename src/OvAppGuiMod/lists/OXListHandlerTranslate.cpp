// COXListHandler: the text a cell shows in place of its stored value.
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/SqlMarkers.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"

namespace GridListCtrl {

namespace {

// The names of the ids of value, in order, joined by ","; ids without a row give nothing.
CString JoinNames(const CString& value, COXRecordSet& rows, const CString& keyField,
                  const CString& nameField) {
    // The result follows the order of the ids in value, not that of the rows: "7, 3" with rows 3=B
    // and 7=A gives "A,B". An id listed twice gives its name twice.
    CStringArray ids;
    COXStringHelper::Split(value, L",", ids);
    CString joined;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CString id = ids[i];
        id.Trim();
        // An empty piece, as in "3,,7", is dropped before it can be parsed as a number and matched
        // against a key.
        if (id.IsEmpty())
            continue;
        int wanted = COXStringHelper::ParseINT(id);
        for (int r = 0; r < rows.GetCount(); ++r) {
            COXObject* row = rows.GetAt(r);
            // Both sides are compared as numbers, so the spelling of an id need not match that of
            // the key column.
            if (row && COXStringHelper::ParseINT(row->GetValue(keyField)) == wanted) {
                // The test is on the text so far, not on the index, so a skipped id leaves no
                // stray comma: "5,7" without a row for 5 gives just the name of 7.
                if (!joined.IsEmpty())
                    joined += L",";
                joined += row->GetValue(nameField);
                // The first row with the key wins; further rows with the same key add nothing.
                break;
            }
        }
    }
    return joined;
}

}  // namespace

// An accessor, when set, takes precedence over the SQL client, and position reaches only the
// client. With neither the result is 0, which callers treat like a read that found nothing.
int COXListHandler::ReadFirstRow(const CString& sql, const CStringArray& values, int position,
                                 COXObject& out) {
    if (m_accessor)
        return m_accessor->ReadRecord(sql, values, &out, nullptr);
    ISQLClient* client = GetSQLClient();
    return client ? client->ReadQueryRecord(sql, values, &out, position, nullptr) : 0;
}

int COXListHandler::ReadAllRows(const CString& sql, const CStringArray& values, int position,
                                COXRecordSet& out) {
    if (m_accessor)
        return m_accessor->ReadQueryRecords(sql, values, &out, nullptr);
    ISQLClient* client = GetSQLClient();
    return client ? client->ReadQueryRecords(sql, values, &out, position, nullptr) : 0;
}

// The translate method of the field picks the source of the text. What a failed lookup shows
// depends on the branch: some give an empty cell, others the stored value.
CString COXListHandler::TranslateGridColumnRowValue(COXObject* row, ISysDBGridField* field,
                                                    const CString& value, int) {
    if (!field || value.IsEmpty() || !field->GetNeedTranslate())
        return value;
    IComClientObject* metadata = GetClientObject();
    switch (field->GetTranslateMthd()) {
        case 0: {
            int groupId = field->GetTransBySGroupID();
            // A group id below 1 or missing metadata leaves no dictionary, and the cell is then
            // blank instead of showing the stored code.
            ISysStatusDict* dict = groupId >= 1 && metadata ? metadata->GetSysStatusDict(groupId) : nullptr;
            if (!dict)
                return CString();
            // With a row at hand the code is read from the row again and the value argument is
            // ignored; value counts only when row is null.
            CString stored = row ? row->GetValue(field->GetFieldName()) : value;
            CString text;
            return dict->GetItemIntValue(text, stored, row);
        }
        case 1: {
            CString sql = field->GetTransBySQL();
            if (sql.IsEmpty())
                return CString();
            CStringArray values;
            // This call rewrites sql and fills values, so it has to come before the read. The
            // empty last argument means that no name=value pairs take part in resolving the
            // markers.
            BuildNodeSQLParam(row, sql, values, CString());
            COXObject first;
            if (!ReadFirstRow(sql, values, field->GetTransSQLExePos(), first))
                return CString();
            // The statement has to deliver its result in a column of this name.
            return first.GetValue(L"PAM_FIELDVALUE");
        }
        case 2: {
            CString translated;
            CString display = field->GetDispFieldName();
            // A separate display column already in the row saves the query. If it is the field
            // itself, it would only give back the stored id, so the reference is followed instead.
            if (row && display.CompareNoCase(field->GetFieldName()) != 0 && row->Lookup(display, translated))
                return translated;
            return TranslateFieldByStaticRef(field, value);
        }
        case 3:
            return TranslateFieldByDynamicRef(field, row, value);
        case 5: {
            CString script = metadata ? metadata->GetAppScript(field->GetTranslateScript()) : CString();
            // Missing metadata also ends here, because the script text is then empty; the
            // RunScript call below relies on that.
            if (script.IsEmpty() || !row)
                return value;
            COXXMLParam params;
            // The script gets the whole row as XML plus the field name, and its answer is XML too,
            // from which only PAM_RETURNVALUE is used.
            params.SetStringParam(L"PAM_GRIDROWDATA", row->ToXML());
            params.SetStringParam(L"PAM_FIELDNAME", field->GetFieldName());
            COXXMLParam answer;
            answer.InitFromXML(metadata->RunScript(script, L"main", params.GetXML()));
            return answer.GetStringParam(L"PAM_RETURNVALUE");
        }
        // Unlike method 2, this goes straight to the reference without looking for a display
        // column in the row.
        case 6:
            return TranslateFieldByStaticRef(field, value);
        default:
            return value;
    }
}

// The path runs from the grid's resource to its table field of the same name, then to the resource
// that field refers to, whose dictionary names the key and name columns to query.
CString COXListHandler::TranslateFieldByStaticRef(ISysDBGridField* field, const CString& value) {
    if (value.IsEmpty() || !field)
        return value;
    // A value that parses to 0 refers to nothing, so the cell stays blank and no query is run.
    if (COXStringHelper::ParseINT(value) == 0)
        return CString();
    IComClientObject* metadata = GetClientObject();
    IResObject* res = m_grid && metadata
                          ? metadata->GetResObject(m_grid->GetSysResID(), m_grid->GetResAtPos(), nullptr)
                          : nullptr;
    ISysTableFields* tableFields = res ? res->GetTableFields() : nullptr;
    if (!tableFields)
        return CString();
    ISysTableField* tableField = tableFields->GetFieldByName(field->GetFieldName());
    IResObject* ref =
        tableField ? metadata->GetResObject(tableField->GetRefID(), tableField->GetRefResAtPos(), nullptr)
                   : nullptr;
    ISysTableDict* dict = ref ? ref->GetTableDict() : nullptr;
    // A missing table field or referenced resource also ends up here as a null dict, so tableField
    // and ref can be used below without further tests.
    if (!dict)
        return value;
    CString keyField = dict->GetKeyFieldName(), nameField = dict->GetNameFieldName();
    // Only a list of ids may enter the statement; anything else is shown as it is.
    if (keyField.IsEmpty() || nameField.IsEmpty() || !IsUnsignedIdList(value))
        return value;
    // With key ID, name NAME, table T and value "3,7" this gives SELECT ID,NAME FROM T WHERE ID
    // IN(3,7).
    CString sql;
    sql.Format(L"SELECT %s,%s FROM %s WHERE %s IN(%s)", keyField.GetString(), nameField.GetString(),
               ref->GetTableName().GetString(), keyField.GetString(), value.GetString());
    COXRecordSet rows;
    if (!ReadAllRows(sql, CStringArray(), tableField->GetRefSQLExePos(), rows) || rows.GetCount() == 0)
        return CString();
    return JoinNames(value, rows, keyField, nameField);
}

// Here the row decides what is referred to: PAM_RESID gives the resource the row belongs to, and
// another column of the row holds the id of the resource that value points into.
CString COXListHandler::TranslateFieldByDynamicRef(ISysDBGridField* field, COXObject* row,
                                                   const CString& value) {
    if (value.IsEmpty() || !field || !row)
        return value;
    IComClientObject* metadata = GetClientObject();
    // SetupTreeNodes and LoadTreeNodeItemAt put PAM_RESID into the rows they create. Without a
    // positive id the value is shown as stored.
    int resId = COXStringHelper::ParseINT(row->GetValue(L"PAM_RESID"));
    IResObject* res = resId > 0 && metadata ? metadata->GetResObject(resId, 0, nullptr) : nullptr;
    ISysTableFields* tableFields = res ? res->GetTableFields() : nullptr;
    ISysTableField* tableField = tableFields ? tableFields->GetFieldByName(field->GetFieldName()) : nullptr;
    // A table field found here also proves that metadata is not null, which the second
    // GetResObject call depends on.
    if (!tableField || tableField->GetRefType() != 3)
        return value;
    ISysTableField* refField = tableField->GetRefField();
    if (!refField)
        return value;
    int refResId = COXStringHelper::ParseINT(row->GetValue(refField->GetFieldName()));
    if (refResId == 0)
        return CString();
    IResObject* ref = metadata->GetResObject(refResId, tableField->GetRefResAtPos(), nullptr);
    ISysTableDict* dict = ref ? ref->GetTableDict() : nullptr;
    if (!dict)
        return value;
    CString keyField = dict->GetKeyFieldName(), nameField = dict->GetNameFieldName();
    if (keyField.IsEmpty() || nameField.IsEmpty() || !IsUnsignedIdList(value))
        return value;
    CString sql;
    sql.Format(L"SELECT %s,%s FROM %s WHERE %s IN(%s)", keyField.GetString(), nameField.GetString(),
               ref->GetTableName().GetString(), keyField.GetString(), value.GetString());
    COXRecordSet rows;
    // Where the static reference gives a blank cell, an id that finds no rows stays visible here.
    if (!ReadAllRows(sql, CStringArray(), tableField->GetRefSQLExePos(), rows) || rows.GetCount() == 0)
        return value;
    return JoinNames(value, rows, keyField, nameField);
}

}  // namespace GridListCtrl
