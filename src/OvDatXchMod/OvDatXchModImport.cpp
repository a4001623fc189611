// The Excel import: the action on the calling thread, its job on its own thread, and the direct
// read of rows for the main program.
#include <map>
#include <memory>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvDatXchMod/ExcelSheetData.h"
#include "OvDatXchMod/ExchangeSupport.h"
#include "OvDatXchMod/IExchangeUi.h"
#include "OvDatXchMod/OXImpExcelCfgModel.h"
#include "OvDatXchMod/OvDatXchModExp.h"

using namespace DATAEXCHANGE;

namespace {

// Turns cell texts into stored values; each distinct look-up is made once per job.
class ImportValues {
public:
    // The reference type picks the path: types 1 and 2 turn the shown name into a stored value
    // through Lookup, while a field of another type keeps the cell text unchanged.
    CString Value(ISysTableField* field, const CString& cell) {
        int refType = field->GetRefType();
        if (refType != 1 && refType != 2)
            return cell;
        // The key joins everything that tells one look-up from another. For type 2, reference 15,
        // position 0 and the cell "North" it is "2:15:0:North". The cell text comes last, so
        // colons inside it cannot blur the three numbers before it.
        CString key;
        key.Format(L"%d:%d:%d:%s", refType, field->GetRefID(), field->GetRefResAtPos(), cell.GetString());
        auto found = m_cache.find(key);
        if (found != m_cache.end())
            return found->second;
        CString value = Lookup(field, cell);
        // The result is kept even when Lookup fell back to the cell text, so a look-up that could
        // not be made is not tried again for later rows with the same text.
        m_cache[key] = value;
        return value;
    }

private:
    // Finds the value behind a name, in a status dictionary for type 1 or with a query on the
    // referenced table for type 2. When the client, the dictionary or the SQL client is not there,
    // the cell text itself is the answer, so the caller gets no separate sign of it.
    static CString Lookup(ISysTableField* field, const CString& cell) {
        IComClientObject* client = GetClientObject();
        if (!client)
            return cell;
        if (field->GetRefType() == 1) {
            ISysStatusDict* dict = client->GetSysStatusDict(field->GetRefID());
            return dict ? COXStringHelper::toString(dict->GetValueByName(cell)) : cell;
        }
        IResObject* res = client->GetResObject(field->GetRefID(), field->GetRefResAtPos(), nullptr);
        ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
        ISQLClient* sql = GetSQLClient();
        if (!dict || !sql)
            return cell;
        CString keyField = dict->GetKeyFieldName(), table = res->GetTableName(),
                nameField = dict->GetNameFieldName();
        // Names from the metadata go into the statement only when they are plain SQL names.
        if (!COXStringHelper::IsSQLName(keyField) || !COXStringHelper::IsSQLName(table) ||
            !COXStringHelper::IsSQLName(nameField))
            return cell;
        // With key field ID, table T and name field NAME this gives "SELECT ID FROM T WHERE
        // NAME=?". Only the three checked names are formatted in.
        CString statement;
        statement.Format(L"SELECT %s FROM %s WHERE %s=?", keyField.GetString(), table.GetString(),
                         nameField.GetString());
        // The cell text is bound to the question mark and does not become part of the statement,
        // so a quote inside a name stays plain data.
        CStringArray values;
        values.Add(cell);
        return COXStringHelper::toString(
            sql->ReadIntegerField(statement, values, keyField, field->GetRefSQLExePos(), nullptr));
    }

    // Lives as long as its ImportValues object, which the import creates inside the job. A
    // dictionary changed while the job runs is therefore not read again for names already met.
    std::map<CString, CString> m_cache;
};

// Builds the parameters handed to the acts that run around an insert. The record goes in twice: as
// its address, through which an act can reach the live object, and as XML, which is a snapshot of
// this moment.
COXObject RecordBag(int resId, int position, COXObject& record) {
    COXObject bag;
    bag.SetAt(L"PAM_IMPORTRESID", COXStringHelper::toString(resId));
    bag.SetAt(L"PAM_RESPOSITION", COXStringHelper::toString(position));
    CString address;
    // The address is written as a decimal number and holds only while the caller's record exists,
    // which in the import is one pass of the row loop. An act must not keep it for later.
    address.Format(L"%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&record)));
    bag.SetAt(L"PAM_CARDRUNTIMEPROP", address);
    bag.SetAt(L"PAM_RESINSTPROPS", record.ToXML());
    return bag;
}

}  // namespace

// Runs the whole import inside an act context. Each return in the lambda gives an empty text, so
// the outcome travels out through the captured locals: result becomes 1 only at the very end, and
// a return before that leaves it 0. The keys read from the properties must match those
// CallImportRecordFromExcel writes.
int COvDatXchModExp::DoImportRecordsFromExcel(const wchar_t* properties, const wchar_t* context) {
    int result = 0, inserted = 0, failed = 0;
    bool stopped = false;
    CString failure;
    RunActContextFrame(context, [&](ISysActInstContext& actContext) {
        COXObject props;
        props.FromXML(properties);
        CString path = props.GetValue(L"PAM_IMPORTFILEPATH");
        CString sheetName = props.GetValue(L"PAM_IMPORTTABLENAME");
        int resId = COXStringHelper::ParseINT(props.GetValue(L"PAM_RESID"));
        int position = COXStringHelper::ParseINT(props.GetValue(L"PAM_RESPOSITION"));
        int sqlExePos = COXStringHelper::ParseINT(props.GetValue(L"PAM_SQLEXEPOS"));
        CString presetText = actContext.GetParam(L"PAM_PRESETVALUES", 1);
        CString before = actContext.GetParam(L"PAM_BEFOREINSERTACTINSIDS", 1);
        CString after = actContext.GetParam(L"PAM_AFTERINSERTACTINSIDS", 1);
        CString doneList = actContext.GetParam(L"PAM_ONIMPORTDONEACTINSIDS", 1);

        IComClientObject* client = GetClientObject();
        IResObject* res = client ? client->GetResObject(resId, position, nullptr) : nullptr;
        // Without the resource there are no table fields to map to, so the job ends before the
        // workbook is opened. The reason goes to the log and failure stays empty, which makes the
        // end message the general one.
        if (!res) {
            g_AppLogger.LogError(L"Cannot find res templ where resid=%d and resposition =%d", resId,
                                 position);
            return CString();
        }
        ISysTableFields* fields = res->GetTableFields();
        if (!fields)
            return CString();
        COXObject fieldMap;
        fieldMap.FromXML(props.GetValue(L"PAM_IMPORTFIELDMAP"));
        if (fieldMap.GetCount() == 0) {
            g_AppLogger.LogError(L"When import data from csv file, there is not field map.");
            return CString();
        }
        COXObject presets;
        ParsePresetValues(presetText, presets);

        CExcelWorkbook workbook;
        CString error;
        bool noClass = false;
        if (!workbook.Open(path, error, noClass)) {
            // When noClass is set, nothing is logged here and failure stays empty, so
            // ReportImportEnd shows its general text instead of the workbook's error.
            if (!noClass) {
                g_AppLogger.LogError(L"Import from %s: the workbook does not open: %s", path.GetString(),
                                     error.GetString());
                failure = error;
            }
            return CString();
        }
        IAdoExcelSheet* sheet = workbook.Sheet(sheetName);
        if (!sheet) {
            g_AppLogger.LogError(L"Import from %s: the sheet %s is missing.", path.GetString(),
                                 sheetName.GetString());
            failure.Format(GetModuleText(L"ID_DATXCHMODULE_IMPORTNOSHEET", L"文件%s中没有工作表%s"),
                           path.GetString(), sheetName.GetString());
            return CString();
        }
        SheetGeometry geometry = GetSheetGeometry(sheet);
        // The total is one less than the used rows, leaving out a header row: 101 used rows give
        // 100 steps.
        JobProgress progress(GetModuleText(L"ID_DATXCHMODULE_IMPORTINGRECORD", L"正在导入表单数据记录..."),
                             sheet->GetUsedRowCount() - 1);
        // Maps each header text to its column number, kept as text. It is read once before the
        // loop, and the field map then finds its columns by header and not by position.
        COXObject headers = ReadHeaderMap(sheet, geometry);
        ISQLClient* sql = GetSQLClient();
        ImportValues values;
        // Records get the gather time the program sorts and filters by: the time of the import
        // where the row gives none.
        ISysTableField* gatherField = fields->GetFieldByName(L"ADDDATETIME");
        // Stays empty when the table has no ADDDATETIME field, which switches off the filling in
        // of the import time below.
        const CString gatherName = gatherField ? gatherField->GetFieldName() : CString();
        // Taken once before the loop, so the rows that need it share one time however long the
        // import runs.
        const CString importTime = COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S");
        for (int row = geometry.firstDataRow; row <= geometry.lastRow; ++row) {
            // Checked before each row, so a stop request takes effect between records and not in
            // the middle of one. Rows inserted by then stay in the table, as nothing here takes
            // them back.
            if (IsExchangeJobStopping()) {
                stopped = true;
                break;
            }
            // Ending here differs from a stop: stopped remains false, so the done acts still run,
            // result becomes 1 and the end message reports the rows stored so far.
            if (!progress.Step())
                break;
            COXObject record;
            CString badDate;
            // The lambda runs once for each mapped field, so a return inside it skips that one
            // field and not the row.
            fieldMap.ForEach([&](const CString& fieldName, const CString& headerName) {
                CString columnText;
                // A field mapped to no header, or to a header this sheet does not have, is left
                // out of the record without counting as a failure.
                if (headerName.IsEmpty() || !headers.Lookup(headerName, columnText))
                    return;
                int column = COXStringHelper::ParseINT(columnText);
                if (column < geometry.firstColumn || column > geometry.lastColumn)
                    return;
                ISysTableField* field = fields->GetFieldByName(fieldName);
                // A date cell gives its date, but a number column keeps its day number.
                CString cell =
                    IsNumberColumn(field) ? sheet->GetCellValue(row, column) : CellText(sheet, row, column);
                // A text field keeps its cell as written; a number, a date or a name looked up
                // goes without the blanks around it (a .csv sheet keeps them).
                if (field && (IsNumberColumn(field) || IsDateColumn(field) || field->GetRefType() == 1 ||
                              field->GetRefType() == 2))
                    cell.Trim(L" \t\r\n\v\f\u3000");
                // An empty cell leaves the field out of the record instead of storing an empty
                // text. That is how an empty ADDDATETIME cell comes to receive the import time
                // later.
                if (cell.IsEmpty())
                    return;
                // Dates are stored in the program's one form, so they sort and compare as dates.
                // A date-time column's plain number is the workbook's day number of a date cell.
                if (IsDateColumn(field) && !(field->GetFieldType() == 1 && SerialDateText(cell, cell)) &&
                    !StoredDateText(cell, cell) && field->GetFieldType() == 1) {
                    // Reached only by a field of type 1 whose text neither conversion accepted,
                    // for example "ADDDATETIME=soon". A date column of another type keeps its text
                    // as written. With several bad dates in one row, the last one is named in the
                    // log.
                    badDate = fieldName + L"=" + cell;
                    return;
                }
                record.SetAt(fieldName, field ? values.Value(field, cell) : cell);
            });
            if (!badDate.IsEmpty()) {
                // A date-time column takes no other text: the row is not stored rather than dated now.
                ++failed;
                g_AppLogger.LogWarn(L"Import from %s: row %d was not inserted: %s is no date",
                                    path.GetString(), row, badDate.GetString());
                continue;
            }
            // Skips a blank row without counting it as inserted or failed. The test has to come
            // before the import time and the presets are added, since after them the record would
            // no longer be empty and blank rows would be stored.
            if (record.GetCount() == 0)
                continue;
            CString gathered;
            if (!gatherName.IsEmpty() && !record.Lookup(gatherName, gathered))
                record.SetAt(gatherName, importTime);
            record.Append(presets);
            // These acts run before the insert and get the address of the very record that is
            // inserted next, so a change they make through it reaches the table.
            if (!before.IsEmpty()) {
                COXObject bag = RecordBag(resId, position, record);
                RunActInstIDs(before, &bag, &actContext);
            }
            int recordId = 0;
            CString insertError;
            // A failed insert, or no SQL client, costs only this row: it is counted and logged,
            // its after-insert acts are skipped, and the loop goes on.
            if (!sql || !sql->AddNewResTableRecord(resId, &recordId, &record, sqlExePos, position,
                                                   &insertError, nullptr)) {
                ++failed;
                g_AppLogger.LogWarn(L"Import from %s: row %d was not inserted: %s", path.GetString(), row,
                                    insertError.GetString());
                continue;
            }
            if (!after.IsEmpty()) {
                // A fresh bag is built because the XML in the earlier one was taken before the
                // before-insert acts ran. This one also carries the new record's id.
                COXObject bag = RecordBag(resId, position, record);
                bag.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(recordId));
                RunActInstIDs(after, &bag, &actContext);
            }
            ++inserted;
        }
        g_AppLogger.LogInfo(L"Import from %s: %d records inserted, %d failed.", path.GetString(), inserted,
                            failed);
        // A stopped import ends with result 0 and runs no done acts. The test after the frame also
        // keeps its end message from being shown.
        if (stopped) {
            g_AppLogger.LogInfo(L"The import from %s was stopped.", path.GetString());
            return CString();
        }
        if (!doneList.IsEmpty()) {
            // Starts as a copy of the presets, so the done acts see them too, next to the
            // resource, its position and the number of inserted rows.
            COXObject bag(presets);
            bag.SetAt(L"PAM_IMPORTRESID", COXStringHelper::toString(resId));
            bag.SetAt(L"PAM_RESPOSITION", COXStringHelper::toString(position));
            bag.SetAt(L"PAM_IMPORTRECORDCOUNT", COXStringHelper::toString(inserted));
            RunActInstIDs(doneList, &bag, &actContext);
        }
        // Set even when some or all rows failed: result says that the import ran through, while
        // the counters say how well.
        result = 1;
        return CString();
    });
    if (!stopped)
        ReportImportEnd(properties, result, inserted, failed, failure);
    return result;
}

// Picks the closing message from three cases: a finished import with its counts, a failure with a
// text of its own, or a general failure that points to the log.
void COvDatXchModExp::ReportImportEnd(const wchar_t* properties, int result, int inserted, int failed,
                                      const CString& failure) {
    COXObject props;
    props.FromXML(properties ? properties : L"");
    const CString path = props.GetValue(L"PAM_IMPORTFILEPATH");
    CString text;
    if (result) {
        text.Format(GetModuleText(L"ID_DATXCHMODULE_IMPORTDONE", L"已从文件%s导入%d条记录"), path.GetString(),
                    inserted);
        // Rows that failed add a second line and also change the icon. With 98 inserted and 2
        // failed, the user sees both numbers under the error icon although result is 1.
        if (failed > 0) {
            CString more;
            more.Format(GetModuleText(L"ID_DATXCHMODULE_IMPORTROWSFAILED", L"%d行没有导入,原因见应用日志"),
                        failed);
            text += L"\n" + more;
        }
    } else if (!failure.IsEmpty()) {
        text = failure;
    } else {
        text.Format(GetModuleText(L"ID_DATXCHMODULE_IMPORTFAILED", L"从文件%s导入失败,原因见应用日志"),
                    path.GetString());
    }
    // Without a GUI host the text is dropped, and only what the job logged remains.
    if (IGuiHost* host = GuiHost())
        host->MessageBox(host->GetMainWindow(), text,
                         GetModuleText(L"ID_DATXCHMODULE_IMPORTTITLE", L"从 Excel 导入"),
                         MB_OK | (result && failed == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
}

// Collects the user's choices on the calling thread and then hands the work to a job. An empty
// answer means that the job was started or that the user backed out. It does not mean that records
// were imported.
CString COvDatXchModExp::CallImportRecordFromExcel(const wchar_t* contextXml) {
    return RunActContextFrame(contextXml, [this, contextXml](ISysActInstContext& context) -> CString {
        ActionTemplate target;
        CString answer;
        // Fills target with the resource, its position and its fields. If that fails, the answer
        // it prepared is returned as it is.
        if (!ReadActionTemplate(context, L"PAM_IMPORT_RESID", L"PAM_IMPORT_DYNRESID", target, answer))
            return answer;
        const int resId = target.resId;
        const int position = target.position;
        const int sqlExePos = target.sqlExePos;
        CArray<ISysTableField*>* fields = target.fields;
        IGuiHost* host = GuiHost();
        CString path =
            host ? host->ChooseFileToOpen(nullptr, L"",
                                          GetModuleText(L"ID_DATXCHMODULE_IMPORTFILTER",
                                                        L"Excel工作簿和CSV文件(*.xlsx;*.xls;*.csv)|*.xlsx;*."
                                                        L"xls;*.csv;|所有文件(*.*)|*.*;||"))
                 : CString();
        if (path.IsEmpty())
            return CString();
        int fieldFilter = context.GetIntParam(L"PAM_IMPORTFIELDFILTER", 1);
        CString expression = context.GetParam(L"PAM_IMPORTFIELDEXPR", 1);
        CStringArray names;
        COXStringHelper::Split(context.GetParam(L"PAM_IMPORTFIELDNAMES", 1), L",", names);
        // Only the fields that pass the act's filter are offered, so the configuration can map no
        // others.
        COXImpExcelCfgModel model;
        for (int i = 0; i < fields->GetCount(); ++i) {
            ISysTableField* field = fields->GetAt(i);
            if (field && IsFieldOffered(field, fieldFilter, expression, names))
                model.AddField(field);
        }
        model.SetWorkbookPath(path);
        model.Load();
        // Any answer but 1 counts as backing out, and no job is started.
        if (GetExchangeUi().RunImportConfig(model) != 1)
            return CString();
        // The model is a local object that ends with this call, so the job gets its choices as
        // text: the path, the sheet name and the field map as XML.
        COXObject props;
        props.SetAt(L"PAM_IMPORTFILEPATH", path);
        props.SetAt(L"PAM_IMPORTTABLENAME", model.GetSheetName());
        props.SetAt(L"PAM_IMPORTFIELDMAP", model.GetFieldMap().ToXML());
        props.SetAt(L"PAM_RESID", COXStringHelper::toString(resId));
        props.SetAt(L"PAM_RESPOSITION", COXStringHelper::toString(position));
        props.SetAt(L"PAM_SQLEXEPOS", COXStringHelper::toString(sqlExePos));
        if (!StartExchangeJob(0, props.ToXML(), contextXml))
            return COXXMLReturnError(0,
                                     GetModuleText(L"ID_DATXCHMODULE_STARTJOBFAIL", L"启动数据交换任务失败"))
                .GetDoc();
        return CString();
    });
}

// Reads the chosen sheet into rows on the calling thread, without look-ups, date conversion or
// inserts. It returns 1 once the sheet has been read, even if it had no data rows, and 0
// otherwise. The error text is filled only for some failures, so a caller must test the return
// value.
int COvDatXchModExp::ImportExcelRecords(const wchar_t* path, const CStringArray& fieldList,
                                        CArray<COXObject*>& rows, CString* error) {
    if (fieldList.GetCount() == 0) {
        if (error)
            *error = GetModuleText(L"ID_DATXCHMODULE_NOEXCHANGEFIELD", L"未指定交互字段");
        return 0;
    }
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return 0;
    // The field objects live for the dialog only.
    struct Fields {
        std::vector<ISysTableField*> items;
        ~Fields() {
            for (ISysTableField* field : items)
                field->Release();
        }
    } made;
    // Declared after the holder of the fields, so it is destroyed first and its fields are
    // released only when the model is gone.
    COXImpExcelCfgModel model;
    for (int i = 0; i < fieldList.GetCount(); ++i) {
        CStringArray pieces;
        COXStringHelper::Split(fieldList[i], L",", pieces);
        // Each entry is a name with an optional caption. Empty pieces are dropped first, so
        // "AMOUNT,,Total" gives the name AMOUNT and the caption Total, while "AMOUNT" alone serves
        // as both.
        CStringArray kept;
        for (int p = 0; p < pieces.GetCount(); ++p)
            if (!pieces[p].IsEmpty())
                kept.Add(pieces[p]);
        if (kept.GetCount() == 0)
            continue;
        CString name = kept[0];
        CString caption = kept.GetCount() > 1 ? kept[1] : name;
        CObject* object = app->CreateRuntimeObj(1005);
        auto* field = dynamic_cast<ISysTableField*>(object);
        // An object of another kind is not in the holder yet, so it is deleted here. The fields
        // made before it are released by the holder on return.
        if (!field) {
            delete object;
            return 0;
        }
        made.items.push_back(field);
        field->SetFieldName(name);
        field->SetFieldChnName(caption);
        field->SetIsNotNull(1);
        model.AddField(field);
    }
    model.SetWorkbookPath(path);
    model.Load();
    if (GetExchangeUi().RunImportConfig(model) != 1)
        return 0;
    CExcelWorkbook workbook;
    CString openError;
    bool noClass = false;
    if (!workbook.Open(path ? path : L"", openError, noClass)) {
        if (error && !noClass)
            *error = openError;
        return 0;
    }
    IAdoExcelSheet* sheet = workbook.Sheet(model.GetSheetName());
    if (!sheet)
        return 0;
    SheetGeometry geometry = GetSheetGeometry(sheet);
    COXObject headers = ReadHeaderMap(sheet, geometry);
    for (int row = geometry.firstDataRow; row <= geometry.lastRow; ++row) {
        // The smart pointer owns the record while its cells are read, so an exception on the way
        // does not leak it.
        auto record = std::make_unique<COXObject>();
        model.GetFieldMap().ForEach([&](const CString& fieldName, const CString& headerName) {
            CString columnText;
            if (headerName.IsEmpty() || !headers.Lookup(headerName, columnText))
                return;
            int column = COXStringHelper::ParseINT(columnText);
            // The text is stored even when it is empty, unlike in the import job, so a mapped
            // column within the sheet's range has an entry in each record.
            if (column >= geometry.firstColumn && column <= geometry.lastColumn)
                record->SetAt(fieldName, CellText(sheet, row, column));
        });
        // Ownership passes to the array, which holds plain pointers, so the caller has to delete
        // the records. Blank rows are added as well, which keeps the array in step with the
        // sheet's data rows.
        rows.Add(record.release());
    }
    return 1;
}
