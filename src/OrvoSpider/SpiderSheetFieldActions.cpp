// The sheet designer's actions: adding a field, saving the properties of a sheet or of a field,
// and moving a field one place up or down. Each change marks the sheet's grid and card outdated.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXNewSQLName.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace SpiderClient {

namespace {

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// The properties of a record document into bag: true for empty text (nothing added) or a readable
// document, false for text that is not one.
bool ParseProps(const CString& text, COXObject& bag) {
    return text.IsEmpty() || COXStringHelper::ParseProperty(text, &bag, 1);
}

// Each field's place in the list as its dictionary row's "TABLEORDER"; stops at the first write
// that fails.
bool WriteTableOrders(ISQLClient& sql, int fieldRegId, CArray<ISysTableField*>& list, CString& error) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        COXObject values;
        values.SetAt(L"TABLEORDER", COXStringHelper::toString(static_cast<int>(i)));
        if (!sql.UpdateResTableRecord(fieldRegId, list.GetAt(i)->GetFieldID(), &values, 1, 0, &error,
                                      nullptr))
            return false;
    }
    return true;
}

// Sets each pair of values on the shared descriptor through its locked setter: the crawler reads
// the same template on its page threads meanwhile.
void SetEachProp(IComObjBase& object, const COXObject& values) {
    values.ForEach([&object](const CString& key, const CString& value) {
        object.SetProp(key.GetString(), value.GetString());
    });
}

}  // namespace

CString CSpiderClientExp::CallAddNewSheetField(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        COXObject values;
        if (!ParseProps(context.GetParam(L"PAM_RESINSTPROPS", 1), values))
            return CString();
        values.SetAt(L"SHEETID", COXStringHelper::toString(sheetId));
        values.SetAt(L"FIELDNAME", context.GetParam(L"PAM_FIELDNAME", 1));
        values.SetAt(L"FIELDTITLE", context.GetParam(L"PAM_FIELDTITLE", 1));
        values.SetAt(L"FIELDLENGTH", COXStringHelper::toString(context.GetIntParam(L"PAM_FIELDLEN", 1)));
        values.SetAt(L"FIELDTYPE", COXStringHelper::toString(context.GetIntParam(L"PAM_FIELDTYPE", 1)));
        // A character column of no length (VARCHAR(0)) would keep no value a record brings.
        if (context.GetIntParam(L"PAM_FIELDTYPE", 1) == 0 && context.GetIntParam(L"PAM_FIELDLEN", 1) < 1)
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_NOFIELDLENGTH", L"字符型字段的长度必须大于 0"));
        int cardBag = COXObjectRegistry::ParseId(context.GetParam(L"PAM_CARDRUNTIMEPROP", 1));
        ISpiderObject* facade = GetSpiderObject();
        if (!facade)
            return ErrorDoc(L"GUID_OVSPIDEROBJECT not found");
        int fieldId = 0;
        CString error;
        if (!facade->AddNewSheetField(&values, sheetId, &fieldId, &error))
            return ErrorDoc(error);
        if (cardBag > 0)
            COXObjectRegistry::SetValue(cardBag, L"FIELDID", COXStringHelper::toString(fieldId));
        MarkSheetGridModified(sheetId);
        MarkSheetCardModified(sheetId);
        TellSheetFieldsChanged(sheetId);
        COXXMLResult result;
        result.AddRootParam(L"PAM_RESULT", L"1");
        return result.GetDoc();
    });
}

CString CSpiderClientExp::CallSaveSpiderSheetProps(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        int resId = context.GetIntParam(L"PAM_RESID", 1);
        int recordId = context.GetIntParam(L"PAM_RESINSTID", 1);
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        CString propsText = context.GetParam(L"PAM_RESINSTPROPS", 1);
        COXObject values;
        if (resId < 1 || sheetId < 1 || propsText.IsEmpty() || !ParseProps(propsText, values))
            return CString();
        IComClientObject* metadata = GetClientObject();
        ISQLClient* sql = GetSQLClient();
        if (!metadata || !sql)
            return CString();
        IResObject* sheetReg = metadata->GetResObjectByCode(L"RES_SYSSHEETINFO", 0, nullptr);
        IResObject* fieldReg = metadata->GetResObjectByCode(L"RES_SYSFIELDINFO", 0, nullptr);
        if (!sheetReg || !fieldReg)
            return CString();
        IResObject* sheet = metadata->GetResObject(sheetId, 1, nullptr);
        if (!sheet)
            return CString();
        CString error;

        if (resId == sheetReg->GetSYSRESID()) {
            CString nameKey = context.GetParam(L"PAM_TABLENAMEFIELD", 1);
            CString titleKey = context.GetParam(L"PAM_TABLETITLEFIELD", 1);
            if (nameKey.IsEmpty() || titleKey.IsEmpty())
                return CString();
            CString name = values.GetValue(nameKey);
            CString title = values.GetValue(titleKey);
            if (name.IsEmpty())
                return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_NOTABLENAME", L"表单名称不允许为空"));
            if (title.IsEmpty())
                return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_NOTABLETITLE", L"表单标题不允许为空"));
            if (name.CompareNoCase(sheet->GetTableName()) != 0)
                return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_TABLENAMECANNOTCHG", L"表单名称不允许修改"));
            if (!sql->UpdateResTableRecord(resId, sheetId, &values, 1, 0, &error, nullptr))
                return ErrorDoc(error);
            sheet->SetTableName(name);
            sheet->SetSysResName(title);
            SetEachProp(*sheet, values);
            return CString();
        }
        if (resId != fieldReg->GetSYSRESID())
            return CString();

        ISysTableFields* fields = sheet->GetTableFields();
        ISysTableField* field = fields ? fields->GetFieldByID(recordId) : nullptr;
        if (!field)
            return CString();
        CString name = values.GetValue(context.GetParam(L"PAM_FIELDNAMEFIELD", 1));
        CString title = values.GetValue(context.GetParam(L"PAM_FIELDTITLEFIELD", 1));
        int type = COXStringHelper::ParseINT(values.GetValue(context.GetParam(L"PAM_FIELDTYPEFIELD", 1)));
        int size = COXStringHelper::ParseINT(values.GetValue(context.GetParam(L"PAM_FIELDSIZEFIELD", 1)));
        if (name.IsEmpty())
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_NOFIELDNAME", L"字段名称不允许为空"));
        if (title.IsEmpty())
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_NOFIELDTITLE", L"字段标题不允许为空"));
        if (type == 0 && size <= 0)
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_FIELDSIZELESSZEROR", L"字符型字段长度必须大于0"));
        bool unchanged = name.CompareNoCase(field->GetFieldName()) == 0 && type == field->GetFieldType() &&
                         (type != 0 || size == field->GetFieldLen());
        if (!unchanged) {
            if (!COXStringHelper::IsSQLName(name))
                return ErrorDoc(CString(FormatText(L"invalid field name: %s", name)));
            // As a new field: a reserved word breaks every statement that names the column, and the
            // register holds only so many characters.
            switch (OXNewSQLName::Check(name)) {
                case OXNewSQLName::Fault::Reserved:
                    return ErrorDoc(
                        CString(FormatText(GetSpiderLangText(L"ID_OVSPIDER_NAMEISKEYWORD",
                                                             L"名称[%s]是数据库的保留字，请换一个名称"),
                                           name)));
                case OXNewSQLName::Fault::TooLong:
                    return ErrorDoc(CString(
                        FormatText(GetSpiderLangText(L"ID_OVSPIDER_NAMETOOLONG", L"名称[%s]超过 %d 个字符"),
                                   name, OXNewSQLName::kMaxLength)));
                case OXNewSQLName::Fault::None:
                    break;
            }
            if (!sql->AlterTableField(sheet->GetTableName(), field->GetFieldName(), name, type, size, 1,
                                      &error))
                return ErrorDoc(error);
        }
        if (!sql->UpdateResTableRecord(resId, recordId, &values, 1, 0, &error, nullptr))
            return ErrorDoc(error);
        SetEachProp(*field, values);
        field->SetFieldName(name);
        field->SetFieldChnName(title);
        field->SetFieldType(type);
        field->SetFieldLen(size);
        // A field marked 查重 is looked up by its value for every record gathered: it gets an index.
        // The field is saved without one when the index cannot be made.
        if (COXStringHelper::ParseINT(values.GetValue(L"CHKEXISTFLAG")) != 0 &&
            !sql->CreateFieldIndex(sheet->GetTableName(), name, nullptr, 1, &error))
            g_AppLogger.LogWarn(L"The checked field %s.%s has no index: %s", sheet->GetTableName(), name,
                                error);
        MarkSheetGridModified(sheetId);
        MarkSheetCardModified(sheetId);
        TellSheetFieldsChanged(sheetId);
        return CString();
    });
}

CString CSpiderClientExp::CallMoveSpiderSheetFieldOrder(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        int fieldId = context.GetIntParam(L"PAM_SHEETFIELDID", 1);
        bool later = context.GetIntParam(L"PAM_MOVETOWARD", 1) != 0;
        if (sheetId <= 0 || fieldId <= 0)
            return CString();
        IComClientObject* metadata = GetClientObject();
        IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
        ISysTableFields* fields = sheet ? sheet->GetTableFields() : nullptr;
        ISysTableField* field = fields ? fields->GetFieldByID(fieldId) : nullptr;
        if (!field)
            return CString();
        CArray<ISysTableField*>& list = *fields->GetFields();
        if (list.GetSize() == 1)
            return CString();
        int at = 0;
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            if (list.GetAt(i) == field) {
                at = static_cast<int>(i);
                break;
            }
        int other = later ? at + 1 : at - 1;
        if (other < 0 || other >= list.GetSize())
            return CString();
        ISysTableField* neighbour = list.GetAt(other);
        list.SetAt(at, neighbour);
        list.SetAt(other, field);

        // The new order is stored, so that it outlives the metadata cache. Every field is written
        // at its place: stored orders can have gaps (a field removed), where two swapped places
        // would tie with a third field. A failed write puts the list and the rows back.
        auto undo = [&] {
            list.SetAt(at, field);
            list.SetAt(other, neighbour);
        };
        ISQLClient* sql = GetSQLClient();
        IResObject* fieldReg = metadata->GetResObjectByCode(L"RES_SYSFIELDINFO", 0, nullptr);
        if (!sql || !fieldReg) {
            undo();
            return ErrorDoc(
                GetSpiderLangText(L"ID_SPIDERMOD_NOFIELDRESTEMPL", L"未定义采集表单字段资源模板"));
        }
        int regId = fieldReg->GetSYSRESID();
        CString error;
        if (!WriteTableOrders(*sql, regId, list, error)) {
            undo();
            CString ignored;
            WriteTableOrders(*sql, regId, list, ignored);
            return ErrorDoc(error);
        }
        MarkSheetGridModified(sheetId);
        MarkSheetCardModified(sheetId);
        TellSheetFieldsChanged(sheetId);
        return CString();
    });
}

}  // namespace SpiderClient
