// COvPowerServer: the data log of record changes and the server side of the permission-table
// upgrade.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXGuards.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/ISQLServer.h"
#include "OvComServer/OvPowerServer.h"

namespace {

// The OBJECTNAME value of an application's row in SYSDBVERSION: application 3 gives
// "APP3POWERVERSION". The read in BeginUpgradeAppDBPower and both writes in StoreVersion build the
// name here, so they address the same row.
CString VersionName(int app) {
    CString name;
    name.Format(L"APP%dPOWERVERSION", app);
    return name;
}

}  // namespace

// ---- Data log

int COvPowerServer::WriteDataLog(IResObject* res, int flag, int opType, int recordId, int userId,
                                 const CString& name, COXObject* record) {
    // A null resource is a failure (0), while a log switched off for the server or for the table
    // counts as done (1). A caller therefore can't tell a skipped row from a written one by the
    // result.
    if (!res)
        return 0;
    try {
        if (!m_dataLog || !flag)
            return 1;
        IComClientObject* metadata = GetClientObject();
        // Without the metadata service or a RES_SYSDATALOG resource there is nowhere to write; the
        // test below then answers 1, so the record change being logged isn't reported as failed.
        IResObject* log = metadata ? metadata->GetResObjectByCode(L"RES_SYSDATALOG", 0, nullptr) : nullptr;
        // The log does not log itself.
        if (!log || log == res || log->GetSYSRESID() == res->GetSYSRESID())
            return 1;
        ISQLServer* sql = GetSQLServer();
        if (!sql)
            return 0;
        COXObject row;
        row.SetAt(L"USERID", COXStringHelper::toString(userId));
        row.SetAt(L"LOGTIME", COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S"));
        row.SetAt(L"LOGONIP", GetUserLogonIP(userId));
        row.SetAt(L"LOGONMAC", GetUserLogonMacName(userId));
        row.SetAt(L"OPTYPE", COXStringHelper::toString(opType));
        row.SetAt(L"RESID", COXStringHelper::toString(res->GetSYSRESID()));
        row.SetAt(L"INSID", COXStringHelper::toString(recordId));
        row.SetAt(L"RESNAME", res->GetSysResName());
        row.SetAt(L"INSNAME", name);
        // The record as a log line shows it: passwords and their digests masked.
        if (record)
            row.SetAt(L"DISCRIPT", COXStringHelper::toLogString(record));
        int logId = 0;
        CString error;
        // The row goes to position 0 under the acting user's id. The new row's id lands in logId
        // and isn't used further; the failure code is not asked for.
        if (sql->AddNewResTableRecord(log->GetSYSRESID(), &logId, &row, 0, userId, &error, nullptr))
            return 1;
        g_AppLogger.LogError(L"Write data log of %s failed:%s", res->GetSysResName(), error);
        return 0;
    } catch (...) {
        // An exception ends here as 0, so trouble with the log doesn't unwind through the record
        // change it accompanies.
        g_AppLogger.LogError(L"WriteDataLog take place unknown error.");
        return 0;
    }
}

int COvPowerServer::WriteAddNewDataLog(IResObject* res, int recordId, int userId, COXObject* record) {
    // A null resource and one without a table dictionary both give flag 0 but end differently:
    // WriteDataLog answers 0 for the first and 1 for the second. The instance name is an argument
    // of the call, so it is looked up even when the row is then skipped.
    int flag = res && res->GetTableDict() ? res->GetTableDict()->GetLoginsertFlag() : 0;
    return WriteDataLog(res, flag, 2, recordId, userId, GetResInstName(res, recordId), record);
}

int COvPowerServer::WriteUpdateDataLog(IResObject* res, int recordId, int userId, COXObject* record) {
    int flag = res && res->GetTableDict() ? res->GetTableDict()->GetLogupdateFlag() : 0;
    return WriteDataLog(res, flag, 3, recordId, userId, GetResInstName(res, recordId), record);
}

// The name comes from the caller instead of GetResInstName, and a null one is stored as empty
// text. No record is passed, so a deletion's row has no DISCRIPT.
int COvPowerServer::WriteDeleteDataLog(IResObject* res, int recordId, int userId, const wchar_t* recordName) {
    int flag = res && res->GetTableDict() ? res->GetTableDict()->GetLogdeleteFlag() : 0;
    return WriteDataLog(res, flag, 4, recordId, userId, recordName ? recordName : L"", nullptr);
}

// ---- Permission-table upgrade

int COvPowerServer::BeginUpgradeAppDBPower(int app, const wchar_t* version) {
    try {
        // The lock is held across the version read, so two threads can't both find the application
        // free and both start its upgrade.
        _OX_MUTX_GUARD guard(m_onlineLock);
        if (m_upgrades.count(app))
            return 0;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return 0;
        CStringArray values;
        values.Add(VersionName(app));
        COXObject row;
        CString error;
        // The last argument but one is position 1, the same database StoreVersion writes to. A
        // failed read refuses the upgrade, since it can't be told whether the stored version is
        // older.
        if (!client->ReadQueryRecord(L"SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME=?", values, &row,
                                     1, &error)) {
            g_AppLogger.LogError(L"Read permission version of application %d failed:%s", app, error);
            return 0;
        }
        Upgrade upgrade;
        upgrade.version = version ? version : L"";
        CString stored;
        // Whether the column came back, not whether it holds text, tells if the row exists;
        // StoreVersion later picks UPDATE or INSERT by it.
        upgrade.hasRow = row.Lookup(L"OBJVERSION", stored) != 0;
        // An equal version is refused as well as an older one: "2.1" offered against a stored
        // "2.1" compares as 0 and nothing starts. Without a row there is nothing to compare, and
        // the upgrade begins whatever the version text.
        if (upgrade.hasRow && COXStringHelper::CompareVersion(upgrade.version, stored) <= 0)
            return 0;
        // From here until EndUpgradeAppDBPower removes the entry, a further begin for this
        // application answers 0. A begin that returned 1 therefore needs its end, also after a
        // failed copy.
        m_upgrades[app] = upgrade;
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"BeginUpgradeAppDBPower take place unknown error.");
        return 0;
    }
}

int COvPowerServer::EndUpgradeAppDBPower(int app, int succeeded) {
    try {
        _OX_MUTX_GUARD guard(m_onlineLock);
        auto it = m_upgrades.find(app);
        if (it == m_upgrades.end())
            return 1;
        // Copied before the erase, which invalidates the iterator. The entry goes before the
        // version is written, so a failed write still closes the upgrade and a new begin is
        // possible.
        Upgrade upgrade = it->second;
        m_upgrades.erase(it);
        // With the old version kept, the next begin compares against it again and can repeat the
        // upgrade. The 1 returned here means closed, not that a version was stored.
        if (!succeeded || upgrade.failed) {
            g_AppLogger.LogInfo(L"Permission upgrade of application %d to %s not completed; version kept",
                                app, upgrade.version);
            return 1;
        }
        return StoreVersion(app, upgrade);
    } catch (...) {
        g_AppLogger.LogError(L"EndUpgradeAppDBPower take place unknown error.");
        return 0;
    }
}

int COvPowerServer::StoreVersion(int app, const Upgrade& upgrade) {
    ISQLClient* client = GetSQLClient();
    if (!client)
        return 0;
    CString error;
    CStringArray values;
    int ok = 0;
    if (upgrade.hasRow) {
        // The values follow the order of the question marks: version then name for the UPDATE, but
        // id, name, version for the INSERT.
        values.Add(upgrade.version);
        values.Add(VersionName(app));
        ok = client->ExecuteSQL(L"UPDATE SYSDBVERSION SET OBJVERSION=? WHERE OBJECTNAME=?", values, 1, &error,
                                nullptr);
    } else {
        int id = client->GetNextRecordID(L"SYSDBVERSION", L"OBJECTID", 1, &error, 0);
        // Without an id of at least 1 no INSERT is tried; ok stays 0 and the error from the id
        // request is what gets logged.
        if (id >= 1) {
            values.Add(COXStringHelper::toString(id));
            values.Add(VersionName(app));
            values.Add(upgrade.version);
            ok = client->ExecuteSQL(L"INSERT INTO SYSDBVERSION(OBJECTID,OBJECTNAME,OBJVERSION) VALUES(?,?,?)",
                                    values, 1, &error, nullptr);
        }
    }
    if (!ok)
        g_AppLogger.LogError(L"Write permission version %s of application %d failed:%s", upgrade.version, app,
                             error);
    return ok ? 1 : 0;
}

int COvPowerServer::UpgradeAppDBPowerConfig(int app, const wchar_t* resourceCode, COXRecordSet* rows,
                                            CString* error) {
    // Marks the running upgrade so that its end keeps the old version even if told it succeeded.
    // It takes the online lock itself, so it must be called without that lock held. Without a
    // begun upgrade it just returns 0.
    auto failed = [&] {
        _OX_MUTX_GUARD guard(m_onlineLock);
        if (auto it = m_upgrades.find(app); it != m_upgrades.end())
            it->second.failed = true;
        return 0;
    };
    try {
        if (!rows || rows->GetCount() == 0)
            return 1;
        IComClientObject* metadata = GetClientObject();
        IResObject* res = metadata ? metadata->GetResObjectByCode(resourceCode, 0, error) : nullptr;
        ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
        const CString key = dict ? dict->GetKeyFieldName() : CString();
        ISQLClient* client = GetSQLClient();
        // An empty key also stands for missing metadata, resource or dictionary, so res may be
        // used freely after this test.
        if (key.IsEmpty() || !client)
            return failed();
        const int resId = res->GetSYSRESID();
        for (int i = 0; i < rows->GetCount(); ++i) {
            COXObject* row = rows->GetAt(i);
            if (!row)
                continue;
            row->SetAt(L"APPID", COXStringHelper::toString(app));
            // Both ids are read before PEERID is overwritten. In the copy, PEERID points back to
            // the local row, and the local key is taken out so it isn't written as the copy's own.
            // A row with key 12 and PEERID 40 updates record 40 with PEERID 12.
            const int localId = COXStringHelper::ParseINT(row->GetValue(key));
            int peerId = COXStringHelper::ParseINT(row->GetValue(L"PEERID"));
            row->SetAt(L"PEERID", COXStringHelper::toString(localId));
            row->RemoveKey(key);
            if (localId > 0 && peerId > 0) {
                CString query;
                query.Format(L"SELECT COUNT(*) AS RECORDCOUNT FROM %s WHERE %s=%d AND PEERID=%d",
                             res->GetTableName(), key, peerId, localId);
                // The link holds only if record 40 still points back to 12; otherwise it is
                // dropped and the search below runs.
                if (client->ReadIntegerField(query, L"RECORDCOUNT", 1, error) < 1)
                    peerId = 0;
            }
            if (localId > 0 && peerId <= 0) {
                // A configuration made anew has lost its links, not its copies: find the copy.
                CString query;
                query.Format(L"SELECT %s AS COPYID FROM %s WHERE PEERID=%d AND APPID=%d ORDER BY %s", key,
                             res->GetTableName(), localId, app, key);
                const int copy = client->ReadIntegerField(query, L"COPYID", 1, nullptr);
                if (copy > 0)
                    peerId = copy;
            }
            // An insert puts the new copy's id into peerId, so after either branch it names the
            // copy.
            int ok = peerId > 0 ? client->UpdateResTableRecord(resId, peerId, row, 1, 0, error, nullptr)
                                : client->AddNewResTableRecord(resId, &peerId, row, 1, 0, error, nullptr);
            if (!ok)
                return failed();
            // Turns the row back to the local view: in the example key 12 and PEERID 40 again, or
            // the new copy's id after an insert, so the caller can save the link.
            row->SetAt(L"PEERID", COXStringHelper::toString(peerId));
            row->SetAt(key, COXStringHelper::toString(localId));
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"UpgradeAppDBPowerConfig take place unknown error.");
        return failed();
    }
}
