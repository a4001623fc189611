// Gathering sheets: creating and deleting a sheet (asked first), removing a field from a sheet and its table.
#include <chrono>
#include <thread>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace SpiderClient {

namespace {

// Code 0 marks the document as a failure; the text is what the caller gets as the reason.
CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// The actions below answer "1" when the work was done and "0" when the user declined.
CString ResultDoc(const wchar_t* value) {
    COXXMLResult result;
    result.AddRootParam(L"PAM_RESULT", value);
    return result.GetDoc();
}

constexpr wchar_t kNoFacade[] = L"GUID_OVSPIDEROBJECT not found";

}  // namespace

// Returns 1 to go on with the delete and 0 when the user did not choose Yes. It also returns 1
// when no question can be put, so 1 does not prove that the user agreed.
int CSpiderClientExp::AskDeleteSheet(HWND parent, int sheetId) {
    ILanguagePackage* language = GetLanguagePackage();
    if (!language)
        return 1;  // no one to ask: the caller's call decides
    CString title, table;
    // -1 means the count is unknown and selects the question without a number. A count of 0 is a
    // real count and is shown as such.
    int records = -1;
    if (ISQLClient* sql = GetSQLClient(); sql && sheetId > 0) {
        CStringArray values;
        values.Add(COXStringHelper::toString(sheetId));
        COXObject row;
        if (sql->ReadQueryRecord(L"SELECT SHEETNAME, SHEETTITLE FROM SYSSHEETINFO WHERE SHEETID=?", values,
                                 &row, 1, nullptr)) {
            table = row.GetValue(L"SHEETNAME");
            title = row.GetValue(L"SHEETTITLE");
        }
        // The table name comes from the register: it goes into the statement only as a plain name.
        if (COXStringHelper::IsSQLName(table))
            records = sql->ReadIntegerField(CString(L"SELECT COUNT(*) AS N FROM ") + table, L"N", 1, nullptr);
    }
    // The name stays empty when there is no SQL client, the id is not positive, or the register
    // row could not be read.
    if (table.IsEmpty())
        return 1;  // no such sheet: the delete says so
    CString name = title.IsEmpty() ? table : title;
    CString question;
    if (records >= 0)
        question.Format(GetSpiderLangText(L"ID_OVSPIDER_ASKDELETESHEET",
                                          L"您确实想要删除表单“%s”吗？它的 %d 条记录将一并删除，不能恢复。"),
                        name.GetString(), records);
    else
        question.Format(GetSpiderLangText(L"ID_OVSPIDER_ASKDELETESHEETNOCOUNT",
                                          L"您确实想要删除表单“%s”吗？它的记录将一并删除，不能恢复。"),
                        name.GetString());
    // The question is passed as an argument to "%s" and not as the format itself, so a percent
    // sign in a sheet's title is shown as it is. Closing the box with any answer but Yes counts as
    // a refusal.
    return language->ShowQuestionBox(parent, L"%s", question) == IDYES ? 1 : 0;
}

// True only when the register was read and holds no row for the id. False therefore means "still
// there or not known", and the caller goes on with the normal delete instead of dropping its
// cached sheet.
bool CSpiderClientExp::IsSheetGone(int sheetId) {
    ISQLClient* sql = GetSQLClient();
    if (!sql || sheetId <= 0)
        return false;
    CStringArray values;
    values.Add(COXStringHelper::toString(sheetId));
    COXRecordSet rows;
    // A read that fails (a server away) says nothing about the sheet.
    if (!sql->ReadQueryRecords(L"SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETID=?", values, &rows, 1,
                               nullptr))
        return false;
    return rows.GetRecordCount() == 0;
}

// Creates the sheet through the facade and hands the new id back through the card's property bag,
// since the result document carries only "1".
CString CSpiderClientExp::CallAddNewSpiderSheet(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        COXObject values;
        values.SetAt(L"SHEETNAME", context.GetParam(L"PAM_SPIDERSHEETNAME", 1));
        values.SetAt(L"SHEETTITLE", context.GetParam(L"PAM_SPIDERSHEETTITLE", 1));
        values.SetAt(L"READMODEL", context.GetParam(L"PAM_SHEETREADMODEL", 1));
        // The parameter is the registry id of the calling card's property bag. A value that is not
        // positive means there is no bag to fill, and the sheet is created all the same.
        int cardBag = COXObjectRegistry::ParseId(context.GetParam(L"PAM_CARDRUNTIMEPROP", 1));
        ISpiderObject* facade = GetSpiderObject();
        if (!facade)
            return ErrorDoc(kNoFacade);
        int sheetId = 0;
        CString error;
        if (!facade->AddNewSpiderSheet(&values, &sheetId, &error))
            return ErrorDoc(error);
        // The id is stored only after the facade succeeded, so a failed attempt leaves the card's
        // SHEETID as it was.
        if (cardBag > 0)
            COXObjectRegistry::SetValue(cardBag, L"SHEETID", COXStringHelper::toString(sheetId));
        // An Access database shows a new table to other connections only a moment later.
        ISQLClient* sql = GetSQLClient();
        // The wait holds up the calling thread for 600 ms, and it comes before the answer so that
        // whoever acts on the "1" can already find the table.
        if (sql && sql->GetConnDatabaseType(1) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return ResultDoc(L"1");
    });
}

// Checks in turn that the facade exists, that the sheet is still registered and that the user
// agrees, and only then deletes. With a sheet id of 0 both IsSheetGone and AskDeleteSheet let the
// call pass, and the facade's answer decides.
CString CSpiderClientExp::CallDeleteSpiderSheet(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        ISpiderObject* facade = GetSpiderObject();
        if (!facade)
            return ErrorDoc(kNoFacade);
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        // A sheet another user deleted while this client still lists it: nothing to ask or drop.
        if (IsSheetGone(sheetId)) {
            // The grid and card are marked outdated and the sheet's metadata is dropped, so this
            // client stops working from its old copy. The answer is still an error, because this
            // call deleted nothing.
            MarkSheetGridModified(sheetId);
            MarkSheetCardModified(sheetId);
            if (IComClientObject* metadata = GetClientObject())
                metadata->RemoveResObject(sheetId);
            return ErrorDoc(
                GetSpiderLangText(L"ID_OVSPIDER_SHEETGONE", L"表单已不存在，可能已被其他用户删除"));
        }
        // A refusal is not an error: it answers "0" and leaves the sheet and its cached views
        // alone.
        if (!AskDeleteSheet(context.GetCurWnd(), sheetId))
            return ResultDoc(L"0");
        CString error;
        if (!facade->DeleteSpiderSheet(sheetId, &error))
            return ErrorDoc(error);
        // A cached view of the sheet is not handed out again.
        MarkSheetGridModified(sheetId);
        MarkSheetCardModified(sheetId);
        return ResultDoc(L"1");
    });
}

// Removes a field in three places: its dictionary row, the cached field list and the table's
// column. Everything needed is looked up before the question is asked, so a missing sheet, field
// or SQL client is reported without troubling the user.
CString CSpiderClientExp::CallDeleteSheetField(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        int fieldId = context.GetIntParam(L"PAM_SHEETFIELDID", 1);
        if (sheetId <= 0)
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_DELFIELDSHEET", L"未指定待删除字段的表单"));
        if (fieldId <= 0)
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_DELSHEETFIELD", L"未指定待删除表单的字段"));
        IComClientObject* metadata = GetClientObject();
        IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
        if (!sheet)
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_NOSHEET", L"不存在采集表单"));
        // The field register supplies the resource id under which the field's dictionary row is
        // deleted further down. The metadata pointer needs no second test, since a sheet was found
        // through it.
        IResObject* fieldReg = metadata->GetResObjectByCode(L"RES_SYSFIELDINFO", 0, nullptr);
        if (!fieldReg)
            return ErrorDoc(
                GetSpiderLangText(L"ID_SPIDERMOD_NOFIELDRESTEMPL", L"未定义采集表单字段资源模板"));
        ISysTableFields* fields = sheet->GetTableFields();
        if (!fields)
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_NOSHEETDICT", L"不存在采集表单数据字典"));
        ISysTableField* field = fields->GetFieldByID(fieldId);
        if (!field)
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_NOSHEETFIELD", L"采集表单中不存在待删除的字段"));
        ISQLClient* sql = GetSQLClient();
        if (!sql)
            return ErrorDoc(L"GUID_OVAPPSQLCLIENT not found");
        // The column goes with its value in every record, at one click: the user is asked first.
        if (ILanguagePackage* language = GetLanguagePackage()) {
            CString fieldTitle = field->GetFieldChnName();
            CString question;
            // Any temporary strings behind these GetString calls live until the whole Format
            // statement ends, so the pointers stay valid while it runs. Moving one into a variable
            // of its own would need the CString kept as well.
            question.Format(
                GetSpiderLangText(
                    L"ID_OVSPIDER_ASKDELETEFIELD",
                    L"您确实想要删除表单“%s”的字段“%s”吗？每条记录中它的值将一并删除，不能恢复。"),
                sheet->GetSysResName().GetString(),
                (fieldTitle.IsEmpty() ? field->GetFieldName() : fieldTitle).GetString());
            if (language->ShowQuestionBox(context.GetCurWnd(), L"%s", question) != IDYES)
                return ResultDoc(L"0");
        }

        // The dictionary row goes first: a column left behind unregistered does no harm (adding
        // the field again registers it), while a row naming a dropped column fails every store.
        CString error;
        // When this fails, nothing else has been touched yet: the cached list, the views and the
        // column are as before.
        if (!sql->DeleteResTableRecord(fieldReg->GetSYSRESID(), fieldId, 1, 0, &error))
            return ErrorDoc(error);
        // Both names are read before RemoveField, so the drop below does not depend on the field
        // descriptor once it has left the list.
        CString table = sheet->GetTableName();
        CString name = field->GetFieldName();
        int removed = fields->RemoveField(field);
        // The views are marked and the change is announced before the column is dropped. The
        // dictionary row is already gone by then, so they must be refreshed even if the drop
        // fails.
        MarkSheetGridModified(sheetId);
        MarkSheetCardModified(sheetId);
        TellSheetFieldsChanged(sheetId);
        // A failure here is reported although the field is already out of the dictionary and the
        // list. If the client gives no text, the message is built from the names, such as
        // "DropTableField NEWS.AUTHOR failed".
        if (!sql->DropTableField(table, name, 1, &error))
            return ErrorDoc(error.IsEmpty() ? CString(FormatText(L"DropTableField %s.%s failed", table, name))
                                            : error);
        // Here "0" means that the cached list reported no removal, although the row and the column
        // are gone; a caller cannot tell it from a declined question.
        return ResultDoc(removed ? L"1" : L"0");
    });
}

}  // namespace SpiderClient
