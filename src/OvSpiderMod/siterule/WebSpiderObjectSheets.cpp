// The facade's sheet operations: a sheet's table with its register rows, through the SQL client,
// which routes by its own setting.
#include <utility>
#include <vector>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXNewSQLName.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/WebSpiderObject.h"

namespace SpiderObjects {

namespace {

CString Text(const wchar_t* id, const wchar_t* defaultText) {
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SPIDERICECLIENT");
}

int Flag(ISysTableField* field, const wchar_t* name) {
    return COXStringHelper::ParseINT(field->GetProp(name));
}

CString Num(int value) {
    return COXStringHelper::toString(value);
}

// The register row of an initial field of a new sheet.
COXObject InitialFieldRow(ISysTableField* field, int sheetId, int order) {
    COXObject row;
    row.SetAt(L"SHEETID", Num(sheetId));
    row.SetAt(L"TABLEORDER", Num(order));
    row.SetAt(L"RMTFIELDID", L"0");
    row.SetAt(L"FIELDNAME", field->GetFieldName());
    row.SetAt(L"FIELDTITLE", field->GetFieldChnName());
    row.SetAt(L"FIELDTYPE", Num(field->GetFieldType()));
    row.SetAt(L"FIELDLENGTH", Num(field->GetFieldLen()));
    row.SetAt(L"ISCANLIST", Num(Flag(field, L"INITCANLIST") ? 1 : 0));
    row.SetAt(L"LISTALIGNFMT", L"0");
    row.SetAt(L"LISTWIDTH", L"100");
    row.SetAt(L"CHKEXISTFLAG", Num(field->GetChkExistFlag()));
    row.SetAt(L"TITLEFLAG", Num(field->GetTitleFlag()));
    row.SetAt(L"ISNOTNULL", Num(field->GetIsNotNull()));
    row.SetAt(L"SYSFIELDFLAG", Flag(field, L"CANLISTFLAG") ? CString(L"2") : field->GetProp(L"SYSFIELDFLAG"));
    row.SetAt(L"DEFAULTVALUE", field->GetDefaultValue());
    return row;
}

// The place after the last registered field of the sheet: 0 for a sheet without fields. The id is
// a number written into the text, so that the remote route, which carries no bound values, reads it.
int NextFieldOrder(ISQLClient& sql, const CString& registerTable, int sheetId) {
    CString error;
    const int next = sql.ReadIntegerField(
        FormatText(L"SELECT COALESCE(MAX(TABLEORDER) + 1, 0) AS NEXTORDER FROM %s WHERE SHEETID=%d",
                   registerTable, sheetId)
            .c_str(),
        L"NEXTORDER", 1, &error);
    return next > 0 ? next : 0;
}

void Refuse(CString* err, const CString& text) {
    if (err)
        *err = text;
}

// Whether a name can stand in a statement at all; badName is the refusal's text.
bool IsPlainName(const CString& name, const wchar_t* badName, CString* err) {
    if (COXStringHelper::IsSQLName(name))
        return true;
    Refuse(err, FormatText(badName, name).c_str());
    return false;
}

// Whether a new table or column name can be used unquoted on every engine and kept whole in its
// register; the refusal goes to err. A sheet or field registered before is not asked.
bool IsUsableNewName(const CString& name, CString* err) {
    switch (OXNewSQLName::Check(name)) {
        case OXNewSQLName::Fault::Reserved:
            Refuse(err, FormatText(Text(L"ID_SPIDERICECLIENT_NAMEISKEYWORD",
                                        L"名称[%s]是数据库的保留字，请换一个名称"),
                                   name)
                            .c_str());
            return false;
        case OXNewSQLName::Fault::TooLong:
            Refuse(err, FormatText(Text(L"ID_SPIDERICECLIENT_NAMETOOLONG", L"名称[%s]超过 %d 个字符"), name,
                                   OXNewSQLName::kMaxLength)
                            .c_str());
            return false;
        case OXNewSQLName::Fault::None:
            break;
    }
    return true;
}

}  // namespace

int CWebSpiderObject::AddNewSpiderSheet(COXObject* values, int* sheetId, CString* err) {
    try {
        IComClientObject* metadata = GetClientObject();
        ISQLClient* sql = GetSQLClient();
        ISQLBuilder* builder = GetSQLBuilder();
        if (!values || !metadata || !sql || !builder)
            return 0;
        IResObject* reg = metadata->GetResObjectByCode(L"RES_SYSSHEETINFO", 0, err);
        IResObject* initial = metadata->GetResObjectByCode(L"RES_TBLTEXTSHEET", 0, err);
        if (!reg || !initial || initial->GetSYSRESID() <= 0)
            return 0;
        CString name = values->GetValue(L"SHEETNAME");
        if (!IsPlainName(name, L"invalid sheet name: %s", err))
            return 0;
        int found = 0;
        if (sql->CheckIsHasRecord(reg->GetSYSRESID(), 0, 1, values, 1, &found, err)) {
            if (sheetId)
                *sheetId = found;
            return found > 0 ? 1 : 0;
        }
        if (!IsUsableNewName(name, err))
            return 0;
        CString probe;
        if (sql->IsHasTable(name, 1, &probe)) {
            SetErr(err, Text(L"ID_SPIDERICECLIENT_HASSHEETNAME", L"数据库中已有相同名称的采集表单"));
            return 0;
        }
        ISysTableFields* fieldList = initial->GetTableFields();
        CArray<ISysTableField*>* fields = fieldList ? fieldList->GetFields() : nullptr;
        if (!fields || fields->GetSize() == 0) {
            SetErr(err, Text(L"ID_SPIDERICECLIENT_NOREFSHEETFIELDS", L"参考表单未设置数据字典"));
            return 0;
        }
        int kind = sql->GetConnDatabaseType(1);
        CString columns;
        std::vector<std::pair<ISysTableField*, int>> initialFields;
        for (INT_PTR i = 0; i < fields->GetSize(); ++i) {
            ISysTableField* field = fields->GetAt(i);
            if (!field || !Flag(field, L"SYSFIELDFLAG"))
                continue;
            if (!columns.IsEmpty())
                columns += L",";
            columns += builder->BuildColumnDef(field, kind);
            initialFields.emplace_back(field, static_cast<int>(i));
        }
        if (initialFields.empty()) {
            SetErr(err, Text(L"ID_SPIDERICECLIENT_INITFIELDSISNULL", L"初始表单字段数不允许为空"));
            return 0;
        }
        // The table with the indexes its initial columns ask for (the page duplicate check reads
        // by URLHASH, a site's records by SITEID, a grid sorted by ADDDATETIME its page by the time
        // and the record id), in one transaction where the engine allows it.
        CStringArray ddl;
        ddl.Add(FormatText(L"CREATE TABLE %s(%s)", name, columns).c_str());
        CString key;
        for (const auto& [field, order] : initialFields)
            if (key.IsEmpty() && field->GetPrimaryFlag())
                key = field->GetFieldName();
        for (const auto& [field, order] : initialFields) {
            CString index = builder->BuildIndexDDL(field, name, key);
            if (!index.IsEmpty())
                ddl.Add(index);
        }
        if (!sql->ExecuteSQLs(&ddl, 1, err))
            return 0;
        // So do the checked (查重) columns among the initial ones, when no index covers them yet.
        for (const auto& [field, order] : initialFields) {
            CString indexError;
            if (field->GetChkExistFlag() &&
                !sql->CreateFieldIndex(name, field->GetFieldName(), nullptr, 1, &indexError))
                g_AppLogger.LogWarn(L"The checked field %s.%s has no index: %s", name, field->GetFieldName(),
                                    indexError);
        }
        int newId = sheetId ? *sheetId : 0;
        if (!sql->AddNewResTableRecord(reg->GetSYSRESID(), &newId, values, 1, 0, err, nullptr))
            return 0;
        if (sheetId)
            *sheetId = newId;
        IResObject* fieldReg = metadata->GetResObjectByCode(L"RES_SYSFIELDINFO", 0, nullptr);
        if (!fieldReg)
            return 0;
        for (const auto& [field, order] : initialFields) {
            COXObject row = InitialFieldRow(field, newId, order);
            int fieldId = 0;
            if (!sql->AddNewResTableRecord(fieldReg->GetSYSRESID(), &fieldId, &row, 1, 0, err, nullptr))
                return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int CWebSpiderObject::AddNewSheetField(COXObject* values, int sheetResId, int* fieldId, CString* err) {
    try {
        if (sheetResId <= 0) {
            SetErr(err, Text(L"ID_SPIDERICECLIENT_NEWFIELDSHEET", L"没有待创建字段的表单"));
            return 0;
        }
        IComClientObject* metadata = GetClientObject();
        ISQLClient* sql = GetSQLClient();
        if (!values || !metadata || !sql)
            return 0;
        IResObject* sheet = metadata->GetResObject(sheetResId, 1, err);
        if (!sheet)
            return 0;
        IResObject* fieldReg = metadata->GetResObjectByCode(L"RES_SYSFIELDINFO", 0, err);
        if (!fieldReg)
            return 0;
        CString name = values->GetValue(L"FIELDNAME");
        CString title = values->GetValue(L"FIELDTITLE");
        int type = COXStringHelper::ParseINT(values->GetValue(L"FIELDTYPE"));
        int length = COXStringHelper::ParseINT(values->GetValue(L"FIELDLENGTH"));
        if (name.IsEmpty()) {
            SetErr(err, Text(L"ID_SPIDERICECLIENT_FIELDNAMENULL", L"表单字段名称不允许为空"));
            return 0;
        }
        if (!IsPlainName(name, L"invalid field name: %s", err))
            return 0;
        int found = 0;
        if (sql->CheckIsHasRecord(fieldReg->GetSYSRESID(), 0, 1, values, 1, &found, err)) {
            if (fieldId)
                *fieldId = found;
            return found > 0 ? 1 : 0;
        }
        if (!IsUsableNewName(name, err))
            return 0;
        CString table = sheet->GetTableName();
        CString probe;
        // A column that exists without a registered field is only registered.
        if (!sql->IsTableHasField(table, name, 1, &probe) &&
            !sql->CreateTableField(table, name, type, length, 1, err))
            return 0;
        if (title.IsEmpty()) {
            title = name;
            values->SetAt(L"FIELDTITLE", title);
        }
        // A field without a place of its own goes after the sheet's last one, not before its first.
        if (values->GetValue(L"TABLEORDER").IsEmpty())
            values->SetAt(L"TABLEORDER", Num(NextFieldOrder(*sql, fieldReg->GetTableName(), sheetResId)));
        // The field id is only written: a caller's stale value must not become the new key.
        int newId = 0;
        if (!sql->AddNewResTableRecord(fieldReg->GetSYSRESID(), &newId, values, 1, 0, err, nullptr))
            return 0;
        if (fieldId)
            *fieldId = newId;
        // A field marked 查重 is looked up by its value for every record gathered: it gets an index.
        // The field stays added when the index cannot be made.
        CString indexError;
        if (COXStringHelper::ParseINT(values->GetValue(L"CHKEXISTFLAG")) != 0 &&
            !sql->CreateFieldIndex(table, name, nullptr, 1, &indexError))
            g_AppLogger.LogWarn(L"The checked field %s.%s has no index: %s", table, name, indexError);
        IOXWinApp* app = GetAppInterface();
        CObject* object = app ? app->CreateRuntimeObj(1005) : nullptr;
        auto* field = dynamic_cast<ISysTableField*>(object);
        if (!field) {
            delete object;
            return 1;
        }
        COXObject props(*values);
        props.SetAt(L"FIELDLEN", values->GetValue(L"FIELDLENGTH"));
        field->InitProps(&props);
        field->SetFieldID(newId);
        field->SetProp(L"SPIDERFLAG", L"1");
        field->SetFieldChnName(title);
        CString autoSql = values->GetValue(L"FieldAutoSQL");
        if (!autoSql.IsEmpty()) {
            field->SetAutoValueMethod(5);
            field->SetFieldAutoSQL(autoSql);
        }
        ISysTableFields* fields = sheet->GetTableFields();
        if (!fields || !fields->AddField(field))
            field->Release();
        return 1;
    } catch (...) {
        return 0;
    }
}

int CWebSpiderObject::DeleteSpiderSheet(int sheetResId, CString* err) {
    try {
        if (sheetResId <= 0) {
            SetErr(err, Text(L"ID_SPIDERICECLIENT_DELETESHEET", L"没有选择待删除的表单"));
            return 0;
        }
        IComClientObject* metadata = GetClientObject();
        ISQLClient* sql = GetSQLClient();
        if (!metadata || !sql)
            return 0;
        IResObject* sheet = metadata->GetResObject(sheetResId, 1, err);
        if (!sheet)
            return 0;
        IResObject* reg = metadata->GetResObjectByCode(L"RES_SYSSHEETINFO", 0, err);
        if (!reg)
            return 0;
        CString table = sheet->GetTableName();
        if (!sql->DeleteResTableRecord(reg->GetSYSRESID(), sheetResId, 1, 0, err) ||
            !sql->DropDBTable(table, 1, err))
            return 0;
        return metadata->RemoveResObject(sheetResId);
    } catch (...) {
        return 0;
    }
}

}  // namespace SpiderObjects
