// The record and attachment operations of the gathering server.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordKeyText.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/IDbRowSink.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/FileTransInfo.h"
#include "OvComServer/IRecordWriteUnit.h"
#include "OvComServer/ISQLServer.h"
#include "OvSpiderSvr/OvSpiderServer.h"

namespace {

const wchar_t* const kRecordKeys[] = {
    L"PAM_RECORD_SHEETID",     L"PAM_RECORD_ITEMID",      L"PAM_RECORD_SITEID",     L"PAM_RECORD_USERID",
    L"PAM_RECORD_URLADDR",     L"PAM_RECORD_URLHASH",     L"PAM_RECORD_RECORDCODE", L"PAM_RECORD_ADDDATETIME",
    L"PAM_RECORD_UPDDATETIME", L"PAM_RECORD_ATTFILECOUNT"};

struct AttachmentColumn {
    const wchar_t* property;
    const wchar_t* setting;
};
const AttachmentColumn kAttachmentColumns[] = {{L"SheetID", L"PAM_RECORDATT_SHEETIDFIELD"},
                                               {L"RecordID", L"PAM_RECORDATT_RECORDIDFIELD"},
                                               {L"AttName", L"PAM_RECORDATT_FILENOTEFIELD"},
                                               {L"AttType", L"PAM_RECORDATT_FILETYPEFIELD"},
                                               {L"FileName", L"PAM_RECORDATT_FILENAMEFIELD"},
                                               {L"FileURL", L"PAM_RECORDATT_FILEURLFIELD"},
                                               {L"CompactFlag", L"PAM_RECORDATT_COMPACTFLAGFIELD"},
                                               {L"SaveMethod", L"PAM_RECORDATT_SAVEMODEFIELD"},
                                               {L"DownloadFlag", L"PAM_RECORDATT_DOWNLOADFLAGFIELD"},
                                               {L"InnerField", L"PAM_RECORDATT_INRECORDFALGFIELD"},
                                               {L"RefererURL", L"PAM_RECORDATT_REFERERURLFIELD"},
                                               {L"SavePath", L"PAM_RECORDATT_SAVEPATHFIELD"},
                                               {L"ProxyServer", L"PAM_RECORDATT_PROXYSERVERFIELD"},
                                               {L"ProxyPort", L"PAM_RECORDATT_PROXYPORTFIELD"},
                                               {L"ProxyUserName", L"PAM_RECORDATT_PROXYUSERFIELD"},
                                               {L"ProxyUserPswd", L"PAM_RECORDATT_PROXYPSWDFIELD"}};

bool TableOf(IResObject* res, CString& table, CString& key);

// The database positions a sheet's template may be kept at: the configuration database, then the
// application database.
constexpr int kSheetPositions[] = {0, 1};

}  // namespace

int COvSpiderServer::RecordSiteId(const CString& siteColumn, COXObject& row, SiteSheets& sheets) {
    IComClientObject* metadata = GetClientObject();
    ISQLClient* sql = GetSQLClient();
    const int sheetId = COXStringHelper::ParseINT(row.GetValue(L"SheetID"));
    const CString recordId = row.GetValue(L"RecordID");
    if (!metadata || !sql || siteColumn.IsEmpty() || !COXStringHelper::IsSQLName(siteColumn) ||
        sheetId <= 0 || recordId.IsEmpty())
        return 0;
    // A sheet id names a template at each position; the record's site is the one that files
    // into the sheet at the position where the record was found.
    for (const int position : kSheetPositions) {
        CString table, key;
        if (!TableOf(metadata->GetResObject(sheetId, position, nullptr), table, key))
            continue;
        CStringArray bound;
        bound.Add(recordId);
        COXRecordSet found;
        if (!sql->ReadQueryRecords(
                FormatText(L"SELECT %s FROM %s WHERE %s = ?", siteColumn, table, key).c_str(), bound, &found,
                1, nullptr) ||
            found.GetCount() < 1)
            continue;
        const int siteId = COXStringHelper::ParseINT(found.GetAt(0)->GetValue(siteColumn));
        if (siteId <= 0)
            continue;
        auto known = sheets.find(siteId);
        if (known == sheets.end())
            known = sheets.emplace(siteId, SiteSheet(siteId)).first;
        if (known->second == std::make_pair(sheetId, position))
            return siteId;
    }
    return 0;
}

namespace {

int AttachmentResId() {
    return COXStringHelper::ParseINT(SpiderParam(L"PAM_RECORDATT_RESID"));
}
int AttachmentResPos() {
    return COXStringHelper::ParseINT(SpiderParam(L"PAM_RECORDATT_RESATPOS"));
}

// The table and key of a template when both are SQL names.
bool TableOf(IResObject* res, CString& table, CString& key) {
    if (!res || !res->GetTableDict())
        return false;
    table = res->GetTableDict()->GetTableName();
    key = res->GetTableDict()->GetKeyFieldName();
    return COXStringHelper::IsSQLName(table) && COXStringHelper::IsSQLName(key);
}

// The write unit of the records database served in this process; null without one.
IRecordWriteUnit* RecordWriteUnit() {
    return dynamic_cast<IRecordWriteUnit*>(GetSQLServer());
}

// What the records stored in the calling thread's open write unit do once it commits: the
// record notice and the snapshot file. Dropped when the unit is undone.
thread_local std::vector<std::function<void()>> t_afterCommit;

// How often a record's own write is taken when the database asks for it again.
constexpr int kStoreTries = 8;

// The pause before a write is taken again: a few milliseconds, more at each attempt and drawn at
// random, so that two programs storing neighbouring pages in the same order (whose page checks
// lock the same gap of the index) do not meet again at once.
void PauseBeforeTakingAgain(int attempt) {
    thread_local std::minstd_rand draw(std::random_device{}());
    std::uniform_int_distribution<int> pause(1, 5 * attempt);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(draw)));
}

bool SnapshotWanted(const SNASHHTMLITEM* snap) {
    return snap && snap->nSaveFlag != 0 && !snap->strSnashHtml.IsEmpty();
}

// The refusal of a record whose sheet's table is gone while the application database, where the
// records go, answers (a sheet another user deleted); empty when the table is there, the database
// cannot be asked or its answer is no missing table.
CString SheetGoneText(IResObject* sheet) {
    ISQLClient* sql = GetSQLClient();
    const CString table = sheet->GetTableName();
    if (!sql || !COXStringHelper::IsSQLName(table))
        return CString();
    CString probe;
    if (sql->IsHasTable(table, 1, &probe))
        return CString();
    // Only the engine's own answer on a missing table: a locked database or a dropped connection
    // says something else, and the site goes on.
    if (probe.Find(L"no such table") < 0 && probe.Find(L"doesn't exist") < 0)
        return CString();
    COXRecordSet answered;
    if (!sql->ReadQueryRecords(L"SELECT 1 AS ONE", &answered, 1, &probe))
        return CString();
    const CString title = sheet->GetSysResName();
    return CString(FormatText(
        SpiderServerText(L"ID_OVSPIDERSVR_SHEETGONE", L"表单“%s”的数据表 %s 已不存在，可能已被其他用户删除")
            .GetString(),
        (title.IsEmpty() ? table : title).GetString(), table.GetString()));
}

}  // namespace

// The sheet's title field (its field with TitleFlag), or null.
ISysTableField* TitleField(IResObject* sheet) {
    ISysTableFields* fields = sheet ? sheet->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        ISysTableField* field = list->GetAt(i);
        if (field && field->GetTitleFlag() && !field->GetPrimaryFlag())
            return field;
    }
    return nullptr;
}

// The saves of one page wait for each other here, from the check to the commit of the insert (the
// server of one application database is one process).
std::mutex& PageLock(const CString& hash) {
    static std::mutex locks[64];
    return locks[std::hash<std::wstring>{}(std::wstring(hash.GetString())) % 64];
}

// The title as the insert stores the text in the title column (cut to its size), through the
// builder's condition of an equal value, which cuts it so.
CString StoredTitle(ISQLBuilder* builder, ISysTableField* titleField, int kind, const CString& title) {
    CStringArray values;
    CString condition;
    if (title.IsEmpty() || !builder->BuildWhere(titleField, kind, title, 0, &condition, &values, nullptr) ||
        values.IsEmpty())
        return title;
    return values.GetAt(values.GetSize() - 1);
}

namespace {

// Takes the rows (key, title) of a page check until a title reads as one of the two keys.
class PageRecordSink : public IDbRowSink {
public:
    explicit PageRecordSink(const CString* keys) : m_keys(keys) {}
    int Columns(const std::vector<CString>& names) override { return names.size() >= 2 ? 1 : 0; }
    int Row(IDbRow& row) override {
        row.Text(1, m_text);
        if (!Matches(m_text))
            return 1;
        row.Text(0, m_text);
        found = COXStringHelper::ParseINT(m_text);
        return found > 0 ? 0 : 1;
    }
    bool Matches(const CString& title) const {
        const CString stored = RecordKeyText(title);
        return stored == m_keys[0] || stored == m_keys[1];
    }
    int found = 0;

private:
    const CString* m_keys;
    CString m_text;
};

}  // namespace

// The key of a stored record of the same page (URL hash) and title: 0 for none, -1 when the read
// failed (err has the text). Read inside the caller's write unit. The page's records are found by
// their URL hash (an indexed column) and their titles compared here, each side read as a record's
// key reads a text (RecordKeyText): a title an older build stored without the page's blank before
// a comma is the one read now. The title is taken as the insert stores it (cut to the column's
// size), so a long title finds its record, and also as an older build cut it. Only the titles that
// start as both keys do (RecordKeyLead) are read, one row at a time, up to the first that matches:
// a list page's records share its hash, and reading them all made a page of k records cost k*k/2.
int FindPageRecord(IResObject* sheet, const CString& hashColumn, ISysTableField* titleField,
                   const CString& hash, const CString& title, CString* err) {
    ISQLServer* service = GetSQLServer();
    ISQLBuilder* builder = GetSQLBuilder();
    ISQLClient* client = GetSQLClient();
    const CString key = sheet->GetTableDict()->GetKeyFieldName();
    const CString table = sheet->GetTableName();
    const CString titleColumn = titleField->GetFieldName();
    if (!service || !builder || !client || !COXStringHelper::IsSQLName(key) ||
        !COXStringHelper::IsSQLName(table) || !COXStringHelper::IsSQLName(hashColumn) ||
        !COXStringHelper::IsSQLName(titleColumn))
        return 0;
    const int kind = client->GetConnDatabaseType(1);
    const CString folded = RecordKeyText(title);
    const CString keys[] = {RecordKeyText(StoredTitle(builder, titleField, kind, title)),
                            RecordKeyText(StoredTitle(builder, titleField, kind, folded))};
    // A row matches either key: the start both leads share.
    const std::wstring lead = RecordKeyLead(keys[0]).str();
    const std::wstring other = RecordKeyLead(keys[1]).str();
    size_t shared = 0;
    while (shared < lead.size() && shared < other.size() && lead[shared] == other[shared])
        ++shared;
    CStringArray values;
    values.Add(hash);
    CString sql(FormatText(L"SELECT %s, %s FROM %s WHERE %s=?", key, titleColumn, table, hashColumn));
    CString startsWith;
    if (builder->BuildStartsWith(titleField, kind, lead.substr(0, shared).c_str(), &startsWith, &values))
        sql += L" AND " + startsWith;
    // On MariaDB a plain read sees no record another program is inserting: the check locks what it
    // read (and the gap where the record would be) until the insert commits.
    if (kind == 3)
        sql += L" FOR UPDATE";
    PageRecordSink sink(keys);
    const int read = service->ReadQueryRows(sql, values, sink, -1, err);
    if (read == 0)
        return -1;
    if (read > 0)
        return sink.found;
    // A service without streamed reads.
    COXRecordSet rows;
    if (!service->ReadQueryRecords(sql, values, &rows, -1, err))
        return -1;
    for (int i = 0; i < rows.GetCount(); ++i) {
        COXObject* row = rows.GetAt(i);
        if (sink.Matches(row->GetValue(titleColumn))) {
            const int found = COXStringHelper::ParseINT(row->GetValue(key));
            if (found > 0)
                return found;
        }
    }
    return 0;
}

namespace OvSpiderSvr {

CString RewriteCharset(const CString& html) {
    return COXStringEncoder::SetHtmlMetaCharset(html, L"gb2312");
}

}  // namespace OvSpiderSvr

int COvSpiderServer::AddNewSpiderRecord(int resId, int* newId, COXObject* record, int resPos, int userId,
                                        SNASHHTMLITEM* snap, CString* err, int* errorCode) {
    // No record lock: the SQL service runs the duplicate check and the insert in one write
    // transaction, which alone needs to exclude other writers; the rest runs in parallel.
    try {
        IComClientObject* metadata = GetClientObject();
        ISQLClient* sql = GetSQLClient();
        IResObject* sheet = metadata ? metadata->GetResObject(resId, resPos, nullptr) : nullptr;
        if (!sheet || !sql || !sheet->GetTableDict() || !record || !newId) {
            if (err)
                *err = FormatText(SpiderServerText(L"ID_OVSPIDERSVR_NORECORDRES",
                                                   L"未定义采集资源模板,资源编号=%d,资源位置=%d")
                                      .GetString(),
                                  resId, resPos)
                           .c_str();
            return 0;
        }
        g_AppLogger.LogDebug(L"===COvSpiderServer::AddNewSpiderRecord====Function in===\n");
        record->SetAt(L"PAM_RECORD_RECORDCODE", COXStringHelper::MakeDateTimeSequenceCode());
        record->SetAt(L"PAM_RECORD_ADDDATETIME", COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S"));
        record->SetAt(L"PAM_RECORD_UPDDATETIME", COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S"));
        if (COXStringHelper::ParseINT(record->GetValue(L"PAM_RECORD_USERID")) <= 0)
            record->SetAt(L"PAM_RECORD_USERID", COXStringHelper::toString(userId));
        for (const wchar_t* key : kRecordKeys) {
            CString column = OvSpiderSvr::ColumnParam(key);
            if (!column.IsEmpty())
                record->SetAt(column, record->GetValue(key));
        }
        if (SnapshotWanted(snap)) {
            CString folder = snap->strSnashPath;
            while (!folder.IsEmpty() && (folder.Right(1) == L"\\" || folder.Right(1) == L"/"))
                folder = folder.Left(folder.GetLength() - 1);
            if (!folder.IsEmpty()) {
                // A relative folder lies in the application folder, not the working folder.
                folder = COXAppUtility::GetAbsoluteFilePath(folder);
                COXAppUtility::CreateDerectory(folder);
                snap->strSnashPath = folder + L"/" + record->GetValue(L"PAM_RECORD_RECORDCODE") + L".htm";
            } else {
                snap->strSnashPath.Empty();
            }
        }
        if (m_recordHook && !m_recordHook(resId, snap, record, resPos, m_serverParam))
            return 0;
        if (SnapshotWanted(snap) && !snap->strSnashPath.IsEmpty()) {
            COXObject replaced;
            CString key, value;
            for (POSITION pos = record->GetStartPosition(); pos;) {
                record->GetNextAssoc(pos, key, value);
                if (value.Find(L"#SNASHFILEPATH#") >= 0) {
                    value.Replace(L"#SNASHFILEPATH#", snap->strSnashPath);
                    replaced.SetAt(key, value);
                }
            }
            record->Append(replaced);
        }
        // A record of a page already stored under the same title is a duplicate, whichever client
        // gathered it (two clients may gather one site at once): the check and the insert share
        // one write unit, and a unit of its own holds the page's lock until it has committed.
        // Without a URL hash, a title or a sheet column for them, only the sheet's own duplicate
        // fields decide.
        IRecordWriteUnit* unit = RecordWriteUnit();
        const CString hashColumn = OvSpiderSvr::ColumnParam(L"PAM_RECORD_URLHASH");
        ISysTableField* titleField = TitleField(sheet);
        const CString hash = record->GetValue(L"PAM_RECORD_URLHASH");
        const CString title = titleField ? record->GetValue(titleField->GetFieldName()) : CString();
        const bool pageCheck = unit && !sheet->GetDisableCheckExist() && !hashColumn.IsEmpty() &&
                               !hash.IsEmpty() && !title.IsEmpty();
        // Two programs storing the same record on MariaDB can meet in a deadlock, and the one rolled
        // back is asked to try again: a write of its own is taken again, and then finds the other's
        // record. Inside an enclosing unit the caller does that.
        const bool ownUnit = !(unit && unit->InWriteUnit());
        const COXObject prepared = *record;
        int result = 0;
        CString failure;
        for (int attempt = 1;; ++attempt) {
            if (attempt > 1) {
                *record = prepared;
                failure.Empty();
                if (errorCode)
                    *errorCode = 0;
            }
            std::unique_lock<std::mutex> pageHold;
            int found = 0;
            if (pageCheck) {
                if (ownUnit)
                    pageHold = std::unique_lock<std::mutex>(PageLock(hash));
                if (!unit->BeginWriteUnit(&failure)) {
                    if (err)
                        *err = failure;
                    return 0;
                }
                found = FindPageRecord(sheet, hashColumn, titleField, hash, title, &failure);
                // Nothing was written: a duplicate leaves an enclosing unit sound.
                if (found != 0)
                    unit->EndWriteUnit(found > 0 ? 1 : 0, nullptr);
                if (found > 0) {
                    if (err)
                        *err = FormatText(SpiderServerText(L"ID_OVSPIDERSVR_RECORDEXISTS", L"记录已存在: %s")
                                              .GetString(),
                                          title)
                                   .c_str();
                    if (errorCode)
                        *errorCode = 1;
                    return 0;
                }
            }
            if (found == 0) {
                // The insert takes the id once the duplicate check has passed, so a refused record
                // uses none.
                *newId = 0;
                result = sql->AddNewResTableRecord(resId, newId, record, 1, resPos, &failure, errorCode);
                if (pageCheck) {
                    CString endError;
                    const int ended = unit->EndWriteUnit(result ? 1 : 0, &endError);
                    if (result && ended != 1) {
                        failure = endError;
                        *newId = 0;
                        result = 0;
                    }
                }
            }
            if (pageHold.owns_lock())
                pageHold.unlock();
            if (result || !ownUnit || attempt >= kStoreTries || (errorCode && *errorCode == 1) ||
                failure.Find(L"try restarting transaction") < 0)
                break;
            g_AppLogger.LogInfo(L"AddNewSpiderRecord: taken again after %s", failure);
            PauseBeforeTakingAgain(attempt);
        }
        if (!result && !(errorCode && *errorCode != 0)) {
            const CString gone = SheetGoneText(sheet);
            if (!gone.IsEmpty()) {
                g_AppLogger.LogWarn(L"AddNewSpiderRecord: %s (%s)", gone, failure);
                failure = gone;
                if (errorCode)
                    *errorCode = kRecordSheetGone;
            }
        }
        if (!result && err)
            *err = failure;
        if (result) {
            if (SnapshotWanted(snap))
                snap->strSnashHtml = OvSpiderSvr::RewriteCharset(snap->strSnashHtml);
            // Inside a write unit the record is not stored until the unit commits: its notice and
            // snapshot wait for that.
            std::function<void()> after;
            if (m_recordNotify) {
                after = [notify = m_recordNotify, param = m_serverParam, resId, id = *newId, copy = *record,
                         resPos]() mutable { notify(resId, id, &copy, resPos, param); };
            }
            if (SnapshotWanted(snap) && !snap->strSnashPath.IsEmpty()) {
                after = [before = std::move(after), path = snap->strSnashPath, html = snap->strSnashHtml]() {
                    if (before)
                        before();
                    COXAppUtility::WriteToFile(path, html);
                };
            }
            IRecordWriteUnit* unit = RecordWriteUnit();
            if (after && unit && unit->InWriteUnit())
                t_afterCommit.push_back(std::move(after));
            else if (after)
                after();
        }
        return result;
    } catch (...) {
        if (err)
            *err = L"Spider Server Error in function :AddNewSpiderRecord";
        g_AppLogger.LogError(L"Spider Server Error in function :AddNewSpiderRecord.");
        return 0;
    }
}

int COvSpiderServer::BeginRecordUnit(int grouped, CString* err) {
    IRecordWriteUnit* unit = RecordWriteUnit();
    if (!unit)
        return 0;
    const int opened = grouped ? unit->BeginGroupedUnit(err) : unit->BeginWriteUnit(err);
    return opened ? 1 : -1;
}

int COvSpiderServer::EndRecordUnit(int commit, CString* err) {
    IRecordWriteUnit* unit = RecordWriteUnit();
    if (!unit)
        return 0;
    const int ended = unit->EndWriteUnit(commit, err);
    if (unit->InWriteUnit())
        return ended;
    std::vector<std::function<void()>> after;
    after.swap(t_afterCommit);
    if (ended == 1) {
        for (std::function<void()>& step : after)
            step();
    }
    return ended;
}

int COvSpiderServer::AddSpiderAttachment(COXObject* values, int userId, CString* err) {
    (void)userId;
    // No record lock: the row may be written inside the record's write unit, and the unit's
    // writer lock must never wait for a lock held by a thread that waits for that writer.
    try {
        int resId = AttachmentResId();
        if (resId <= 0) {
            if (err)
                *err = SpiderServerText(L"ID_OVSPIDERSVR_NOATTACHMENTRESID",
                                        L"Spider Attachment Resource template ID=0");
            return 0;
        }
        ISQLClient* sql = GetSQLClient();
        if (!sql || !values)
            return 0;
        for (const AttachmentColumn& column : kAttachmentColumns) {
            CString name = OvSpiderSvr::ColumnParam(column.setting);
            if (!name.IsEmpty())
                values->SetAt(name, values->GetValue(column.property));
        }
        int newId = 0;
        return sql->AddNewResTableRecord(resId, &newId, values, 1, AttachmentResPos(), err, nullptr);
    } catch (...) {
        if (err)
            *err = L"Spider server has unknow error in AddSpiderAttachment.";
        g_AppLogger.LogError(L"Spider server has unknow error in AddSpiderAttachment.");
        return 0;
    }
}

int COvSpiderServer::PutSpiderAttachment(int attId, const wchar_t* path, int saveToDb, int compact,
                                         int userId, CString* err) {
    (void)userId;
    ScopedLock<CMutex> lock(m_recordLock);
    try {
        int resId = AttachmentResId();
        int resPos = AttachmentResPos();
        ISQLClient* sql = GetSQLClient();
        if (!sql)
            return 0;
        CString file = path ? path : L"";
        if (saveToDb && file.IsEmpty()) {
            if (err)
                *err = SpiderServerText(L"ID_SPIDERSEVER_NOATTFILEPATH", L"附件所在路径为空");
            return 0;
        }
        CString flagColumn = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_DOWNLOADFLAGFIELD");
        const CString sizeColumn = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_FILESIZEFIELD");
        // Taken before a file stored in the database is removed.
        std::error_code noSize;
        const auto bytes = file.IsEmpty() ? 0 : std::filesystem::file_size(file.ToUtf8().GetString(), noSize);
        COXObject values;
        auto markDone = [&]() {
            if (flagColumn.IsEmpty())
                return true;
            values.SetAt(flagColumn, L"1");
            if (!sizeColumn.IsEmpty() && !file.IsEmpty() && !noSize)
                values.SetAt(sizeColumn, COXStringHelper::toString(static_cast<LONGLONG>(bytes)));
            return sql->UpdateResTableRecord(resId, attId, &values, 1, resPos, err, nullptr) != 0;
        };
        if (!saveToDb)
            return markDone() ? 1 : 0;
        FILETRANSINFO item;
        item.ResID = resId;
        item.ResInstID = attId;
        item.SQLExePos = 1;
        item.ResAtPos = resPos;
        item.BlobDataField = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_BLOBFIELD");
        item.SavePathField = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_SAVEPATHFIELD");
        item.FileNameField = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_FILENAMEFIELD");
        item.SaveModeField = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_SAVEMODEFIELD");
        item.CompactFlagField = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_COMPACTFLAGFIELD");
        item.SaveMode = 1;
        item.CompactFlag = compact;
        item.LocalPath = file;
        item.FileName = COXAppUtility::GetFileNameFromFilePath(file);
        IFileTransClient* files = GetFileTransClient();
        // The row is marked done only once its file is in the database: a kill between the two
        // leaves it pending, and the file is stored again at the next start.
        if (files && files->SaveFileToDatabase(&item, err, 0, nullptr)) {
            if (!markDone())
                return 0;
            std::remove(file.ToUtf8().GetString());
            return 1;
        }
        if (!flagColumn.IsEmpty()) {
            values.SetAt(flagColumn, L"0");
            sql->UpdateResTableRecord(resId, attId, &values, 1, resPos, nullptr, nullptr);
        }
        return 0;
    } catch (...) {
        if (err)
            *err = L"Spider server has unknow error in PutSpiderAttachment.";
        return 0;
    }
}

int COvSpiderServer::SetSpiderAttachmentFailed(int attId, CString* err) {
    ScopedLock<CMutex> lock(m_recordLock);
    try {
        CString counter = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_DOWNLOADFAILEDCOUNT");
        if (counter.IsEmpty())
            return 1;
        IComClientObject* metadata = GetClientObject();
        ISQLClient* sql = GetSQLClient();
        IResObject* res =
            metadata ? metadata->GetResObject(AttachmentResId(), AttachmentResPos(), err) : nullptr;
        if (!res || !sql || !res->GetTableDict())
            return 0;
        CString table = res->GetTableDict()->GetTableName();
        CString key = res->GetTableDict()->GetKeyFieldName();
        if (!COXStringHelper::IsSQLName(table) || !COXStringHelper::IsSQLName(key))
            return 0;
        CStringArray bound;
        bound.Add(COXStringHelper::toString(attId));
        CString statement =
            FormatText(L"UPDATE %s SET %s=%s+1 WHERE %s=?", table, counter, counter, key).c_str();
        return sql->ExecuteSQL(statement, bound, 1, err, nullptr);
    } catch (...) {
        return 0;
    }
}

int COvSpiderServer::UpdateSpiderAttachment(int attId, COXObject* values, CString* err) {
    ScopedLock<CMutex> lock(m_recordLock);
    try {
        if (!values || values->GetCount() == 0)
            return 0;
        ISQLClient* sql = GetSQLClient();
        if (!sql)
            return 0;
        return sql->UpdateResTableRecord(AttachmentResId(), attId, values, 1, AttachmentResPos(), err,
                                         nullptr);
    } catch (...) {
        return 0;
    }
}

int COvSpiderServer::ReadSpiderPendingAttachments(int siteId, int sheetId, int sheetPos, int maxFailures,
                                                  COXRecordSet* rows, CString* err) {
    ScopedLock<CMutex> lock(m_recordLock);
    try {
        IComClientObject* metadata = GetClientObject();
        ISQLClient* sql = GetSQLClient();
        if (!metadata || !sql || !rows)
            return 0;
        const CString flag = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_DOWNLOADFLAGFIELD");
        const CString address = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_FILEURLFIELD");
        // Without a download flag nothing is known to be pending.
        if (AttachmentResId() <= 0 || flag.IsEmpty() || address.IsEmpty())
            return 1;
        CString table, key;
        if (!TableOf(metadata->GetResObject(AttachmentResId(), AttachmentResPos(), err), table, key)) {
            if (err && err->IsEmpty())
                *err = L"no attachment table";
            return 0;
        }
        CString query =
            FormatText(L"SELECT * FROM %s WHERE (%s IS NULL OR %s <> ?)", table, flag, flag).c_str();
        CStringArray bound;
        bound.Add(L"1");
        const CString mode = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_SAVEMODEFIELD");
        if (!mode.IsEmpty()) {
            query += FormatText(L" AND (%s IS NULL OR %s <> ?)", mode, mode).c_str();
            bound.Add(L"2");
        }
        const CString failures = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_DOWNLOADFAILEDCOUNT");
        if (!failures.IsEmpty() && maxFailures > 0) {
            query += FormatText(L" AND (%s IS NULL OR %s < ?)", failures, failures).c_str();
            bound.Add(COXStringHelper::toString(maxFailures));
        }
        const CString siteColumn = OvSpiderSvr::ColumnParam(L"PAM_RECORD_SITEID");
        bool ofSite = false;
        if (sheetId > 0) {
            const CString sheetColumn = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_SHEETIDFIELD");
            if (!sheetColumn.IsEmpty()) {
                query += FormatText(L" AND %s = ?", sheetColumn).c_str();
                bound.Add(COXStringHelper::toString(sheetId));
            }
            const CString recordColumn = OvSpiderSvr::ColumnParam(L"PAM_RECORDATT_RECORDIDFIELD");
            CString sheetTable, sheetKey;
            if (!recordColumn.IsEmpty() &&
                TableOf(metadata->GetResObject(sheetId, sheetPos, nullptr), sheetTable, sheetKey)) {
                query +=
                    FormatText(L" AND %s IN (SELECT %s FROM %s", recordColumn, sheetKey, sheetTable).c_str();
                if (!siteColumn.IsEmpty()) {
                    query += FormatText(L" WHERE %s = ?", siteColumn).c_str();
                    bound.Add(COXStringHelper::toString(siteId));
                    ofSite = true;
                }
                query += L")";
            }
        }
        query += FormatText(L" ORDER BY %s", key).c_str();
        COXRecordSet found;
        if (!sql->ReadQueryRecords(query, bound, &found, 1, err))
            return 0;
        SiteSheets sheets;
        for (int i = 0; i < found.GetCount(); ++i) {
            COXObject* row = found.GetAt(i);
            auto* pending = new COXObject;
            pending->SetAt(L"AttID", row->GetValue(key));
            for (const AttachmentColumn& column : kAttachmentColumns) {
                CString name = OvSpiderSvr::ColumnParam(column.setting);
                if (!name.IsEmpty())
                    pending->SetAt(column.property, row->GetValue(name));
            }
            // The site of the row's record, so its file is fetched as that site's.
            const int rowSite = ofSite ? siteId : RecordSiteId(siteColumn, *pending, sheets);
            pending->SetAt(L"SiteID", COXStringHelper::toString(rowSite));
            rows->Add(pending);
        }
        return 1;
    } catch (...) {
        if (err)
            *err = L"Spider server has unknow error in ReadSpiderPendingAttachments.";
        return 0;
    }
}
