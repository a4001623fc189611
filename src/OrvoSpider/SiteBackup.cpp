// The site backup file: chosen sites with their sheets, gathered fields and channels, written as
// a zip archive with one entry "sites.xml" (the UTF-8 document ROOT > SITECOUNT, SPIDERSITE_ITEM*)
// and read back into the same or another installation. The restore also reads the site grid's
// backup, whose one SPIDERSITE_ITEM holds all its sites.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoSpider/ClientProgress.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/SiteReset.h"

namespace SpiderClient {

namespace {

// Moves sites between installations as one XML document in a zip file. Backup and restore both run
// inside RunSiteTask, which supplies the action context and starts the follow-up acts only when
// the body returns a count. The backup reads each site, adds its sheets, fields and channel with
// the names of the channel's parents, and writes the file at the end. The restore parses the whole
// file first, then makes the sheets, the channel path and the channel, and last saves the site
// with the new ids, since each step needs the ids of the one before. ItemRestore remembers new
// sheets, so that a failed item can take them back.
constexpr wchar_t kBackupEntry[] = L"sites.xml";
// 256 shifted left by 20 is 268435456 bytes. It bounds the unpacked size of the entry when the
// SITEBACKUPMAXBYTES setting is absent or not positive.
constexpr long long kDefaultBackupMaxBytes = 256ll << 20;

struct ReleaseSite {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};
using SitePtr = std::unique_ptr<IOXSpiderSite, ReleaseSite>;

IResObject* ResourceByCode(const wchar_t* code, int position) {
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObjectByCode(code, position, nullptr) : nullptr;
}

IResObject* ResourceById(int id, int position) {
    IComClientObject* metadata = GetClientObject();
    return metadata && id > 0 ? metadata->GetResObject(id, position, nullptr) : nullptr;
}

// Empty when the resource or its table dictionary is missing, so callers test the text and not two
// pointers.
CString KeyField(IResObject* resource) {
    return resource && resource->GetTableDict() ? resource->GetTableDict()->GetKeyFieldName() : CString();
}

CString CodeField(IResObject* resource) {
    return resource && resource->GetTableDict() ? resource->GetTableDict()->GetCodeFieldName() : CString();
}

// The bag of a property-bag text; empty when it does not read.
COXObject ParseBag(const CString& text) {
    COXObject bag;
    if (!text.IsEmpty())
        COXStringHelper::ParseProperty(text, &bag, 1);
    return bag;
}

// The row of the register (template at position 0, rows in the application database).
bool ReadRegisterRow(IResObject* reg, int id, COXObject& row) {
    ISQLClient* sql = GetSQLClient();
    CString error;
    return reg && sql && id > 0 && sql->ReadResTableRecord(reg->GetSYSRESID(), id, 1, 0, &row, &error);
}

// Writes the sheet's register row and its gathered fields' register rows into the element.
void WriteSheet(COXMarkup& document, const wchar_t* element, IResObject* sheet) {
    IResObject* sheetReg = ResourceByCode(L"RES_SYSSHEETINFO", 0);
    IResObject* fieldReg = ResourceByCode(L"RES_SYSFIELDINFO", 0);
    COXObject info;
    // When the register row cannot be read, the names from the metadata stand in for it, so the
    // element still tells which sheet it is. The field rows below do the same.
    if (!ReadRegisterRow(sheetReg, sheet->GetSYSRESID(), info)) {
        info.SetAt(L"SHEETNAME", sheet->GetTableName());
        info.SetAt(L"SHEETTITLE", sheet->GetSysResName());
    }
    document.AddElem(element);
    document.IntoElem();
    // The row goes in as the element's text, a property bag of its own, and RestoreSheet reads it
    // back with ParseBag.
    document.AddElem(L"SHEETINFO", info.ToXML());
    document.AddElem(L"SHEETFIELDS");
    document.IntoElem();
    ISysTableFields* list = sheet->GetTableFields();
    CArray<ISysTableField*>* fields = list ? list->GetFields() : nullptr;
    for (INT_PTR i = 0; fields && i < fields->GetSize(); ++i) {
        ISysTableField* field = fields->GetAt(i);
        // Fields without SPIDERFLAG are not written.
        if (!field || !COXStringHelper::ParseBOOL(field->GetProp(L"SPIDERFLAG").GetString()))
            continue;
        COXObject row;
        if (!ReadRegisterRow(fieldReg, field->GetFieldID(), row)) {
            row.SetAt(L"FIELDNAME", field->GetFieldName());
            row.SetAt(L"FIELDTITLE", field->GetFieldChnName());
        }
        document.AddElem(L"FIELD_ITEM", row.ToXML());
    }
    // Leaves SHEETFIELDS and then the sheet element, so the document stands where the caller had
    // it and the next element becomes a sibling.
    document.OutOfElem();
    document.OutOfElem();
}

// TRUE when the text is one SELECT statement: it starts with "SELECT" and holds no ";", "--" or
// "/*" outside quoted literals.
bool IsOneSelect(const CString& text) {
    CString sql = text;
    sql.Trim();
    // The word must end after six letters: "SELECT * FROM T" and "SELECT*FROM T" pass, "SELECTED"
    // does not.
    if (sql.Left(6).CompareNoCase(L"SELECT") != 0 ||
        (sql.GetLength() > 6 && !iswspace(sql[6]) && sql[6] != L'*'))
        return false;
    return COXStringHelper::IsOneSQLStatement(sql) != 0;
}

// Writes the bytes as the backup file: a temporary file beside the target (mode 0600), renamed
// onto it when whole. On failure the temporary file is removed and the target is unchanged.
bool WriteBackupFile(const CString& target, const CStringA& bytes) {
    const std::filesystem::path path = ToFsPath(target);
    std::random_device random;
    // The temporary file lies in the target's own folder because a rename replaces a file in one
    // step only within one file system. A target "a.zip" gives a name such as "a.zip.123.tmp";
    // with O_EXCL, a name already taken makes the open fail and nothing is overwritten.
    const std::filesystem::path temporary =
        path.parent_path() / (path.filename().string() + "." + std::to_string(random()) + ".tmp");
    const CString temporaryName = FromFsPath(temporary);
    std::error_code code;
    // The file holds log-on and proxy passwords: only its owner reads it, from the start.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    // The mode is set again after zipping, since the archive is written by name and the file
    // created above may have been replaced.
    bool written =
        CZipFile::ZipString(bytes, temporaryName, kBackupEntry) == 1 && ::chmod(temporary.c_str(), 0600) == 0;
    if (written) {
        std::filesystem::rename(temporary, path, code);
        written = !code;
    }
    if (!written)
        std::filesystem::remove(temporary, code);
    return written;
}

}  // namespace

// Describes the parents of a channel item as text, since their ids mean nothing in another
// installation. The topmost parent comes first and the item itself is left out. Each entry is
// name, sheet id and legend id: "World,12,3;Europe,15,4" for an item below Europe, which is below
// World. The result is empty for an item at the top.
CString CSpiderClientExp::GetItemParentNames(int resId, int position, int itemId) {
    IResObject* items = ResourceById(resId, position);
    ISQLClient* sql = GetSQLClient();
    const CString table = items ? items->GetTableName() : CString();
    const CString key = KeyField(items);
    // Table and key names are put into the SQL text, where they cannot be bound as values, so they
    // must pass as SQL names. The id is bound through "?".
    if (!sql || !COXStringHelper::IsSQLName(table) || !COXStringHelper::IsSQLName(key))
        return CString();
    CStringArray values;
    values.Add(COXStringHelper::toString(itemId));
    int parent = sql->ReadIntegerField(FormatText(L"SELECT PARENTID FROM %s WHERE %s=?", table, key).c_str(),
                                       values, L"PARENTID", 1, nullptr);
    CStringArray chain;
    // A loop in the parents ends the walk.
    for (int guard = 0; parent > 0 && guard < 1000; ++guard) {
        COXObject row;
        values.RemoveAll();
        values.Add(COXStringHelper::toString(parent));
        if (!sql->ReadQueryRecord(
                FormatText(L"SELECT PARENTID,ITEMNAME,SHEETID,LEGENDID FROM %s WHERE %s=?", table, key)
                    .c_str(),
                values, &row, 1, nullptr) ||
            (row.GetValue(L"ITEMNAME").IsEmpty() && row.GetValue(L"PARENTID").IsEmpty()))
            break;
        // Comma and semicolon separate the parts and the entries, so a name must not contain them:
        // "News, local" becomes "News local".
        CString name = row.GetValue(L"ITEMNAME");
        name.Remove(L',');
        name.Remove(L';');
        // The walk goes upward from the item, so each new parent is put in front of those found
        // before.
        chain.InsertAt(
            0, CString(FormatText(L"%s,%s,%s", name, row.GetValue(L"SHEETID"), row.GetValue(L"LEGENDID"))));
        parent = COXStringHelper::ParseINT(row.GetValue(L"PARENTID"));
    }
    return COXStringHelper::Union(L";", chain);
}

// Walks the text of GetItemParentNames from the top down, reusing or adding one item per entry,
// and returns the id of the last one. With "World,12,3;Europe,15,4", World is looked up with
// PARENTID 0; if it is found or added as 70, Europe is looked up with PARENTID 70, and its id is
// returned. The result is 0 when there is nothing to do or an item cannot be added.
int CSpiderClientExp::RestoreItemParentPath(int resId, int position, const wchar_t* names, int oldSheetId,
                                            int newSheetId) {
    IResObject* items = ResourceById(resId, position);
    ISQLClient* sql = GetSQLClient();
    if (!names || !*names || !sql || !items || items->GetTableName().IsEmpty() || KeyField(items).IsEmpty())
        return 0;
    IResObject* newsSheet = ResourceByCode(L"TBLTEXTSHEET", 1);
    int parent = 0;
    CStringArray entries;
    COXStringHelper::Split(names, L";", entries);
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        if (entries[i].IsEmpty())
            continue;
        CStringArray parts;
        COXStringHelper::Split(entries[i], L",", parts);
        if (parts.GetSize() != 3)
            continue;
        int sheetId = newSheetId;
        // An entry that used the old sheet gets the new one; others get the news sheet if there is
        // one. With old sheet 12 and new sheet 40, World (12) gets 40 and Europe (15) the id of
        // TBLTEXTSHEET, or 40 without it.
        if (COXStringHelper::ParseINT(parts[1]) != oldSheetId && newsSheet)
            sheetId = newsSheet->GetSYSRESID();
        COXObject row;
        row.SetAt(L"SHEETID", COXStringHelper::toString(sheetId));
        row.SetAt(L"PARENTID", COXStringHelper::toString(parent));
        row.SetAt(L"LEGENDID", parts[2]);
        row.SetAt(L"ITEMNAME", parts[0]);
        int found = 0;
        CString error;
        // The row searched for is the one that would be added, parent included. Restoring again
        // therefore finds the path made before and does not build a second one.
        if (sql->CheckIsHasRecord(resId, position, 1, &row, 1, &found, &error) && found > 0) {
            parent = found;
            continue;
        }
        int added = 0;
        if (!sql->AddNewResTableRecord(resId, &added, &row, 1, position, &error, nullptr))
            return 0;
        parent = added;
    }
    return parent;
}

// The shared frame of backup and restore. The body returns a count, or nothing when the task
// failed or had nothing to do; then the result is 0 and no follow-up act runs. A count of 0 is
// still a success.
int CSpiderClientExp::RunSiteTask(const wchar_t* paramsXml, const wchar_t* countKey, const wchar_t* failure,
                                  const SiteTaskBody& body) {
    int result = 0;
    try {
        const CString answer = RunActionFrame(paramsXml, [&](ISysActInstContext& context) -> CString {
            // Read before the body runs, so the follow-up acts are the ones named at the start,
            // whatever the body does to the context.
            const CString after = context.GetParam(L"PAM_AFTERACTINSTIDS", 1);
            COXObject args;
            const std::optional<int> count = body(context, args);
            if (!count)
                return CString();
            args.SetAt(countKey, COXStringHelper::toString(*count));
            RunActInstIDs(after, &args, &context);
            // Set after the follow-up acts, so an exception in them also gives 0.
            result = 1;
            return CString();
        });
        if (!answer.IsEmpty())
            g_AppLogger.LogError(L"Site task ended with: %s", answer);
    } catch (...) {
        g_AppLogger.LogError(L"%s", failure);
        return 0;
    }
    return result;
}

int CSpiderClientExp::BackupSpiderSites(const wchar_t* job, const wchar_t* params) {
    return RunSiteTask(
        params, L"PAM_BACKUPSITECOUNT", L"Backup spider sites to file unknown error.",
        [&](ISysActInstContext& context, COXObject&) -> std::optional<int> {
            const COXObject bag = ParseBag(job ? job : L"");
            const CString path = bag.GetValue(L"PAM_BACKUPFILEPATH");
            IResObject* sites = ResourceByCode(L"RES_SYSSPIDERSITE", 0);
            ISpiderObject* facade = GetSpiderObject();
            ISQLClient* sql = GetSQLClient();
            if (path.IsEmpty() || KeyField(sites).IsEmpty() || !facade || !sql) {
                g_AppLogger.LogError(
                    L"Backup spider sites: no file, no site template with a key field, or no "
                    L"spider facade");
                return std::nullopt;
            }
            const int position = context.GetIntParam(L"PAM_SITEATPOSTION", 1);
            const bool withItems = context.GetIntParam(L"PAM_NEEDBACKUPITEM", 1) != 0;
            const int itemResId = context.GetIntParam(L"PAM_ITEMIDRESID", 1);
            const int itemResPos = context.GetIntParam(L"PAM_ITEMIDRESPOS", 1);
            CString idText;
            // Method 0 takes the list of site ids as given; other values run the caller's query,
            // which must be a single SELECT, and join the ids it yields into the same kind of
            // list.
            if (context.GetIntParam(L"PAM_BACKUPMETHOD", 1) == 0) {
                idText = context.GetParam(L"PAM_SPIDERSITEIDS", 1);
            } else {
                const CString query = context.GetParam(L"PAM_LOADSITESQL", 1);
                if (!IsOneSelect(query)) {
                    g_AppLogger.LogError(L"Backup spider sites: PAM_LOADSITESQL is not one SELECT statement");
                    return std::nullopt;
                }
                CUIntArray ids;
                CString error;
                if (!sql->ReadIntegerFields(query, KeyField(sites), position, &ids, &error)) {
                    g_AppLogger.LogError(L"Backup spider sites: %s", error);
                    return std::nullopt;
                }
                CStringArray texts;
                for (INT_PTR i = 0; i < ids.GetSize(); ++i)
                    texts.Add(COXStringHelper::toString(static_cast<int>(ids[i])));
                idText = COXStringHelper::Union(L",", texts);
            }
            CStringArray pieces;
            COXStringHelper::Split(idText, L",", pieces);
            if (idText.IsEmpty() || pieces.GetSize() == 0)
                return std::nullopt;
            const int total = static_cast<int>(pieces.GetSize());
            COXMarkup document;
            document.AddElem(L"ROOT");
            document.IntoElem();
            // The number of ids asked for, written before a site is read. An id that is not
            // positive or has no site is passed over later, so the document can hold fewer items
            // than this.
            document.AddElem(L"SITECOUNT", total);
            int count = 0;
            {
                CClientProgress progress(
                    *this, GetSpiderLangText(L"ID_SPIDERMOD_BACKUPSPIDERSITE", L"正在备份采集站点..."),
                    total);
                for (int i = 0; i < total; ++i) {
                    // Cancelling ends the loop but not the backup: the sites written so far still
                    // go into the file.
                    if (!progress.Step(i + 1))
                        break;
                    const int id = COXStringHelper::ParseINT(pieces[i]);
                    if (id <= 0)
                        continue;
                    CString error;
                    SitePtr site(facade->ReadSpiderSiteInfo(id, position, &error));
                    if (!site)
                        continue;
                    document.AddElem(L"SPIDERSITE_ITEM");
                    document.IntoElem();
                    document.AddElem(L"SPIDERSITE", site->SaveToXML());
                    IResObject* sheet = ResourceById(site->GetSYSRESID(), site->GetResAtPos());
                    // A site without a sheet keeps just its SPIDERSITE element and is not counted.
                    // The item must be closed here, because continue passes over the closing call
                    // at the end of the loop.
                    if (!sheet) {
                        document.OutOfElem();
                        continue;
                    }
                    WriteSheet(document, L"SPIDERSHEET", sheet);
                    if (IResObject* subSheet = ResourceById(site->GetSubSheetID(), site->GetResAtPos()))
                        WriteSheet(document, L"SPIDERSUBSHEET", subSheet);
                    if (withItems) {
                        COXObject item;
                        if (sql->ReadResTableRecord(itemResId, site->GetUSERITEMID(), 1, itemResPos, &item,
                                                    &error)) {
                            // Added to the channel's row as an extra key, which RestoreSpiderSites
                            // takes out again before it stores the row.
                            item.SetAt(L"PARENTNAMES",
                                       GetItemParentNames(itemResId, itemResPos, site->GetUSERITEMID()));
                            document.AddElem(L"ITEMINFO", item.ToXML());
                        }
                    }
                    document.OutOfElem();
                    ++count;
                }
            }
            document.OutOfElem();
            // The file is written once, after the loop, so an existing backup stays in place until
            // the new document is complete.
            if (!WriteBackupFile(path, document.GetDoc().ToUtf8())) {
                g_AppLogger.LogError(
                    L"Backup spider sites to file unknown error. The file %s was not written", path);
                return std::nullopt;
            }
            return count;
        });
}

namespace {

// What one restored item made: the sheets that did not exist before (deleted again when the item
// fails).
struct ItemRestore {
    // Holds ids in the order of making, main sheet before sub sheet. Sheets that already existed
    // are not entered, so Rollback cannot delete them.
    std::vector<int> madeSheets;
    void Rollback() {
        ISpiderObject* facade = CSpiderClientExp::GetSpiderObject();
        // Goes backward, so the sheet made last is deleted first. A sheet that cannot be deleted
        // is logged and the others are still tried.
        for (auto it = madeSheets.rbegin(); facade && it != madeSheets.rend(); ++it) {
            CString error;
            if (!facade->DeleteSpiderSheet(*it, &error))
                g_AppLogger.LogError(L"Restore spider site: the sheet %d made for a failed item stays: %s",
                                     *it, error);
        }
        madeSheets.clear();
    }
};

// Whether the sheet register holds a sheet of the table name.
bool RegisterHasSheet(IResObject* sheetDict, const CString& codeField, const CString& tableName) {
    ISQLClient* sql = GetSQLClient();
    const CString table = sheetDict ? sheetDict->GetTableName() : CString();
    if (!sql || !COXStringHelper::IsSQLName(table) || !COXStringHelper::IsSQLName(codeField))
        return false;
    CStringArray values;
    values.Add(tableName);
    return sql->ReadIntegerField(
               FormatText(L"SELECT COUNT(*) AS N FROM %s WHERE %s=?", table, codeField).c_str(), values, L"N",
               1, nullptr) > 0;
}

// Restores the sheet element the document is in (SPIDERSHEET or SPIDERSUBSHEET): the new sheet's
// id, -1 when the restore must end (logged), 0 when there was nothing to make.
int RestoreSheet(COXMarkup& document, IResObject* sheetDict, IResObject* fieldDict, ItemRestore& made) {
    // Both searches below start from this mark, so SHEETFIELDS is found whatever the search for
    // SHEETINFO did to the position.
    document.SavePos(L"sheet");
    CString info;
    if (document.FindElem(L"SHEETINFO"))
        info = document.GetData();
    if (info.IsEmpty())
        return 0;
    COXObject sheetBag = ParseBag(info);
    const CString codeField = CodeField(sheetDict);
    const CString tableName = codeField.IsEmpty() ? CString() : sheetBag.GetValue(codeField);
    if (tableName.IsEmpty()) {
        g_AppLogger.LogError(L"Resotre spider site to no spider table name");
        return -1;
    }
    ISpiderObject* facade = CSpiderClientExp::GetSpiderObject();
    if (!facade)
        return -1;
    // Has to be asked before AddNewSpiderSheet: afterwards the register would hold the name either
    // way, and a sheet that was already there would count as made by this item.
    const bool existed = RegisterHasSheet(sheetDict, codeField, tableName);
    int sheetId = 0;
    CString error;
    if (!facade->AddNewSpiderSheet(&sheetBag, &sheetId, &error) || sheetId <= 0) {
        g_AppLogger.LogError(L"Restore spider site: the sheet %s cannot be made: %s", tableName, error);
        return -1;
    }
    // Entered before the fields are added, so a field that fails takes the new sheet back too.
    if (!existed)
        made.madeSheets.push_back(sheetId);
    document.RestorePos(L"sheet");
    if (fieldDict && document.FindElem(L"SHEETFIELDS") && document.IntoElem()) {
        const CString sheetKey = KeyField(sheetDict);
        const CString fieldCode = CodeField(fieldDict);
        while (document.FindElem(L"FIELD_ITEM")) {
            // The stored field still names the sheet of the installation it came from. Its sheet
            // key is overwritten with the new id and its own key removed, so no old id goes into
            // the new record.
            COXObject field = ParseBag(document.GetData());
            if (!sheetKey.IsEmpty())
                field.SetAt(sheetKey, COXStringHelper::toString(sheetId));
            if (fieldCode.IsEmpty() || field.GetValue(fieldCode).IsEmpty()) {
                g_AppLogger.LogError(L"Resotre spider site to no spider table field name");
                return -1;
            }
            field.RemoveKey(KeyField(fieldDict));
            int fieldId = 0;
            if (!facade->AddNewSheetField(&field, sheetId, &fieldId, &error)) {
                g_AppLogger.LogError(L"%s", error);
                return -1;
            }
        }
        document.OutOfElem();
    }
    return sheetId;
}

}  // namespace

// Returns 1 when the restore ran to its end, even if single sites were refused or the user
// cancelled, and 0 when it stopped early. The saved and refused numbers go to the follow-up acts
// as parameters.
int CSpiderClientExp::RestoreSpiderSites(const wchar_t* job, const wchar_t* params) {
    return RunSiteTask(
        params, L"PAM_RESTORESITECOUNT", L"Restore spider site from file unknown error.",
        [&](ISysActInstContext& context, COXObject& args) -> std::optional<int> {
            const COXObject bag = ParseBag(job ? job : L"");
            const CString path = bag.GetValue(L"PAM_RESOTREFILEPATH");
            ISpiderObject* facade = GetSpiderObject();
            ISQLClient* sql = GetSQLClient();
            if (path.IsEmpty() || !ResourceByCode(L"RES_SYSSPIDERSITE", 0) || !facade || !sql) {
                g_AppLogger.LogError(L"Restore spider sites: no file, no site template or no spider facade");
                return std::nullopt;
            }
            const int position = context.GetIntParam(L"PAM_SITEATPOSTION", 1);
            const bool withItems = context.GetIntParam(L"PAM_NEEDRESTOREITEM", 1) != 0;
            const int itemResId = context.GetIntParam(L"PAM_ITEMIDRESID", 1);
            const int itemResPos = context.GetIntParam(L"PAM_ITEMIDRESPOS", 1);
            IResObject* sheetDict = ResourceById(context.GetIntParam(L"PAM_SHEETIDRESID", 1),
                                                 context.GetIntParam(L"PAM_SHEETIDRESPOS", 1));
            IResObject* fieldDict = ResourceById(context.GetIntParam(L"PAM_FIELDIDRESID", 1),
                                                 context.GetIntParam(L"PAM_FIELDIDRESPOS", 1));
            // Null when channels are not wanted, which switches off the whole ITEMINFO step below.
            IResObject* items = withItems ? ResourceById(itemResId, itemResPos) : nullptr;

            // A file that is no readable backup makes nothing, and the user is told so: the
            // follow-up acts, which say what was restored, do not run.
            const auto damaged = [&path](const CString& reason) -> std::optional<int> {
                g_AppLogger.LogError(L"Restore spider site from XML error:%s", reason);
                IOXWinApp* app = GetAppInterface();
                if (IGuiHost* host = app ? app->GetGuiHost() : nullptr)
                    host->MessageBox(
                        host->GetMainWindow(),
                        FormatText(GetSpiderLangText(L"ID_SPIDERMOD_BADBACKUPFILE",
                                                     L"文件%s不是完好的站点备份文件，没有恢复任何站点：%s")
                                       .GetString(),
                                   path, reason)
                            .c_str(),
                        GetSpiderLangText(L"ID_SPIDERMOD_RESTORETITLE", L"恢复站点"), MB_OK | MB_ICONERROR);
                return std::nullopt;
            };
            // The whole document is read and parsed before anything is made.
            long long bound = COXStringHelper::ParseINT(
                GetAppSysParam(L"SITEBACKUPMAXBYTES", CString(FormatText(L"%lld", kDefaultBackupMaxBytes))));
            // A missing or unreadable number must not turn into a bound of zero, which would
            // reject every file.
            if (bound <= 0)
                bound = kDefaultBackupMaxBytes;
            CStringA bytes;
            CString error;
            if (!CZipFile::UnZipOnlyString(path, kBackupEntry, bytes, static_cast<size_t>(bound), error))
                return damaged(error);
            COXMarkup document;
            if (!document.SetDoc(CString::FromUtf8(std::string_view(bytes.GetString(), bytes.GetLength()))) ||
                !document.IsWellFormed())
                return damaged(document.GetError());
            // The document has been parsed by now, so the raw text, which may be hundreds of
            // megabytes, need not stay in memory during the restore.
            bytes.Empty();
            int total = 0;
            document.ResetPos();
            if (!document.FindElem(L"ROOT") || !document.IntoElem())
                return damaged(L"no ROOT element");
            document.SavePos(L"root");
            if (document.FindElem(L"SITECOUNT"))
                total = COXStringHelper::ParseINT(document.GetData());
            // SITECOUNT must be positive, but otherwise it just sizes the progress window; the
            // loop below goes by the items really found.
            if (total <= 0)
                return damaged(FormatText(L"%s holds no sites", path).c_str());
            // Goes back to the mark before the items are searched, so the search for SITECOUNT has
            // no effect on where that loop starts.
            document.RestorePos(L"root");
            document.ResetMainPos();
            int saved = 0;
            int refused = 0;
            {
                CClientProgress progress(
                    *this, GetSpiderLangText(L"ID_SPIDERMOD_RESTORESPIDERSITE", L"正在恢复采集站点..."),
                    total);
                int step = 0;
                bool cancelled = false;
                while (!cancelled && document.FindElem(L"SPIDERSITE_ITEM")) {
                    document.IntoElem();
                    // The mark inside the item to which each search for a sheet or the channel
                    // returns, so their order in the file does not matter.
                    document.SavePos(L"item");
                    // An item written by this backup holds one site with its sheets and channel;
                    // the site grid's backup holds all its sites in one item, without them. The
                    // item's sheets and channel belong to its first site.
                    CStringArray rules;
                    while (document.FindElem(L"SPIDERSITE"))
                        rules.Add(document.GetData());
                    // An item without a rule gets one empty entry, so it still takes a progress
                    // step before it is passed over.
                    if (rules.GetSize() == 0)
                        rules.Add(CString());
                    for (INT_PTR r = 0; r < rules.GetSize(); ++r) {
                        // Counts rules, not items: one item holding five sites moves the progress
                        // by five. Cancelling leaves this loop, and the flag then ends the outer
                        // one.
                        if (!progress.Step(++step)) {
                            cancelled = true;
                            break;
                        }
                        const CString& rule = rules[r];
                        SitePtr site;
                        if (!rule.IsEmpty()) {
                            IOXWinApp* app = GetAppInterface();
                            CObject* object = app ? app->CreateRuntimeObj(6001) : nullptr;
                            site.reset(dynamic_cast<IOXSpiderSite*>(object));
                            if (!site)
                                delete object;
                        }
                        // A rule that does not load is passed over before anything is made, and it
                        // is not counted as refused.
                        if (!site || !site->LoadFromXML(rule))
                            continue;
                        const int oldSheetId = site->GetSYSRESID();
                        // Stays the id from the file unless a main sheet is restored below.
                        int sheetId = oldSheetId;
                        int itemId = site->GetUSERITEMID();
                        // A fresh record for each rule, so a later failure cannot delete the
                        // sheets of a site already saved.
                        ItemRestore made;
                        // Ends the whole restore, not just this item. Sites saved before stay
                        // stored, but the task returns 0 and no follow-up act runs.
                        auto fail = [&]() {
                            made.Rollback();
                            return std::nullopt;
                        };
                        // The main sheet comes before the sub sheet, and both before the channel,
                        // which needs the new sheet id. For a second or later rule of an item both
                        // are skipped, since r is above 0.
                        for (const wchar_t* element : {L"SPIDERSHEET", L"SPIDERSUBSHEET"}) {
                            document.RestorePos(L"item");
                            if (r > 0 || !sheetDict || !document.FindElem(element) || !document.IntoElem())
                                continue;
                            const int made_id = RestoreSheet(document, sheetDict, fieldDict, made);
                            document.OutOfElem();
                            if (made_id < 0)
                                return fail();
                            // A result of 0 means that the element held no sheet data, and the ids
                            // then stay as they were.
                            if (made_id > 0 && CString(element) == L"SPIDERSHEET")
                                sheetId = made_id;
                            else if (made_id > 0)
                                site->SetSubSheetID(made_id);
                        }
                        document.RestorePos(L"item");
                        if (r == 0 && items && document.FindElem(L"ITEMINFO")) {
                            COXObject item = ParseBag(document.GetData());
                            const CString parentNames = item.GetValue(L"PARENTNAMES");
                            // The item's own old sheet id tells which parents shared its sheet;
                            // these get the new id, as RestoreItemParentPath decides entry by
                            // entry. Without names the channel goes to the top, with parent 0.
                            const int parent =
                                parentNames.IsEmpty()
                                    ? 0
                                    : RestoreItemParentPath(
                                          itemResId, itemResPos, parentNames,
                                          COXStringHelper::ParseINT(item.GetValue(L"SHEETID")), sheetId);
                            // PARENTNAMES exists only in the backup, and the old key belongs to
                            // the other installation. Both must go before the row is searched for
                            // or added.
                            item.RemoveKey(L"PARENTNAMES");
                            item.RemoveKey(KeyField(items));
                            if (sheetDict)
                                item.SetAt(KeyField(sheetDict), COXStringHelper::toString(sheetId));
                            item.SetAt(L"PARENTID", COXStringHelper::toString(parent));
                            int found = 0;
                            // Looks for the same channel under the same parent first and takes its
                            // id, so several sites of one channel share it. Only when the search
                            // reports none is a new one added.
                            if (sql->CheckIsHasRecord(itemResId, itemResPos, 1, &item, 1, &found, &error)) {
                                if (found <= 0)
                                    return fail();
                                itemId = found;
                            } else {
                                int added = 0;
                                if (!sql->AddNewResTableRecord(itemResId, &added, &item, 1, itemResPos,
                                                               &error, nullptr)) {
                                    g_AppLogger.LogError(
                                        L"Resotre spider site to check is has spider item error:%s", error);
                                    return fail();
                                }
                                itemId = added;
                            }
                        }
                        // A restored rule is always a new site: sites that exist are never changed.
                        ResetAsNewSite(site.get());
                        // These come after the reset, so the new channel and sheet ids stand
                        // whatever it clears. SITEORDER is dropped so that the order from the old
                        // installation is not carried over.
                        site->SetUSERITEMID(itemId);
                        site->SetSYSRESID(sheetId);
                        site->SetResAtPos(1);
                        site->SetFieldsSheetID(sheetId);
                        site->GetProps()->RemoveKey(L"SITEORDER");
                        if (facade->SaveSpiderSiteInfo(site.get(), position, &error)) {
                            ++saved;
                        } else {
                            // A refused site does not stop the restore, unlike a failure while
                            // making its sheets or channel. The next rule is tried, and the number
                            // goes out as PAM_RESTOREFAILCOUNT.
                            ++refused;
                            g_AppLogger.LogError(L"Resotre spider site to save spider site record error:%s",
                                                 error);
                            // A site that is not stored leaves no sheet behind that was made for it.
                            made.Rollback();
                        }
                    }
                    // Leaves the item, so that the next search looks among the items under ROOT
                    // again.
                    document.OutOfElem();
                }
            }
            args.SetParamValue(L"PAM_RESTOREFAILCOUNT", refused);
            return saved;
        });
}

}  // namespace SpiderClient
