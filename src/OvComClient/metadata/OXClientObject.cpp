// COXClientObject: the own bag, status dictionaries, the families not built yet, the GUI
// configuration, stored scripts and the cache release. Templates are in OXClientObjectRes.cpp.
#include "OvComClient/metadata/OXClientObject.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXGuards.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXScriptKey.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysAppCell.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysLegend.h"
#include "OvComClient/metadata/ISysMPage.h"
#include "OvComClient/metadata/ISysMenuNode.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysReport.h"
#include "OvComClient/metadata/ISysStatusBar.h"
#include "OvComClient/metadata/ISysTimerDealer.h"
#include "OvComClient/metadata/ISysToolBar.h"
#include "OvComClient/metadata/SysStatusDict.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/OXScriptParser.h"

COXClientObject::COXClientObject() = default;

COXClientObject::~COXClientObject() {
    // Whatever is still cached is released here, so a descriptor pointer got from this object must
    // not be used after it is gone.
    ClearCache();
}

// ---- IComObjBase ----

int COXClientObject::InitProps(COXObject* row) {
    m_props.Append(row);
    return 1;
}

// Does nothing: a caller's Release neither destroys this object nor empties its caches. ClearCache
// and the destructor do that.
void COXClientObject::Release() {}

CString COXClientObject::GetProp(const wchar_t* name) {
    return m_props[name];
}

void COXClientObject::SetProp(const wchar_t* name, const wchar_t* value) {
    // A null value is stored as empty text.
    m_props.SetAt(name, value ? value : L"");
}

COXObject* COXClientObject::GetProps() {
    // This is the object's own bag and not a copy, so changes made through the pointer show in
    // GetProp at once.
    return &m_props;
}

// ---- Status dictionaries ----

ISysStatusDict* COXClientObject::GetSysStatusDict(int groupId) {
    return Guarded(L"GetSysStatusDict", static_cast<ISysStatusDict*>(nullptr), [&]() -> ISysStatusDict* {
        // Held from the lookup through both queries, so two threads asking for the same group
        // cannot each build a dictionary and overwrite the other's map entry.
        _OX_MUTX_GUARD hold(m_statusLock);
        if (auto it = m_statusDicts.find(groupId); it != m_statusDicts.end())
            return it->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nullptr;
        CString sql;
        sql.Format(L"SELECT * FROM SYSSTATUSGROUP WHERE SGROUPID=%d", groupId);
        COXObject group;
        // A failed read or an unknown group leaves the map untouched, so the next call queries
        // again.
        if (!client->ReadQueryRecord(sql, &group, 0, nullptr) || group.IsEmpty())
            return nullptr;
        auto* dict = new CSysStatusDict;
        dict->InitProps(&group);
        // From here the map owns the dictionary and ClearCache releases it; callers only borrow
        // the pointer.
        m_statusDicts[groupId] = dict;
        sql.Format(L"SELECT * FROM SYSSTATUSDICT WHERE SGROUPID=%d ORDER BY DISPORDER", groupId);
        COXRecordSet items;
        if (!client->ReadQueryRecords(sql, &items, 0, nullptr))
            return nullptr;  // stays cached without items
        // A group without rows still gives a dictionary, just one with no items.
        if (items.GetCount() > 0)
            dict->LoadItems(&items);
        return dict;
    });
}

// ---- Families that come with their descriptors ----

BOOL COXClientObject::CheckExpression(const wchar_t* expression, int) {
    // No condition counts as a condition that holds.
    if (!expression || !*expression)
        return TRUE;
    // Only a result of exactly 1 is TRUE; 0 and any other value give FALSE.
    return COXStringHelper::CalcBOOLExpress(CString(expression)) == 1 ? TRUE : FALSE;
}

int COXClientObject::ReservedEntry(int, int) {
    return 0;
}

// ---- GUI configuration (user-data database) ----

BOOL COXClientObject::GetUserGUIConfig(int configType, int instanceId, COXObject* bag) {
    return Guarded(L"GetUserGUIConfig", FALSE, [&]() -> BOOL {
        ISQLClient* client = GetSQLClient();
        if (!client || !bag)
            return FALSE;
        CString sql;
        sql.Format(L"SELECT CONFIGPROP FROM USRGUICONFIG WHERE CFGTYPE=%d AND CFGINSID=%d", configType,
                   instanceId);
        COXObject row;
        if (!client->ReadQueryRecord(sql, &row, 2, nullptr))
            return FALSE;
        // A missing row and an empty document both end in FALSE before the bag is touched, so the
        // caller's defaults in it survive.
        CString document = row.GetValue(L"CONFIGPROP");
        if (document.IsEmpty())
            return FALSE;
        return COXStringHelper::ParseProperty(document, bag, 0) ? TRUE : FALSE;
    });
}

int COXClientObject::SaveUserGUIConfig(int configType, int instanceId, COXObject* bag) {
    // Once ClearUserGUIConfig has run, saving reports success without writing, so a window that
    // stores its layout later does not bring a deleted row back.
    if (m_guiConfigCleared.load())
        return 1;
    return Guarded(L"SaveUserGUIConfig", 0, [&]() -> int {
        ISQLClient* client = GetSQLClient();
        if (!client)
            return 0;
        CStringArray values;
        // The document is passed as the value of the "?" in the statement, so quotes inside it
        // cannot break the SQL. The ids are integers and are formatted in directly.
        values.Add(COXStringHelper::toString(bag));
        CString sql;
        sql.Format(L"SELECT COUNT(*) AS RECORDCOUNT FROM USRGUICONFIG WHERE CFGTYPE=%d AND CFGINSID=%d",
                   configType, instanceId);
        // The count chooses the statement. For type 3 and instance 12, a count of 1 updates the
        // row with CFGTYPE=3 AND CFGINSID=12, while 0 inserts a new row under a fresh CONFIGID.
        if (client->ReadIntegerField(sql, L"RECORDCOUNT", 2, nullptr) != 0) {
            sql.Format(L"UPDATE USRGUICONFIG SET CONFIGPROP=? WHERE CFGTYPE=%d AND CFGINSID=%d", configType,
                       instanceId);
        } else {
            int id = client->GetNextRecordID(L"USRGUICONFIG", L"CONFIGID", 2, nullptr, 0);
            // Without a positive id there is no key for the new row, so nothing is written and the
            // answer is 0.
            if (id < 1)
                return 0;
            sql.Format(L"INSERT INTO USRGUICONFIG(CONFIGID,CFGTYPE,CFGINSID,CONFIGPROP) VALUES(%d,%d,%d,?)",
                       id, configType, instanceId);
        }
        // Both statements have exactly one "?", which is why the same one-element value list
        // serves either; keep that when adding columns.
        return client->ExecuteSQL(sql, values, 2, nullptr, nullptr);
    });
}

BOOL COXClientObject::ClearUserGUIConfig(CString* error) {
    ISQLClient* client = GetSQLClient();
    if (!client)
        return FALSE;
    // Set before the DELETE, so a save that begins while the rows are being deleted is already
    // turned away. The flag stays set even if the DELETE fails, and ClearCache does not reset it.
    m_guiConfigCleared.store(true);
    return client->ExecuteSQL(L"DELETE FROM USRGUICONFIG", 2, error, nullptr) ? TRUE : FALSE;
}

// ---- Stored scripts ----

CString COXClientObject::GetAppScript(int scriptId) {
    return Guarded(L"GetAppScript", CString(), [&]() -> CString {
        // Ids of 0 and below mean no script and are answered without a lock or a query.
        if (scriptId <= 0)
            return CString();
        // Held across the query and the decryption, so simultaneous requests for one script do
        // that work once.
        _OX_MUTX_GUARD hold(m_scriptLock);
        if (auto it = m_scripts.find(scriptId); it != m_scripts.end())
            return it->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return CString();
        CString sql;
        sql.Format(L"SELECT SCRIPT,ENCRYPTFLAG FROM SYSAPPSCRIPT WHERE SCRIPTID=%d", scriptId);
        COXObject row;
        if (!client->ReadQueryRecord(sql, &row, 0, nullptr) || row.IsEmpty())
            return CString();
        CString script = row.GetValue(L"SCRIPT");
        if (COXStringHelper::ParseINT(row.GetValue(L"ENCRYPTFLAG"))) {
            script = DataEncrypt::COXDataEncrypt::DecryptStringByDes(script, GetAppScriptEncryptKey());
        }
        // The text is cached after decryption, so a hit needs neither the database nor the key.
        // ClearCache leaves this map alone; a script changed in the database is read again only
        // after ForgetAppScript for its id.
        m_scripts[scriptId] = script;
        return script;
    });
}

void COXClientObject::ForgetAppScript(int scriptId) {
    _OX_MUTX_GUARD hold(m_scriptLock);
    m_scripts.erase(scriptId);
}

CString COXClientObject::RunScript(const wchar_t* script, const wchar_t* entry, const wchar_t* params) {
    // Each call has its own parser, destroyed on return.
    lua_tinker::COXScriptParser parser;
    return parser.RunScript(script, entry, params);
}

// ---- Releasing ----

namespace {

// Releases the object; a release that throws is caught.
template <class Object>
void ReleaseQuietly(Object* object) {
    // The catch lets the remaining objects be released when one fails. It also matters because
    // ClearCache runs in the destructor, where an escaping exception would end the process.
    try {
        if (object)
            object->Release();
    } catch (...) {
    }
}

// Releases every object of the map and empties it.
template <class Map>
void ReleaseMap(Map& map) {
    // Every entry is released once, so use this only on a map that owns its objects and holds none
    // under two keys.
    for (auto& entry : map)
        ReleaseQuietly(entry.second);
    map.clear();
}

// Releases every object of the list and empties it.
template <class Object>
void ReleaseList(CArray<Object*>& list) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        ReleaseQuietly(list[i]);
    list.RemoveAll();
}

}  // namespace

// Each family is emptied in its own block under its own lock, so apart from the two act locks no
// lock taken here is held while the next is taken. Every descriptor pointer handed out earlier is
// invalid afterwards.
int COXClientObject::ClearCache() {
    {
        _OX_MUTX_GUARD hold(m_mpageLock);
        ReleaseMap(m_mpages);
    }
    {
        _OX_MUTX_GUARD hold(m_appCellLock);
        ReleaseList(m_appCells);
    }
    {
        _OX_MUTX_GUARD hold(m_timerLock);
        ReleaseList(m_timerDealers);
        // Reset together with the list, because an empty list alone cannot tell "not loaded" from
        // "loaded, no dealers".
        m_timersLoaded = false;
    }
    {
        // Both locks are needed since the loop empties both owning lists. Code that takes the two
        // together must use this order, instances first, or it can deadlock with this block.
        _OX_MUTX_GUARD holdInsts(m_actInstLock);
        _OX_MUTX_GUARD holdActs(m_actLock);
        for (auto* list : {&m_ownedActInsts, &m_ownedActs}) {
            for (IComObjBase* object : *list)
                ReleaseQuietly(object);
            list->clear();
        }
        // These maps are emptied without releasing anything: the objects were released through the
        // owning lists just above, and a second Release would hit freed objects.
        m_actInsts.clear();
        m_acts.clear();
    }
    {
        _OX_MUTX_GUARD hold(m_menuLock);
        for (auto& [menuId, nodes] : m_menus) {
            // The list itself is on the heap, so the nodes are released first, then the list is
            // deleted, and the map is cleared only after the loop.
            ReleaseList(*nodes);
            delete nodes;
        }
        m_menus.clear();
    }
    {
        _OX_MUTX_GUARD hold(m_navTreeLock);
        ReleaseMap(m_navTrees);
    }
    {
        _OX_MUTX_GUARD hold(m_cardLock);
        ReleaseMap(m_cards);
    }
    {
        _OX_MUTX_GUARD hold(m_reportLock);
        ReleaseMap(m_reports);
    }
    {
        _OX_MUTX_GUARD hold(m_gridLock);
        ReleaseMap(m_grids);
    }
    {
        _OX_MUTX_GUARD hold(m_toolBarLock);
        ReleaseMap(m_toolBars);
    }
    {
        _OX_MUTX_GUARD hold(m_statusBarLock);
        ReleaseMap(m_statusBars);
    }
    {
        _OX_MUTX_GUARD hold(m_legendLock);
        ReleaseMap(m_legends);
    }
    {
        _OX_MUTX_GUARD hold(m_templateLock);
        // Templates are released through the id map alone; the containers after it are just
        // cleared, so none is released twice from here.
        ReleaseMap(m_resById);
        m_resByCode.clear();
        m_resIdByCode.clear();
        m_releaseList.clear();
        m_fieldsCheckedAt.clear();
        // Runs with m_templateLock still held.
        ReleaseReplaced();
    }
    {
        _OX_MUTX_GUARD hold(m_statusLock);
        ReleaseMap(m_statusDicts);
    }
    return 1;
}
