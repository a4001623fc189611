// COXClientObject: resource templates by id and by code, their script route, template documents
// and the release of position-1 templates.
#include <memory>
#include <set>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXGuards.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/metadata/OXClientObject.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

// Finds resource templates by id or by code, builds them from table rows or from a script's XML
// answer, and keeps them until they are released. GetResObjectByCode turns a code into an id and
// hands over to GetResObject, which picks the route and leaves the caching to ReadResObject or
// ResObjectFromScript. Cache keys pair the id or code with the position, so the same template at
// two positions is two objects. Cached position-1 templates read from the tables also pass through
// FreshResObject, which may replace them; the replaced ones wait in m_replaced until
// ReleaseResObjects or another caller of ReleaseReplaced lets them go.
const wchar_t kNoResScriptById[] = L"加载应用资源模板 ID=:%d 时,系统配置未配置有获取应用资源模板的脚本";
const wchar_t kNoResScriptByCode[] = L"加载应用资源模板:%s时,系统配置未配置有获取应用资源模板的脚本";

// Lets a unique_ptr give a template back through Release instead of delete.
struct ReleaseResObject {
    void operator()(IResObject* resObject) const { resObject->Release(); }
};

// Folds each nonzero position to 1 for the SQL client only. Position 2 therefore reads the same
// database as position 1, but has its own cache entries and joins neither the release list nor the
// field check.
int SqlPositionOf(int position) {
    return position == 0 ? 0 : 1;
}

}  // namespace

// Answers 0 without a client, which callers treat like a failed query. The error text is left
// untouched in that case.
int COXClientObject::ReadRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* rows,
                                 int sqlPosition, CString* error) {
    ISQLClient* client = GetSQLClient();
    return client ? client->ReadQueryRecords(sql, values, rows, sqlPosition, error) : 0;
}

CString COXClientObject::MissingTemplateText(int resId) {
    // The language package may replace the format, and the id is the one value passed to it.
    CString format =
        GetLanguageText(L"ID_OVCOMCLIENT_NORESOBJECT", L"未找到资源编号为:%d的资源模板", L"APPCOMCLIENT");
    return CString(FormatText(format, resId));
}

// True means that the script route applies, not that a script was found: the script can still be
// empty, and both callers test for that before running it. They do not fall back to the tables
// then.
bool COXClientObject::ScriptRoute(int position, CString& script) {
    if (position != 1 || COXStringHelper::ParseINT(GetAppSysParam(CString(L"GetAppResMethod"), L"0")) != 1)
        return false;
    script = GetAppScript(COXStringHelper::ParseINT(GetAppSysParam(CString(L"GetAppResScript"), L"0")));
    return true;
}

// ---- Lookups ----

IResObject* COXClientObject::GetResObject(int resId, int position, CString* error) {
    return Guarded(L"GetResObject", static_cast<IResObject*>(nullptr), [&]() -> IResObject* {
        // Id 0 is what GetResObjectID answers when the script route finds nothing, so such a
        // lookup ends here without a query and without an error text.
        if (resId == 0)
            return nullptr;
        _OX_MUTX_GUARD hold(m_templateLock);
        // The cached object may be exchanged inside FreshResObject, so the result of that call has
        // to be returned and not the pointer found in the map.
        if (auto it = m_resById.find({resId, position}); it != m_resById.end())
            return NoteFieldRegister(FreshResObject(it->second, resId, position));
        CString script;
        if (ScriptRoute(position, script)) {
            if (script.IsEmpty()) {
                g_AppLogger.LogError(kNoResScriptById, resId);
                return nullptr;
            }
            return NoteFieldRegister(ResObjectFromScript(resId, script, error));
        }
        return NoteFieldRegister(ReadResObject(resId, position, error));
    });
}

IResObject* COXClientObject::NoteFieldRegister(IResObject* resObject) {
    // The sheet-field register is about to be written: every template compares its fields at its
    // next use, whenever it did last.
    if (resObject && resObject->GetTableName().CompareNoCase(L"SYSFIELDINFO") == 0)
        for (auto& [cached, check] : m_fieldsCheckedAt)
            check.at = std::chrono::steady_clock::time_point();
    return resObject;
}

IResObject* COXClientObject::ReadResObject(int resId, int position, CString* error) {
    int sqlPosition = SqlPositionOf(position);
    CString sql;
    sql.Format(L"SELECT * FROM SYSRESTEMPL WHERE SysResID=%d", resId);
    COXRecordSet rows;
    ISQLClient* client = GetSQLClient();
    if (!client || !client->ReadQueryRecords(sql, &rows, sqlPosition, error))
        return nullptr;
    if (rows.GetCount() == 0) {
        // Only a query that worked but found no row gets the missing-template text; a failed query
        // leaves the error to the SQL client.
        if (error)
            *error = MissingTemplateText(resId);
        return nullptr;
    }
    auto* resObject = new CSysResObject;
    resObject->InitProps(rows.GetAt(0));
    // Cached before its parts are loaded. The loader reports no result, so a template whose
    // dictionary or fields cannot be read is still served, with the parts it got.
    CacheResObject(resObject, resId, position);
    LoadTemplateParts(resObject, resId, sqlPosition);
    // Creates the check entry with empty names, so the first comparison after the interval looks
    // at the fields. Templates of other positions and those from a script get no entry and are
    // therefore not read again by FreshResObject.
    if (position == 1)
        m_fieldsCheckedAt[resObject].at = std::chrono::steady_clock::now();
    return resObject;
}

IResObject* COXClientObject::FreshResObject(IResObject* cached, int resId, int position) {
    auto checked = m_fieldsCheckedAt.find(cached);
    if (checked == m_fieldsCheckedAt.end())
        return cached;
    // System parameter "TEMPLATERECHECKSEC": how often, in seconds, a cached template's fields are
    // compared with the table dictionary (30; below 0 never).
    const int every = GetAppSysParam(CString(L"TEMPLATERECHECKSEC"), 30);
    const auto now = std::chrono::steady_clock::now();
    // With 30 seconds and a last comparison at second 100, a call at second 120 gets the cached
    // object at once, and one at second 130 goes on to the query. With 0 each call goes on.
    if (every < 0 || now - checked->second.at < std::chrono::seconds(every))
        return cached;
    // Set before the query, so a failing database is asked once per interval and not at every use
    // of the template.
    checked->second.at = now;
    CStringArray table;
    table.Add(cached->GetTableName());
    COXRecordSet rows;
    // Sorted by name because the names are joined into one text and compared as a whole; without a
    // fixed order an unchanged dictionary could look changed. No rows at all counts as no answer,
    // and the template stays.
    if (!ReadRecords(L"SELECT FIELDNAME FROM SYSFIELDDICT WHERE TABLENAME=? ORDER BY FIELDNAME", table, &rows,
                     SqlPositionOf(position), nullptr) ||
        rows.GetCount() == 0)
        return cached;
    CString names;
    for (int i = 0; i < rows.GetCount(); ++i)
        names += rows.GetAt(i)->GetValue(L"FIELDNAME") + L",";
    // Only a dictionary changed since the last look is compared, so a field the template leaves
    // out never reads it again and again.
    if (names == checked->second.names)
        return cached;
    // Remembered before the outcome is known: when the fields turn out to match, or the new read
    // fails, the same dictionary does not start another comparison.
    checked->second.names = names;
    ISysTableFields* fields = cached->GetTableFields();
    bool missing = false;
    std::set<CString> dictionary;
    for (int i = 0; fields && i < rows.GetCount(); ++i) {
        const CString name = rows.GetAt(i)->GetValue(L"FIELDNAME");
        dictionary.insert(COXObject::MakeKey(name));
        // First direction: a dictionary name the template does not know. The set of keys is filled
        // along the way for the opposite test below.
        missing = missing || fields->GetFieldByName(name) == nullptr;
    }
    // A field another user deleted: a save naming its dropped column would be refused.
    CArray<ISysTableField*>* kept = fields ? fields->GetFields() : nullptr;
    for (INT_PTR i = 0; kept && !missing && i < kept->GetSize(); ++i)
        missing = kept->GetAt(i) && !dictionary.count(COXObject::MakeKey(kept->GetAt(i)->GetFieldName()));
    if (!fields || !missing)
        return cached;
    g_AppLogger.LogInfo(L"The fields of table %s changed: its template %d is read again",
                        cached->GetTableName().GetString(), resId);
    // ReadResObject already puts the new object into the id and code maps, in place of the old one
    // under the same keys. What remains below is to take the old object out of the lists that are
    // kept by pointer.
    IResObject* fresh = ReadResObject(resId, position, nullptr);
    if (!fresh)
        return cached;
    // Hands the names on, so that the new object is not compared again with the dictionary it was
    // just built from.
    m_fieldsCheckedAt[fresh].names = names;
    m_releaseList.erase(cached);
    m_fieldsCheckedAt.erase(cached);
    // Not released here, since callers may still hold the pointer; it waits for ReleaseReplaced.
    m_replaced.push_back(cached);
    return fresh;
}

void COXClientObject::LoadTemplateParts(IResObject* resObject, int resId, int sqlPosition) {
    ISQLClient* client = GetSQLClient();
    CStringArray table;
    table.Add(resObject->GetTableName());

    COXRecordSet dict;
    // The parts build on each other: without a dictionary row no fields are loaded, and without
    // fields neither links nor function values. Each early return leaves the template with what it
    // has so far.
    if (!ReadRecords(L"SELECT * FROM SYSTABLEDICT WHERE TABLENAME=?", table, &dict, sqlPosition, nullptr) ||
        dict.GetCount() == 0)
        return;
    resObject->InitTableDict(dict.GetAt(0));

    COXRecordSet fields;
    if (!ReadRecords(L"SELECT * FROM SYSFIELDDICT WHERE TABLENAME=? ORDER BY TABLEORDER", table, &fields,
                     sqlPosition, nullptr) ||
        fields.GetCount() == 0)
        return;
    resObject->LoadTableFields(&fields);

    CString sql;
    sql.Format(L"SELECT * FROM SYSRESLINK WHERE SYSRESID=%d", resObject->GetSYSRESID());
    COXRecordSet links;
    if (client->ReadQueryRecords(sql, &links, sqlPosition, nullptr))
        resObject->LoadResLinks(&links);

    // Function values of the template itself. The inner select turns each function id into a field
    // name, which becomes the name of the property set below; a row naming X with value 1 sets the
    // property X to 1.
    sql.Format(
        L"SELECT (SELECT APPFUNFIELDNAME FROM SYSAPPFUNC b WHERE b.APPFUNCID=a.APPFUNCID) AS "
        L"APPFUNCFIELDNAME,APPFUNCVAL FROM SYSAPPFUNCDICT a WHERE a.SYSRESID=(SELECT SYSRESID FROM "
        L"SYSRESTEMPL WHERE SYSRESCODE='RES_SYSRESTEMPL') AND RESINSID=%d",
        resId);
    COXRecordSet own;
    if (client->ReadQueryRecords(sql, &own, sqlPosition, nullptr)) {
        for (int i = 0; i < own.GetCount(); ++i)
            resObject->SetProp(own.GetAt(i)->GetValue(L"APPFUNCFIELDNAME"),
                               own.GetAt(i)->GetValue(L"APPFUNCVAL"));
    }

    // Function values of single fields, limited to this template by APPFUNCRESID. The table name
    // is bound to the question mark and the id is formatted into the text, so both are needed for
    // this statement.
    sql.Format(
        L"SELECT (SELECT APPFUNFIELDNAME FROM SYSAPPFUNC b WHERE b.APPFUNCID=a.APPFUNCID) AS "
        L"APPFUNCFIELDNAME,APPFUNCVAL,RESINSID FROM SYSAPPFUNCDICT a WHERE a.SYSRESID=(SELECT SYSRESID "
        L"FROM SYSRESTEMPL WHERE SYSRESCODE='RES_SYSFIELDDICT') AND RESINSID IN (SELECT FIELDID FROM "
        L"SYSFIELDDICT WHERE TABLENAME=?) AND APPFUNCRESID=%d",
        resId);
    COXRecordSet perField;
    if (ReadRecords(sql, table, &perField, sqlPosition, nullptr)) {
        ISysTableFields* collection = resObject->GetTableFields();
        for (int i = 0; i < perField.GetCount(); ++i) {
            COXObject* row = perField.GetAt(i);
            if (ISysTableField* field =
                    collection->GetFieldByID(COXStringHelper::ParseINT(row->GetValue(L"RESINSID"))))
                field->SetProp(row->GetValue(L"APPFUNCFIELDNAME"), row->GetValue(L"APPFUNCVAL"));
        }
    }
}

IResObject* COXClientObject::ResObjectFromScript(int resId, const CString& script, CString* error) {
    IComClientObject* host = GetClientObject();
    // The registered client object runs the script when there is one, otherwise this object does
    // it. The entry point receives the id as text and is expected to answer with a template
    // document.
    CString answer =
        (host ? host : this)->RunScript(script, L"GetAppResObject", COXStringHelper::toString(resId));
    if (answer.IsEmpty()) {
        CString text(FormatText(kNoResScriptById, resId));
        if (error)
            *error = text;
        g_AppLogger.LogError(L"%s", text);
        return nullptr;
    }
    COXXMLReturnError judged(answer.GetString());
    // A script can also answer with an error document. It is judged before parsing, so that its
    // own message reaches the caller and the log.
    if (!judged.IsSuccessed()) {
        if (error)
            *error = judged.GetErrorString();
        g_AppLogger.LogError(L"%s", judged.GetErrorString());
        return nullptr;
    }
    IResObject* resObject = CreateResObjectFromXML(answer);
    // Kept under the id that was asked for, even if the document carries another one, so the next
    // request for that id finds it. Position 1 is fixed because ScriptRoute accepts no other.
    if (resObject)
        CacheResObject(resObject, resId, 1);
    return resObject;
}

void COXClientObject::CacheResObject(IResObject* resObject, int resId, int position) {
    m_resById[{resId, position}] = resObject;
    m_resByCode[{COXObject::MakeKey(resObject->GetSysResCode()), position}] = resObject;
    // Makes the template subject to ReleaseResObjects; objects of other positions stay when that
    // runs.
    if (position == 1)
        m_releaseList[resObject] = resId;
}

int COXClientObject::GetResObjectID(const wchar_t* code, int position) {
    return Guarded(L"GetResObjectID", -1, [&]() -> int {
        CString key = COXObject::MakeKey(code);
        _OX_MUTX_GUARD hold(m_templateLock);
        if (auto it = m_resIdByCode.find({key, position}); it != m_resIdByCode.end())
            return it->second;
        CString script;
        if (ScriptRoute(position, script)) {
            if (script.IsEmpty()) {
                g_AppLogger.LogError(kNoResScriptByCode, key);
                return 0;
            }
            IComClientObject* host = GetClientObject();
            CString answer = (host ? host : this)->RunScript(script, L"GetAppResObjectID", key);
            int resId = answer.IsEmpty() ? 0 : COXStringHelper::ParseINT(answer);
            // Not cached, so a code the script does not know yet is asked again at the next call.
            // The table route below caches whatever id the read answers.
            if (resId <= 0)
                return 0;
            m_resIdByCode[{key, position}] = resId;
            return resId;
        }
        ISQLClient* client = GetSQLClient();
        if (!client)
            return -1;
        CStringArray values;
        values.Add(key);
        int resId = client->ReadIntegerField(L"SELECT SYSRESID FROM SYSRESTEMPL WHERE UPPER(SYSRESCODE)=?",
                                             values, L"SYSRESID", SqlPositionOf(position), nullptr);
        m_resIdByCode[{key, position}] = resId;
        return resId;
    });
}

IResObject* COXClientObject::GetResObjectByCode(const wchar_t* code, int position, CString* error) {
    return Guarded(L"GetResObjectByCode", static_cast<IResObject*>(nullptr), [&]() -> IResObject* {
        CString key = COXObject::MakeKey(code);
        _OX_MUTX_GUARD hold(m_templateLock);
        if (auto it = m_resByCode.find({key, position}); it != m_resByCode.end())
            return NoteFieldRegister(FreshResObject(it->second, it->second->GetSYSRESID(), position));
        // Both calls take the template lock again, which works because it is re-entrant. Holding
        // it here keeps the id lookup and the load one step for other threads.
        return GetResObject(GetResObjectID(key, position), position, error);
    });
}

// ---- Template documents ----

IResObject* COXClientObject::CreateResObjectFromXML(const wchar_t* document) {
    if (!document || !*document)
        return nullptr;
    return Guarded(L"CreateResObjectFromXML", static_cast<IResObject*>(nullptr), [&]() -> IResObject* {
        COXXMLParam param;
        param.InitFromXML(document);
        COXObject row;
        CString part = param.GetStringParam(L"SYSRESTEMPL");
        // The template row is the one part that must be present and readable. The dictionary,
        // fields and links may be empty and are then loaded as empty.
        if (part.IsEmpty() || !COXStringHelper::ParseProperty(part, &row, 0) || row.GetCount() == 0)
            return nullptr;
        // Owned by the pointer while it is filled: if one of the following steps throws, the
        // template is released before Guarded answers null.
        std::unique_ptr<CSysResObject, ReleaseResObject> resObject(new CSysResObject);
        resObject->InitProps(&row);
        COXObject dict;
        part = param.GetStringParam(L"TABLEDICT");
        if (!part.IsEmpty())
            COXStringHelper::ParseProperty(part, &dict, 0);
        resObject->InitTableDict(&dict);
        COXRecordSet fields;
        fields.RecordsFormXML(param.GetStringParam(L"TABLEFIELDS"));
        resObject->LoadTableFields(&fields);
        COXRecordSet links;
        links.RecordsFormXML(param.GetStringParam(L"SYSRESLINKS"));
        resObject->LoadResLinks(&links);
        // Ownership passes to the caller. Nothing is cached here; ResObjectFromScript does that
        // for its own templates.
        return resObject.release();
    });
}

// ---- Releasing position-1 templates ----

void COXClientObject::DropResObject(IResObject* resObject, int resId, int position) {
    m_resById.erase({resId, position});
    auto code = m_resByCode.find({COXObject::MakeKey(resObject->GetSysResCode()), position});
    // The code entry may belong to a different template by now, so it is removed only when it
    // still points to this one. The code is read before Release, while the object can still be
    // asked.
    if (code != m_resByCode.end() && code->second == resObject)
        m_resByCode.erase(code);
    // An exception from one template is swallowed so that the loop in ReleaseResObjects reaches
    // the others.
    try {
        resObject->Release();
    } catch (...) {
    }
}

int COXClientObject::ReleaseResObjects() {
    _OX_MUTX_GUARD hold(m_templateLock);
    // DropResObject leaves m_releaseList alone because this loop is walking it; the list is
    // emptied afterwards in one go. The ids in m_resIdByCode stay, so a later request by code
    // skips the id lookup and only loads the template again.
    for (auto& [resObject, resId] : m_releaseList)
        DropResObject(resObject, resId, 1);
    m_releaseList.clear();
    m_fieldsCheckedAt.clear();
    ReleaseReplaced();
    return 1;
}

int COXClientObject::RemoveResObject(int resId) {
    _OX_MUTX_GUARD hold(m_templateLock);
    // Looks at position 1 only; a template cached for position 0 under the same id stays. An id
    // that is not cached also answers 1.
    auto it = m_resById.find({resId, 1});
    if (it == m_resById.end())
        return 1;
    IResObject* resObject = it->second;
    // Both lists are keyed by the pointer and have to forget it before the release, or a later
    // ReleaseResObjects would release the same object a second time.
    m_releaseList.erase(resObject);
    m_fieldsCheckedAt.erase(resObject);
    DropResObject(resObject, resId, 1);
    return 1;
}

void COXClientObject::ReleaseReplaced() {
    for (IResObject* resObject : m_replaced) {
        try {
            resObject->Release();
        } catch (...) {
        }
    }
    m_replaced.clear();
}
