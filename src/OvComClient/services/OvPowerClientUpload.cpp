// The permission client's copy of the configuration's users, units, roles, groups, powers and
// their links into the application database.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/OvPowerClient.h"
#include "OvComServer/IPowerServer.h"

namespace {

// The copy's key of a configuration key under the resource code; 0 without one.
int PeerOf(COXObject& peers, const wchar_t* code, int key) {
    // Keys are stored by UpgradeAppDBPowerConfig as code, underscore, number: key 12 under
    // RES_SYSUSER is looked up as "RES_SYSUSER_12". The two formats must stay the same. A PARENTID
    // of 0 gives 0 without a lookup, so a row with no parent has none in the copy either.
    if (key <= 0)
        return 0;
    CString name;
    name.Format(L"%s_%d", code, key);
    CString value;
    if (!peers.Lookup(name, value))
        return 0;
    return COXStringHelper::ParseINT(value);
}

int IntOf(COXObject* row, const wchar_t* column) {
    return COXStringHelper::ParseINT(row->GetValue(column));
}

// "PAM_RESULT" of an upgrade answer; 0 for an empty or error answer.
int UpgradeResult(const CString& answer) {
    if (answer.IsEmpty())
        return 0;
    COXXMLReturnError status(answer.GetString());
    if (!status.IsSuccessed())
        return 0;
    COXXMLParam reply;
    reply.InitFromXML(answer);
    return reply.GetIntParam(L"PAM_RESULT");
}

// One base table whose copies hold keys of other copied rows. The statement takes two numbers in
// this order: the parent's key in the copy, then the copy's own key. It is null for SYSUSERUNIT
// and SYSUSER, whose columns differ, so the loop in UploadPowerTables formats theirs by itself.
struct ReferenceLine {
    const wchar_t* read;
    const wchar_t* table;
    const wchar_t* statement;
};

// One link table: each key column is paired with the resource code under which the keys it holds
// were recorded in the peer map. A null column2 means that only column1 is translated.
struct LinkTable {
    const wchar_t* table;
    const wchar_t* column1;
    const wchar_t* code1;
    const wchar_t* column2;  // may be null
    const wchar_t* code2;
};

}  // namespace

int COvPowerClient::UpgradeAppDBPower(CString* error) {
    try {
        // In process the application database is our own: rows never copied are copied whatever
        // version it records, or no right of theirs could be found.
        if (!BeginUpgradeAppDBPower() && !(GetConnMethod() == 0 && HasUncopiedPowerRows()))
            return 1;
        int result = UploadPowerTables(error);
        EndUpgradeAppDBPower();
        return result;
    } catch (...) {
        g_AppLogger.LogError(L"UpgradeAppDBPower take place unknown error.");
        return 0;
    }
}

bool COvPowerClient::HasUncopiedPowerRows() {
    ISQLClient* client = GetSQLClient();
    if (!client)
        return false;
    for (const wchar_t* table : {L"SYSUSER", L"SYSROLE", L"SYSPOWER", L"SYSUSERUNIT", L"SYSUSERGROUP"}) {
        CString sql;
        // COALESCE turns a null PEERID into 0, so a row that was never linked counts just like one
        // linked to 0. The first table with such a row settles the answer.
        sql.Format(L"SELECT COUNT(*) AS RECORDCOUNT FROM %s WHERE COALESCE(PEERID,0)<1", table);
        if (client->ReadIntegerField(sql, L"RECORDCOUNT", 0, nullptr) > 0)
            return true;
    }
    return false;
}

// Nonzero tells UpgradeAppDBPower to upload. An application without an APPPOWERVERSION has nothing
// to compare, so it gets 1 before any server is asked, and a missing in-process service gives 1 as
// well.
int COvPowerClient::BeginUpgradeAppDBPower() {
    try {
        CString version = GetAppSysParam(CString(L"APPPOWERVERSION"), L"");
        if (version.IsEmpty())
            return 1;
        int method = GetConnMethod();
        if (method == 0) {
            IPowerServer* service = GetPowerServer();
            return service ? service->BeginUpgradeAppDBPower(AppNumber(), version) : 1;
        }
        if (method != 1)
            return 0;
        COXXMLParam params;
        params.SetIntParam(L"APPREGID", AppNumber());
        params.SetStringParam(L"APPPOWVERSION", version);
        return UpgradeResult(RemoteInvoke(L"BeginUpgradeAppDBPower", params.GetXML()));
    } catch (...) {
        return 0;
    }
}

// Closes what BeginUpgradeAppDBPower opened, over the same road. Only the application number is
// passed here, not the version.
int COvPowerClient::EndUpgradeAppDBPower() {
    try {
        int method = GetConnMethod();
        if (method == 0) {
            IPowerServer* service = GetPowerServer();
            return service ? service->EndUpgradeAppDBPower(AppNumber()) : 1;
        }
        if (method != 1)
            return 0;
        COXXMLParam params;
        params.SetIntParam(L"APPREGID", AppNumber());
        return UpgradeResult(RemoteInvoke(L"EndUpgradeAppDBPower", params.GetXML()));
    } catch (...) {
        return 0;
    }
}

// Works in three passes whose order matters. The base tables go first, because their upload fills
// the peer map. Then the references between the copies are rewritten through that map, and last
// the link tables are translated and sent. Run earlier, either later pass would find no peers and
// write 0 for its keys.
int COvPowerClient::UploadPowerTables(CString* error) {
    try {
        ISQLClient* client = GetSQLClient();
        if (!client)
            return 0;
        COXRecordSet bases;
        // SYSRESTEMPL supplies the resource code that becomes the prefix of the peer map's names.
        // The later passes look keys up under "RES_" plus the table name, so a base table must be
        // registered under just that code, or the references to it turn into 0.
        if (!client->ReadQueryRecords(L"SELECT SYSRESCODE,TABLENAME FROM SYSRESTEMPL WHERE TABLENAME "
                                      L"IN('SYSUSERUNIT','SYSUSER','SYSROLE','SYSUSERGROUP','SYSPOWER')",
                                      &bases, 0, error))
            return 0;
        int result = 1;
        // Shared by all three passes: configuration key to copy key, as text. If user 12 was
        // copied as 340, it holds "RES_SYSUSER_12" with "340".
        COXObject peers;
        for (int i = 0; i < bases.GetCount(); ++i) {
            CString code = bases.GetAt(i)->GetValue(L"SYSRESCODE");
            CString table = bases.GetAt(i)->GetValue(L"TABLENAME");
            code.Trim();
            table.Trim();
            if (code.IsEmpty() || table.IsEmpty())
                continue;
            // The name comes from a table row and is joined into the SELECT as it stands, so
            // anything that is no plain SQL name ends the upload.
            if (!COXStringHelper::IsSQLName(table))
                return 0;
            COXRecordSet rows;
            if (!client->ReadQueryRecords(L"SELECT * FROM " + table, &rows, 0, error))
                return 0;
            result = UpgradeAppDBPowerConfig(code, table, &rows, &peers, error);
        }

        // The references inside the copies.
        static const ReferenceLine kReferences[] = {
            {L"SELECT UNITID,PARENTID,USERID,PEERID FROM SYSUSERUNIT", L"SYSUSERUNIT", nullptr},
            {L"SELECT PEERID,UNITID FROM SYSUSER", L"SYSUSER", nullptr},
            {L"SELECT PEERID,PARENTID FROM SYSROLE", L"SYSROLE",
             L"UPDATE SYSROLE SET PARENTID=%d WHERE ROLEID=%d"},
            {L"SELECT PEERID,PARENTID FROM SYSUSERGROUP", L"SYSUSERGROUP",
             L"UPDATE SYSUSERGROUP SET PARENTID=%d WHERE GROUPID=%d"},
            {L"SELECT PEERID,PARENTID FROM SYSPOWER", L"SYSPOWER",
             L"UPDATE SYSPOWER SET PARENTID=%d WHERE POWERID=%d"},
        };
        // The rows are read from the configuration (position 0) and the updates go to the
        // application database (position 1). PEERID is already filled, because the first pass
        // wrote it back. Say role 5 has parent 2 and they were copied as 105 and 102: the
        // statement sent is UPDATE SYSROLE SET PARENTID=102 WHERE ROLEID=105.
        for (const ReferenceLine& line : kReferences) {
            COXRecordSet rows;
            // A table that can't be read is passed over; the other tables are still handled and
            // the return value stays as the first pass left it.
            if (!client->ReadQueryRecords(line.read, &rows, 0, nullptr))
                continue;
            CStringArray statements;
            for (int i = 0; i < rows.GetCount(); ++i) {
                COXObject* row = rows.GetAt(i);
                CString sql;
                CString table(line.table);
                // A unit points both to its parent unit and to a user, and a user points to a
                // unit. Neither table could be finished while it was being copied, so this waits
                // until both have their peers. The remaining three only point into their own
                // table, which is why their code can be built from the table name.
                if (table == L"SYSUSERUNIT")
                    sql.Format(L"UPDATE SYSUSERUNIT SET PARENTID=%d,USERID=%d WHERE UNITID=%d",
                               PeerOf(peers, L"RES_SYSUSERUNIT", IntOf(row, L"PARENTID")),
                               PeerOf(peers, L"RES_SYSUSER", IntOf(row, L"USERID")), IntOf(row, L"PEERID"));
                else if (table == L"SYSUSER")
                    sql.Format(L"UPDATE SYSUSER SET UNITID=%d WHERE USERID=%d",
                               PeerOf(peers, L"RES_SYSUSERUNIT", IntOf(row, L"UNITID")),
                               IntOf(row, L"PEERID"));
                else
                    sql.Format(line.statement,
                               PeerOf(peers, CString(L"RES_") + table, IntOf(row, L"PARENTID")),
                               IntOf(row, L"PEERID"));
                statements.Add(sql);
            }
            // One batch for each table, sent only when there is something in it.
            if (!statements.IsEmpty())
                client->ExecuteSQLs(&statements, 1, nullptr);
        }

        // The link tables.
        static const LinkTable kLinks[] = {
            {L"SYSUSER2ROLE", L"USERID", L"RES_SYSUSER", L"ROLEID", L"RES_SYSROLE"},
            {L"SYSUSERGROUP2ROLE", L"GROUPID", L"RES_SYSUSERGROUP", L"ROLEID", L"RES_SYSROLE"},
            {L"SYSRES2POWER", L"POWERID", L"RES_SYSPOWER", nullptr, nullptr},
            {L"SYSROLE2POWER", L"POWERID", L"RES_SYSPOWER", L"ROLEID", L"RES_SYSROLE"},
            {L"SYSUSER2GROUP", L"USERID", L"RES_SYSUSER", L"GROUPID", L"RES_SYSUSERGROUP"},
            {L"SYSUSER2POWER", L"USERID", L"RES_SYSUSER", L"POWERID", L"RES_SYSPOWER"},
            {L"SYSUSERGROUP2POWER", L"GROUPID", L"RES_SYSUSERGROUP", L"POWERID", L"RES_SYSPOWER"},
        };
        // The keys are replaced in the record set only, and the configuration's link rows keep
        // theirs. With the peers above, a SYSUSER2ROLE row of user 12 and role 5 is sent as user
        // 340 and role 105. A key without a copy is sent as 0.
        for (const LinkTable& link : kLinks) {
            COXRecordSet rows;
            if (!client->ReadQueryRecords(CString(L"SELECT * FROM ") + link.table, &rows, 0, nullptr))
                continue;
            for (int i = 0; i < rows.GetCount(); ++i) {
                COXObject* row = rows.GetAt(i);
                row->SetParamValue(link.column1, PeerOf(peers, link.code1, IntOf(row, link.column1)));
                if (link.column2)
                    row->SetParamValue(link.column2, PeerOf(peers, link.code2, IntOf(row, link.column2)));
            }
            // The text goes to a local string and the result is dropped, so a link table that
            // fails changes neither the caller's error nor the return value.
            CString ignored;
            UpgradeAppDBPowerConfig(CString(L"RES_") + link.table, link.table, &rows, &peers, &ignored);
        }
        return result;
    } catch (...) {
        g_AppLogger.LogError(L"UploadPowerTables take place unknown error.");
        return 0;
    }
}

// Sends the rows to the permission service, then records for each row which key its copy got, both
// in the peer map and in the configuration. Whichever road is taken, each row must come back with
// its own key and with the copy's key in PEERID, since the loop at the end reads just these two.
int COvPowerClient::UpgradeAppDBPowerConfig(const wchar_t* resourceCode, const wchar_t* table,
                                            COXRecordSet* rows, COXObject* peerMap, CString* error) {
    try {
        CString code(resourceCode ? resourceCode : L"");
        CString tableName(table ? table : L"");
        IComClientObject* metadata = GetClientObject();
        IResObject* res = metadata ? metadata->GetResObjectByCode(code, 0, error) : nullptr;
        if (!res || !res->GetTableDict())
            return 0;
        // The key column is taken from the metadata, for instance ROLEID for SYSROLE. It and the
        // table name are formatted into the UPDATE below, hence the name test on both.
        CString key = res->GetTableDict()->GetKeyFieldName();
        key.Trim();
        if (key.IsEmpty() || !COXStringHelper::IsSQLName(key) || !COXStringHelper::IsSQLName(tableName))
            return 0;
        // An empty table is a success and no server is asked. The metadata test stands before it,
        // so an unknown resource code gives 0 even without rows.
        if (!rows || rows->GetCount() == 0)
            return 1;
        // With a method other than 0 or 1 no server is called, and the loop below works with the
        // PEERID values the rows already carry.
        int method = GetConnMethod();
        if (method == 1) {
            COXXMLParam params;
            params.SetIntParam(L"APPREGID", AppNumber());
            params.SetStringParam(L"RESCODE", code);
            params.SetStringParam(L"POWERTABLE", rows->RecordsToXML());
            CString answer = RemoteInvoke(L"UpgradeAppDBPowerConfig", params.GetXML());
            // No answer at all is told apart from an error answer: here the text names the table,
            // below it is the server's own.
            if (answer.IsEmpty()) {
                CString format = GetLanguageText(L"ID_OVCOMCLIENT_UPGRADEDBPOWERROR",
                                                 L"更新权限配置表:%s未响应", L"APPCOMCLIENT");
                if (error)
                    *error = FormatText(format.GetString(), tableName).c_str();
                return 0;
            }
            COXXMLReturnError status(answer.GetString());
            if (!status.IsSuccessed()) {
                if (error)
                    *error = status.GetErrorString();
                return 0;
            }
            // The answer's rows take the place of the sent ones, so PEERID is read below as the
            // server returned it.
            rows->RemoveAll();
            rows->RecordsFormXML(answer);
        } else if (method == 0) {
            IPowerServer* service = GetPowerServer();
            if (!service)
                return 1;
            if (!service->UpgradeAppDBPowerConfig(AppNumber(), code, rows, error))
                return 0;
        }
        // Without a client the peer map is still filled; only the write to the configuration is
        // left out.
        ISQLClient* client = GetSQLClient();
        for (int i = 0; i < rows->GetCount(); ++i) {
            COXObject* row = rows->GetAt(i);
            int local = IntOf(row, key);
            int peer = IntOf(row, L"PEERID");
            if (peerMap) {
                CString name;
                // Must match the name PeerOf builds. A peer of 0 is stored as well and reads the
                // same as a missing entry.
                name.Format(L"%s_%d", code.GetString(), local);
                peerMap->SetAt(name, COXStringHelper::toString(peer));
            }
            if (client) {
                CString sql;
                // This link is what HasUncopiedPowerRows tests and what the reference pass of
                // UploadPowerTables reads. For role 5 copied as 105 under application 3 it is
                // UPDATE SYSROLE SET PEERID=105,APPID=3 WHERE ROLEID=5.
                sql.Format(L"UPDATE %s SET PEERID=%d,APPID=%d WHERE %s=%d", tableName.GetString(), peer,
                           AppNumber(), key.GetString(), local);
                client->ExecuteSQL(sql, 0, nullptr, nullptr);
            }
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"UpgradeAppDBPowerConfig take place unknown error.");
        return 0;
    }
}
