// The site operations of the gathering server and the clear of URL logs.
#include <cstdio>
#include <string>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderSvr/OvSpiderServer.h"

namespace {

// Gives null without touching err when the client object is missing; otherwise err is left to the
// metadata lookup. The functions here use the pointer for the length of one call and do not
// release it.
IResObject* SitesTemplate(CString* err) {
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObjectByCode(L"RES_SYSSPIDERSITE", 0, err) : nullptr;
}

CString BadIdsText(const wchar_t* ids) {
    return FormatText(L"invalid site id list: %s", CString(ids)).c_str();
}

// The sites table as the site operations reach it.
struct SiteTable {
    // Both pointers can be filled even though OpenSiteIds returned false, so its result, not a
    // null check here, tells whether the struct may be used.
    IResObject* sites = nullptr;
    ISQLClient* sql = nullptr;
    CString codeField, keyField, table;
};

// Parses the id list into ids and finds the sites table with names fit for SQL; false when the
// list is empty or bad (err says so) or the table is not reachable.
bool OpenSiteIds(const wchar_t* idText, CString* err, CString& ids, SiteTable& out) {
    // An empty list fails without a text in err, unlike a malformed one, so a caller that shows
    // err may have nothing to show.
    if (!idText || !*idText)
        return false;
    if (!OvSpiderSvr::ParseIdList(idText, ids)) {
        if (err)
            *err = BadIdsText(idText);
        return false;
    }
    out.sites = SitesTemplate(err);
    out.sql = GetSQLClient();
    if (!out.sites || !out.sql || !out.sites->GetTableDict())
        return false;
    // Code and key column names come from the template's table definition rather than from
    // constants, so the queries follow the configured table.
    out.codeField = out.sites->GetTableDict()->GetCodeFieldName();
    out.keyField = out.sites->GetTableDict()->GetKeyFieldName();
    out.table = out.sites->GetTableDict()->GetTableName();
    // Column and table names cannot be bound as SQL parameters. They are formatted straight into
    // the query text, so a name that is not a plain SQL name stops the operation here.
    return COXStringHelper::IsSQLName(out.codeField) && COXStringHelper::IsSQLName(out.keyField) &&
           COXStringHelper::IsSQLName(out.table);
}

// The text of the element's first child of the name under the root; false without one.
bool FindSettings(COXMarkup& markup, CString& text) {
    // The search starts from the top of the document, so the result does not depend on where an
    // earlier search left the position.
    markup.ResetPos();
    if (!markup.FindElem())
        return false;
    if (!markup.FindChildElem(L"SPIDERSITEINFO"))
        return false;
    // The markup stays positioned on the found child. ReadSite relies on this: its later
    // SetChildData call replaces exactly this element's text, so no other search may run on the
    // same document in between.
    text = markup.GetChildData();
    return true;
}

// The columns a gathering run writes; a save of the site's rule keeps them as stored.
bool IsRunColumn(const CString& name) {
    // The comparison ignores case, as field names may be spelled differently in the template.
    // SaveSpiderSiteInfo removes the same four columns by its own list, so a column added to one
    // belongs in the other too.
    for (const wchar_t* column : {L"SPIDERCOUNT", L"LASTSPIDERTIME", L"PAGESCANED", L"SPIDERSTATUS"})
        if (name.CompareNoCase(column) == 0)
            return true;
    return false;
}

// The stored columns a save of the site may change, as the row holds them: every field of the
// template but the key, the gathering's columns, the logic fields and the hash, which is made from
// the rule again at every save (a rule changed since shows in its own column).
COXObject EditableColumns(IResObject* sites, COXObject& stored) {
    COXObject columns;
    // Without a table definition the key name is empty and excludes nothing, because empty field
    // names are skipped anyway.
    const CString key = sites->GetTableDict() ? sites->GetTableDict()->GetKeyFieldName() : CString();
    ISysTableFields* fields = sites->GetTableFields();
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        ISysTableField* field = list->GetAt(i);
        const CString name = field ? field->GetFieldName() : CString();
        CString value;
        // The order of the tests matters: a null field yields an empty name, which ends the
        // condition before GetLogicFlag is called on it. A field the row does not hold is left out
        // rather than recorded as empty.
        if (name.IsEmpty() || field->GetLogicFlag() || name.CompareNoCase(key) == 0 || IsRunColumn(name) ||
            name.CompareNoCase(L"HASHCODE") == 0 || !stored.Lookup(name, value))
            continue;
        columns.SetAt(name, value);
    }
    return columns;
}

// The stamp of a site's row: a digest of its editable columns, so that a run's counters leave it.
CString SiteStamp(IResObject* sites, COXObject& stored) {
    COXObject columns = EditableColumns(sites, stored);
    CString text;
    ISysTableFields* fields = sites->GetTableFields();
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    // The text is built in the order of the template's fields, not in that of the property object,
    // so equal rows give equal stamps however their values were loaded.
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        const CString name = list->GetAt(i) ? list->GetAt(i)->GetFieldName() : CString();
        CString value;
        // The length before each value keeps the boundaries clear: a field A holding "x;B=1:y"
        // gives "A=7:x;B=1:y;", while A holding "x" and B holding "y" give "A=1:x;B=1:y;". Without
        // it, a value containing separators could pass for two fields.
        if (!name.IsEmpty() && columns.Lookup(name, value))
            text += FormatText(L"%s=%d:%s;", name, value.GetLength(), value).c_str();
    }
    return DataEncrypt::COXDataEncrypt::MakeStringHash(text);
}

}  // namespace

// Starts ReadSite with an empty chain of visited sites. Any exception becomes an empty string, the
// same result as a failed read, and err may then hold no text.
CString COvSpiderServer::ReadSpiderSiteInfo(int siteId, int resPos, int userId, CString* err) {
    std::wstring chain;
    try {
        return ReadSite(siteId, resPos, userId, err, chain);
    } catch (...) {
        return CString();
    }
}

CString COvSpiderServer::ReadSite(int siteId, int resPos, int userId, CString* err, std::wstring& chain) {
    // The commas on both sides make the search exact: site 2 at position 1 is ",2@1,", which is
    // not found inside ",12@1,". The position is part of the mark because the same id may exist in
    // another database.
    std::wstring mark = L"," + std::to_wstring(siteId) + L"@" + std::to_wstring(resPos) + L",";
    if (chain.find(mark) != std::wstring::npos) {
        if (err)
            *err = SpiderServerText(L"ID_OVSPIDERSVR_REFSITELOOP", L"站点采集规则的引用构成循环");
        return CString();
    }
    // The mark is added before the reference is followed. If site 5 refers to 8 and 8 back to 5,
    // the chain is ",5@1,,8@1," when 5 comes up again, and the read ends with the loop message
    // instead of recursing without end.
    chain += mark;
    IResObject* sites = SitesTemplate(nullptr);
    ISQLClient* sql = GetSQLClient();
    if (!sites || !sql)
        return CString();
    COXObject record;
    if (!sql->ReadResTableRecord(sites->GetSYSRESID(), siteId, resPos, 0, &record, err)) {
        if (err)
            *err = SpiderServerText(L"ID_OVSPIDERSVR_NOSPIDERSITE", L"不存的站点采集规则");
        return CString();
    }
    // The stamp is taken from the row as stored, before the sheet and item values are added and
    // the rule is removed below. SaveSpiderSiteInfo computes it from an unmodified row too, so a
    // later position here could make unchanged sites look changed.
    const CString stamp = SiteStamp(sites, record);
    // The columns that hold the sheet and the item are configurable. Their values are copied to
    // fixed names here, and SaveSpiderSiteInfo copies them back the other way.
    CString sheetColumn = OvSpiderSvr::ColumnParam(L"PAM_SPIDERSITE_SHEETID");
    if (!sheetColumn.IsEmpty())
        record.SetAt(L"SYSRESID", record.GetValue(sheetColumn));
    CString itemColumn = OvSpiderSvr::ColumnParam(L"PAM_SPIDERSITE_ITEMID");
    if (!itemColumn.IsEmpty())
        record.SetAt(L"UserItemID", record.GetValue(itemColumn));
    CString rule = record.GetValue(L"SITERULE");
    if (rule.IsEmpty()) {
        if (err)
            *err = SpiderServerText(L"ID_OVSPIDERSVR_SITERULEEMPTY", L"站点采集规则为空");
        return CString();
    }
    COXMarkup document;
    CString settingsText;
    if (!document.SetDoc(rule) || !FindSettings(document, settingsText)) {
        if (err)
            *err = SpiderServerText(L"ID_OVSPIDERSVR_BADRULEEMPTY", L"无效的站点采集规则");
        return CString();
    }
    COXObject settings;
    COXStringHelper::ParseProperty(settingsText, &settings, 1);
    // The address and name in the rule's own settings stay in force, so the row's copies are
    // dropped before the merge. The rule goes as well, or the whole document would be nested in
    // its own settings.
    record.RemoveKey(L"SITEURL");
    record.RemoveKey(L"SITENAME");
    record.RemoveKey(L"SITERULE");
    settings.Append(record);
    // The stamp travels inside the settings, so that a caller who hands them back to
    // SaveSpiderSiteInfo brings along the state they were read in.
    settings.SetAt(kSiteReadStampKey, stamp);
    int refSite = COXStringHelper::ParseINT(settings.GetValue(L"RefSiteID"));
    int refPos = COXStringHelper::ParseINT(settings.GetValue(L"RefSiteAtPos"));
    // A site without a reference ends the recursion: its own document is returned with the merged
    // settings written back into the element FindSettings stopped at.
    if (refSite <= 0) {
        document.SetChildData(settings.ToXML());
        return document.GetDoc();
    }
    // The referenced site is read by the same method, so it may itself refer to another one. It
    // comes back already merged, and the chain is passed on to catch loops of any length.
    CString referenced = ReadSite(refSite, refPos, userId, err, chain);
    // err keeps whatever the inner call put there, so the message describes the site in the chain
    // that failed.
    if (referenced.IsEmpty())
        return CString();
    COXMarkup refDocument;
    if (!refDocument.SetDoc(referenced)) {
        if (err)
            *err = SpiderServerText(L"ID_OVSPIDERSVR_BADRULEEMPTY", L"无效的引用站点采集规则");
        return CString();
    }
    CString refText;
    if (!FindSettings(refDocument, refText))
        return CString();
    COXObject refSettings;
    COXStringHelper::ParseProperty(refText, &refSettings, 1);
    // With a nonzero ENGINEFLAG the site gives up its own address and engine settings, so those of
    // the referenced site remain in the merged result.
    if (COXStringHelper::ParseINT(settings.GetValue(L"ENGINEFLAG")) != 0) {
        for (const wchar_t* key : {L"SITEURL", L"ENGINEFLAG", L"SITETYPE", L"ENGINETYPE"})
            settings.RemoveKey(key);
    }
    // The site's settings are appended to those of the referenced site, but the document returned
    // is the referenced one. Everything outside the settings element therefore comes from the
    // referenced rule.
    refSettings.Append(settings);
    refDocument.SetChildData(refSettings.ToXML());
    return refDocument.GetDoc();
}

// Reads the whole merged rule to get at two numbers, so references are followed here too. A pair
// of zeros stands for every failure, including an exception, and no message is passed out.
std::pair<int, int> COvSpiderServer::SiteSheet(int siteId) {
    try {
        std::wstring chain;
        COXMarkup document;
        CString settingsText;
        // Sites are kept in the application database, as the crawler reads them.
        if (!document.SetDoc(ReadSite(siteId, 1, 0, nullptr, chain)) || !FindSettings(document, settingsText))
            return {0, 0};
        COXObject settings;
        COXStringHelper::ParseProperty(settingsText, &settings, 1);
        return {COXStringHelper::ParseINT(settings.GetValue(L"SYSRESID")),
                COXStringHelper::ParseINT(settings.GetValue(L"ResAtPos"))};
    } catch (...) {
        return {0, 0};
    }
}

// Adds a site when *siteId is zero or less and updates that site otherwise. Returns 1 when the row
// is written and 0 when the save is refused. The caller's values are changed on the way: mapped
// columns, defaults and the new stamp are put into them.
int COvSpiderServer::SaveSpiderSiteInfo(int* siteId, COXObject* values, int execPos, int userId,
                                        CString* err) {
    try {
        IResObject* sites = SitesTemplate(nullptr);
        ISQLClient* sql = GetSQLClient();
        if (!sites || !sql || !sites->GetTableDict()) {
            CString message = SpiderServerText(L"ID_OVSPIDERMOD_NOSPIDERSITE", L"系统中未配置有SpiderSite表");
            g_AppLogger.LogDebug(L"%s", message);
            if (err)
                *err = message;
            return 0;
        }
        if (!siteId || !values)
            return 0;
        if (sites->GetTableDict()->GetKeyFieldName().IsEmpty()) {
            CString message = SpiderServerText(L"ID_OVSPIDERMOD_NOKEYFIELD", L"SpiderSite表中未设置主键字段");
            g_AppLogger.LogDebug(L"%s", message);
            if (err)
                *err = message;
            return 0;
        }
        // This reverses the mapping done in ReadSite: the values arrive under the fixed names and
        // must be stored under the configured columns.
        CString sheetColumn = OvSpiderSvr::ColumnParam(L"PAM_SPIDERSITE_SHEETID");
        if (!sheetColumn.IsEmpty())
            values->SetAt(sheetColumn, values->GetValue(L"SYSRESID"));
        CString itemColumn = OvSpiderSvr::ColumnParam(L"PAM_SPIDERSITE_ITEMID");
        if (!itemColumn.IsEmpty()) {
            values->SetAt(itemColumn, values->GetValue(L"USERITEMID"));
            values->RemoveKey(itemColumn + L"_T");
            // A site of an application-database sheet is filed in a channel: one another user
            // deleted meanwhile would leave it filed nowhere.
            const int channel = COXStringHelper::ParseINT(values->GetValue(L"USERITEMID"));
            // The check applies to a positive channel with RESATPOS 1. A site with channel 0, or
            // with a sheet at another position, is saved without looking the channel up.
            if (channel > 0 && COXStringHelper::ParseINT(values->GetValue(L"RESATPOS")) == 1) {
                CStringArray bound;
                bound.Add(COXStringHelper::toString(channel));
                if (sql->ReadIntegerField(L"SELECT COUNT(*) AS RECORDCOUNT FROM SYSITEMINFO WHERE ITEMID=?",
                                          bound, L"RECORDCOUNT", execPos, nullptr) == 0) {
                    g_AppLogger.LogInfo(L"Channel %d of a site is gone; the save is refused", channel);
                    if (err)
                        *err = SpiderServerText(
                            L"ID_OVSPIDERSVR_NOCHANNEL",
                            L"站点所在的频道已不存在，可能已被其他用户删除，站点未保存，请重新选择频道");
                    return 0;
                }
            }
        }
        // The message is prepared once because both roads need it: the insert learns of a
        // duplicate from its error code, the update from its own query.
        CString address = values->GetValue(L"SITEURL");
        CString duplicate = FormatText(SpiderServerText(L"ID_OVSPIDERMOD_HASSAMESIETE",
                                                        L"数据库中存在有相同的采集站点\r\n站点地址:%s"),
                                       address)
                                .c_str();
        CString code = values->GetValue(L"SITECODE");
        // The code later names the site's .log and .dat files. One that gives no file path is
        // refused before anything is written, while an empty code is allowed because a generated
        // one replaces it below.
        if (!code.IsEmpty() && OvSpiderSvr::SiteFilePath(code, L".log").IsEmpty()) {
            if (err)
                *err = FormatText(L"invalid site code: %s", code).c_str();
            return 0;
        }
        int resId = sites->GetSYSRESID();
        if (*siteId <= 0) {
            CString owner;
            // Lookup tests for the key, not for a value, so an owner the caller supplied is kept
            // and the saving user is entered only when none was given.
            if (!values->Lookup(L"SITEUSERID", owner))
                values->SetAt(L"SITEUSERID", COXStringHelper::toString(userId));
            if (code.IsEmpty())
                values->SetAt(L"SITECODE", COXStringHelper::MakeDateTimeSequenceCode());
            values->SetAt(L"CREATEDATETIME", COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S"));
            // A new site reads as never gathered, whichever road made it.
            for (const wchar_t* counter : {L"SPIDERSTATUS", L"SPIDERCOUNT", L"PAGESCANED"})
                if (values->GetValue(counter).IsEmpty())
                    values->SetAt(counter, L"0");
            int errorCode = 0;
            // The id is passed as a pointer because the new row's number has to come back through
            // it: the stamp and the after-save action below use *siteId.
            if (!sql->AddNewResTableRecord(resId, siteId, values, execPos, 0, err, &errorCode)) {
                if (errorCode == 1 && err)
                    *err = duplicate;
                return 0;
            }
        } else {
            CStringArray bound;
            bound.Add(values->GetValue(L"HASHCODE"));
            bound.Add(COXStringHelper::toString(*siteId));
            // The site's own id is excluded, or saving a site with an unchanged rule would find
            // itself. If site 12 is saved with a hash that site 7 holds, the query yields 7 and
            // the save is refused.
            CString query = FormatText(L"SELECT SITEID FROM %s WHERE HASHCODE=? AND SITEID<>?",
                                       sites->GetTableDict()->GetTableName())
                                .c_str();
            if (sql->ReadIntegerField(query, bound, L"SITEID", execPos, nullptr) > 0) {
                if (err)
                    *err = duplicate;
                return 0;
            }
            if (code.IsEmpty())
                values->SetAt(L"SITECODE", COXStringHelper::MakeDateTimeSequenceCode());
            // The gathering's columns stay as its runs wrote them, and a site read with a stamp is
            // written only while nobody changed it since: the row's values go with the update, which
            // checks them again in its own write unit.
            COXObject written;
            written.Append(*values);
            written.RemoveKey(kSiteReadStampKey);
            for (const wchar_t* column : {L"SPIDERCOUNT", L"LASTSPIDERTIME", L"PAGESCANED", L"SPIDERSTATUS"})
                written.RemoveKey(column);
            const CString stamp = values->GetValue(kSiteReadStampKey);
            // Values without a stamp skip the comparison and are written over whatever the row
            // holds; the check protects only callers that pass on what they read.
            if (!stamp.IsEmpty()) {
                COXObject stored;
                // A row that comes back without a key value counts as missing, even when the read
                // itself reports success.
                if (!sql->ReadResTableRecord(resId, *siteId, execPos, 0, &stored, nullptr) ||
                    stored.GetValue(sites->GetTableDict()->GetKeyFieldName()).IsEmpty()) {
                    if (err)
                        *err = SpiderServerText(L"ID_OVSPIDERSVR_NOSPIDERSITE", L"不存的站点采集规则");
                    return 0;
                }
                // A run that only raised its counters since the read does not get in the way, as
                // SiteStamp leaves those columns out. A changed name or rule does alter the digest
                // and refuses the save.
                if (SiteStamp(sites, stored) != stamp) {
                    g_AppLogger.LogInfo(L"Site %d changed since it was read; the save is refused", *siteId);
                    if (err)
                        *err = SpiderServerText(
                            L"ID_OVSPIDERSVR_SITECHANGED",
                            L"站点在读取后已被其他用户修改，本次修改未保存，请重新打开站点再修改");
                    return 0;
                }
                written.SetAt(kReadValuesKey, EditableColumns(sites, stored).ToXML());
            }
            if (!sql->UpdateResTableRecord(resId, *siteId, &written, execPos, 0, err, nullptr))
                return 0;
        }
        // The saved row's stamp, for a save of the same rule after this one.
        COXObject saved;
        // Without the fresh stamp a second save from the same form would be compared with the
        // state before the first one and refused as somebody else's change. The row is read again
        // because the stamp must reflect what was stored, not what was sent.
        if (sql->ReadResTableRecord(resId, *siteId, execPos, 0, &saved, nullptr))
            values->SetAt(kSiteReadStampKey, SiteStamp(sites, saved));
        CString afterSave = SpiderParam(L"PAM_SPIDERSITE_AFTERSAVE");
        if (!afterSave.IsEmpty()) {
            // The configured action runs after the row is written and gets the id and the values
            // as XML. Its result is not looked at, so it cannot turn the save down.
            if (IOXWinApp* app = GetAppInterface()) {
                COXObject args;
                args.SetAt(L"PAM_SITEID", COXStringHelper::toString(*siteId));
                args.SetAt(L"PAM_SITEINFO", values->ToXML());
                app->HandleActInstIDs(afterSave, &args, nullptr, nullptr);
            }
        }
        return 1;
    } catch (...) {
        if (err)
            *err = L"Spider server unknown error in SaveSpiderSiteInfo";
        return 0;
    }
}

int COvSpiderServer::SetSiteSpiderOnceDone(int siteId, COXObject* values, int userId, CString* err) {
    try {
        if (!values)
            return 0;
        // A site marked for deletion after its run is removed at once, and neither its count nor
        // its time is updated first.
        if (COXStringHelper::ParseINT(values->GetValue(L"DONEDELETE")) != 0)
            return DeleteSpiderWebSite(COXStringHelper::toString(siteId), 1, userId, err);
        ISQLClient* sql = GetSQLClient();
        if (!sql)
            return 0;
        CStringArray bound;
        bound.Add(COXStringHelper::toString(siteId));
        // A run the user stopped is not counted, and the last run's time stays that of the last
        // completed one.
        const bool counted = COXStringHelper::ParseINT(values->GetValue(L"PAM_SPIDERRUN_UNCOUNTED")) == 0;
        // The flag is an instruction to this method, not a column. It has to leave the values
        // before they are handed to the update.
        values->RemoveKey(L"PAM_SPIDERRUN_UNCOUNTED");
        if (counted)
            sql->ExecuteSQL(L"UPDATE SYSSPIDERSITE SET SPIDERCOUNT=COALESCE(SPIDERCOUNT,0)+1 WHERE SITEID=?",
                            bound, 1, nullptr, nullptr);
        IResObject* sites = SitesTemplate(nullptr);
        if (!sites)
            return 0;
        if (!counted) {
            values->RemoveKey(L"LASTSPIDERTIME");
            // When the time was the only value, nothing is left to write for a stopped run, and
            // that counts as success.
            if (values->GetCount() == 0)
                return 1;
            return sql->UpdateResTableRecord(sites->GetSYSRESID(), siteId, values, 1, 0, err, nullptr);
        }
        // The crawler names when the run was asked for; without a readable time it is now.
        COleDateTime asked;
        const CString given = values->GetValue(L"LASTSPIDERTIME");
        // The year test turns away dates that parse but carry no real time, such as the OLE zero
        // date in 1899. A usable time is written back in one fixed format.
        if (!given.IsEmpty() && asked.ParseDateTime(given) && asked.GetYear() > 1900)
            values->SetAt(L"LASTSPIDERTIME", asked.Format(L"%Y-%m-%d %H:%M:%S"));
        else
            values->SetAt(L"LASTSPIDERTIME", COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S"));
        return sql->UpdateResTableRecord(sites->GetSYSRESID(), siteId, values, 1, 0, err, nullptr);
    } catch (...) {
        return 0;
    }
}

int COvSpiderServer::DeleteSpiderWebSite(const wchar_t* ids, int execPos, int userId, CString* err) {
    (void)userId;
    try {
        return DeleteSites(ids, execPos, err);
    } catch (...) {
        return 0;
    }
}

// Deletes the sites one after another and stops at the first row that cannot be deleted. Sites
// earlier in the list are gone by then, together with their files, although the result is 0.
int COvSpiderServer::DeleteSites(const wchar_t* idText, int execPos, CString* err) {
    CString ids;
    SiteTable site;
    if (!OpenSiteIds(idText, err, ids, site))
        return 0;
    IResObject* sites = site.sites;
    ISQLClient* sql = site.sql;
    const CString& codeField = site.codeField;
    const CString& keyField = site.keyField;
    const CString& table = site.table;
    CUIntArray numbers;
    COXStringHelper::Split(ids, L",", numbers);
    for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
        int id = static_cast<int>(numbers[i]);
        CStringArray bound;
        bound.Add(COXStringHelper::toString(id));
        CString query = FormatText(L"SELECT %s FROM %s WHERE %s=?", codeField, table, keyField).c_str();
        // The code must be read before the row is deleted, since it is the only link from the id
        // to the site's files.
        CString code = sql->ReadStringField(query, bound, codeField, execPos, nullptr);
        if (!sql->DeleteResTableRecord(sites->GetSYSRESID(), id, execPos, 0, err))
            return 0;
        CString logPath = OvSpiderSvr::SiteFilePath(code, L".log");
        CString datPath = OvSpiderSvr::SiteFilePath(code, L".dat");
        // A site without a code has no files to look for, which is not an error. A code that is
        // present but gives no path is logged, and the deletion goes on with the next site.
        if (code.IsEmpty())
            continue;
        if (logPath.IsEmpty() || datPath.IsEmpty()) {
            g_AppLogger.LogError(L"Delete spider site %d: invalid site code, no file removed: %s", id, code);
            continue;
        }
        // One lock covers both DropLog and the removal, so other code that takes m_logLock cannot
        // come in between and use the log while its files are disappearing.
        ScopedLock<CMutex> lock(m_logLock);
        DropLog(code);
        for (const CString& path : {logPath, datPath}) {
            std::string bytes = path.ToUtf8().GetString();
            std::remove(bytes.c_str());
            // SQLite keeps its write-ahead log and shared memory in files beside the database.
            // They are removed with it, so that a later database of the same name does not start
            // next to leftovers. Results are ignored because these files often do not exist.
            std::remove((bytes + "-wal").c_str());
            std::remove((bytes + "-shm").c_str());
        }
    }
    return 1;
}

// Writes the same values to all listed sites. The ids go into the statement as text, so callers
// must pass a list that ParseIdList accepted or a number they formatted themselves.
int COvSpiderServer::UpdateSites(const CString& ids, COXObject& values, const wchar_t* format, CString* err) {
    IResObject* sites = SitesTemplate(err);
    ISQLClient* sql = GetSQLClient();
    ISQLBuilder* builder = GetSQLBuilder();
    if (!sites || !sql || !builder || !sites->GetTableDict())
        return 0;
    CString keyField = sites->GetTableDict()->GetKeyFieldName();
    if (!COXStringHelper::IsSQLName(keyField))
        return 0;
    // The format needs two %s, first for the key column and then for the ids. With key SITEID and
    // ids "3,7", " %s IN (%s)" gives " SITEID IN (3,7)".
    CString where = FormatText(format, keyField, ids).c_str();
    CArray<EXESQLITEM*> items;
    int result = 0;
    if (builder->BuildUpdateSQL(sites, sql->GetConnDatabaseType(1), &values, &items, where))
        result = sql->ExecuteBatchSQL(&items, 1, err, 1);
    // The statements the builder put into the array belong to this method. They are freed whether
    // the batch succeeded, failed or was never run.
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        delete items[i];
    return result;
}

// Puts the sites' page count, time and status back to their starting values and then removes their
// run rows. SPIDERCOUNT is left alone, so the number of completed runs survives a reset.
int COvSpiderServer::ResetSpiderWebSite(const wchar_t* idText, int userId, CString* err) {
    (void)userId;
    try {
        if (!idText || !*idText)
            return 0;
        CString ids;
        if (!OvSpiderSvr::ParseIdList(idText, ids)) {
            if (err)
                *err = BadIdsText(idText);
            return 0;
        }
        COXObject values;
        values.SetAt(L"PAGESCANED", L"0");
        values.SetAt(L"LASTSPIDERTIME", L"1990-01-01 00:00:00");
        values.SetAt(L"SPIDERSTATUS", L"0");
        if (!UpdateSites(ids, values, L" %s IN (%s)", err))
            return 0;
        // The programs' runs of the sites go too: a row a killed program left, never started
        // again, kept the site 正在采集 and every other program's end from writing its state.
        ISQLClient* sql = GetSQLClient();
        // The run table may be absent from a database, in which case there is nothing to end and
        // the reset is already complete.
        if (sql && sql->IsHasTable(L"SYSSPIDERSITERUN", 1, nullptr)) {
            CStringArray each;
            COXStringHelper::Split(ids, L",", each);
            for (INT_PTR i = 0; i < each.GetSize(); ++i) {
                CStringArray site;
                site.Add(each[i]);
                CString error;
                // A run row that cannot be deleted is logged and the loop moves on. The result is
                // still 1, because the sites' own columns have been reset by then.
                if (!sql->ExecuteSQL(L"DELETE FROM SYSSPIDERSITERUN WHERE SITEID=?", site, 1, &error,
                                     nullptr))
                    g_AppLogger.LogError(L"the runs of site %s were not ended: %s", each[i], error);
            }
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int COvSpiderServer::EnableSpiderWebSite(const wchar_t* idText, int enable, int userId, CString* err) {
    (void)userId;
    try {
        if (!idText || !*idText)
            return 0;
        CString ids;
        if (!OvSpiderSvr::ParseIdList(idText, ids)) {
            if (err)
                *err = BadIdsText(idText);
            return 0;
        }
        COXObject values;
        // The number is stored as given, not reduced to 0 or 1.
        values.SetAt(L"ENABLEFLAG", COXStringHelper::toString(enable));
        return UpdateSites(ids, values, L" %s IN(%s)", err);
    } catch (...) {
        return 0;
    }
}

int COvSpiderServer::SetSiteSpiderStatus(int siteId, int status, int userId, CString* err) {
    (void)userId;
    try {
        if (siteId <= 0)
            return 0;
        COXObject values;
        values.SetAt(L"SPIDERSTATUS", COXStringHelper::toString(status));
        // A single id uses an equality format instead of a list: site 12 with key SITEID gives "
        // SITEID = 12".
        return UpdateSites(COXStringHelper::toString(siteId), values, L" %s = %s", err);
    } catch (...) {
        return 0;
    }
}

// Resets the sites' rows first and empties their log databases afterwards, so a log that cannot be
// cleared leaves its site's row already reset. Each site is tried, and the codes of those that
// failed are gathered into one message.
int COvSpiderServer::ClearSpiderSiteLog(const wchar_t* idText, int userId, CString* err) {
    (void)userId;
    try {
        CString ids;
        SiteTable site;
        if (!OpenSiteIds(idText, err, ids, site))
            return 0;
        ISQLClient* sql = site.sql;
        const CString& codeField = site.codeField;
        const CString& keyField = site.keyField;
        const CString& table = site.table;
        COXObject values;
        values.SetAt(L"PAGESCANED", L"0");
        values.SetAt(L"LASTSPIDERTIME", L"1990-01-01 00:00:00");
        values.SetAt(L"SPIDERSTATUS", L"0");
        if (!UpdateSites(ids, values, L" %s IN (%s)", err))
            return 0;
        CStringArray codes;
        CString query =
            FormatText(L"SELECT %s FROM %s WHERE %s IN(%s)", codeField, table, keyField, ids).c_str();
        if (!sql->ReadStringFields(query, codeField, 1, &codes, err))
            return 0;
        int result = 1;
        CString failed;
        for (INT_PTR i = 0; i < codes.GetSize(); ++i) {
            CString path = OvSpiderSvr::SiteFilePath(codes[i], L".log");
            if (path.IsEmpty()) {
                g_AppLogger.LogError(L"Clear spider site log: invalid site code: %s", codes[i]);
                // An unusable code or a missing file is logged but does not make the result 0, as
                // there is no log to empty for such a site.
                continue;
            }
            if (!COXAppUtility::IsExistFile(path)) {
                g_AppLogger.LogError(L"Delete spider site log failed,site log file:%s not exist", path);
                continue;
            }
            IDataAccessor* accessor = NewAccessor(path);
            bool cleared = false;
            if (!accessor) {
                g_AppLogger.LogError(L"Delete spider site log file:%s failed,log accessor is null", path);
            } else if (!accessor->Connect(nullptr)) {
                g_AppLogger.LogError(L"Delete spider site log file:%s failed,cannot connert spider log file",
                                     path);
            } else {
                // SQLite then waits up to 5000 milliseconds for a lock held by another connection,
                // such as one still writing the log, instead of failing at once.
                accessor->ExecuteSQL(L"PRAGMA busy_timeout=5000", nullptr, nullptr);
                cleared = accessor->ExecuteSQL(L"DELETE FROM SPIDERURLLOG", nullptr, nullptr) != 0;
                // Deleting rows does not shrink a SQLite file by default; VACUUM rebuilds it to
                // give the space back. If only VACUUM fails, the failure is logged but the site
                // still counts as cleared, because its rows are gone.
                if (!cleared || !accessor->ExecuteSQL(L"VACUUM", nullptr, nullptr))
                    g_AppLogger.LogError(
                        L"Delete spider site log file:%s failed,cannot exectute delete command", path);
            }
            if (!cleared) {
                failed += failed.IsEmpty() ? codes[i] : L"," + codes[i];
                result = 0;
            }
            // The accessor is closed and released on every path that obtained one, including a
            // failed connection, before the next site's file is opened.
            if (accessor) {
                accessor->Close();
                accessor->Release();
            }
        }
        if (!result && err)
            *err = FormatText(L"cannot clear the url log of site: %s", failed).c_str();
        return result;
    } catch (...) {
        return 0;
    }
}
