// COXAppBase: the system and user parameters from the configuration database and the ini file,
// and the configuration and user-data databases.
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <utility>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXSecretParams.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXIniFile.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

// One table holds it all. PARAMTYPE 0 rows are the system parameters and PARAMTYPE 1 rows the user
// ones; among the latter, GROUPFLAG=1 marks a group, and the entries point to it by PARENTID.
const wchar_t kGroupsSQL[] =
    L"SELECT PARAMID,PARAMNAME FROM SYSAPPPARAM WHERE PARAMTYPE=1 AND GROUPFLAG=1 ORDER BY PARAMORDER";

// One group row of the user parameters: its id and section name.
struct ParamGroup {
    int id;
    CString name;
};

// The usable groups (id 1 or more, a name); false when the read fails.
bool ReadParamGroups(ISQLClient& client, std::vector<ParamGroup>& groups) {
    COXRecordSet rows;
    CString error;
    if (!client.ReadQueryRecords(kGroupsSQL, &rows, 0, &error))
        return false;
    // Rows with a bad id or no name are dropped without a word, so their entries are neither
    // loaded nor written to the ini file. The id is needed to find the entries, the name serves as
    // the ini section.
    for (int i = 0; i < rows.GetCount(); ++i) {
        COXObject* row = rows.GetAt(i);
        ParamGroup group{COXStringHelper::ParseINT(row->GetValue(L"PARAMID").GetString()),
                         row->GetValue(L"PARAMNAME")};
        if (group.id >= 1 && !group.name.IsEmpty())
            groups.push_back(group);
    }
    return true;
}

// The entry's property document; empty bag when value or document is empty.
COXObject EntryProps(const CString& value, const CString& props) {
    // The value is not looked at beyond being empty or not. With an empty one no property applies,
    // so an empty path is not turned into a folder and an empty secret is not encrypted.
    COXObject bag;
    if (!value.IsEmpty() && !props.IsEmpty())
        COXStringHelper::ParseProperty(props.GetString(), &bag, 1);
    return bag;
}

bool PropIsTrue(const COXObject& bag, const wchar_t* name) {
    return COXStringHelper::ParseBOOL(bag.GetValue(name).GetString()) != 0;
}

// The fixed L"1" gets past the test for an empty value in EntryProps, so a row counts as secret by
// its properties alone, even while its value is empty.
bool IsSecretRow(const COXObject& row) {
    return PropIsTrue(EntryProps(L"1", row.GetValue(L"PARAMPROP")), L"DATAENCRYPT");
}

// The parameter page shows the rows, so an ini-kept parameter's row takes the value in use, in
// the form the ini file keeps it; a secret's row only what may be shown of it (an address without
// its password), given the value in the clear.
void StoreValueInUse(ISQLClient& client, COXObject& row, const CString& value) {
    const CString shown = IsSecretRow(row) ? SecretParams::Shown(value) : value;
    // Nothing is written when the row already holds the form to be shown, so a start with
    // unchanged settings sends no updates.
    if (shown == row.GetValue(L"PARAMVALUE"))
        return;
    CStringArray values;
    // The order must follow the question marks of the statement: the value first, then the id.
    values.Add(shown);
    values.Add(row.GetValue(L"PARAMID"));
    CString error;
    // A failure is only logged, because the row is a display copy here and the program goes on
    // with the value it has in memory.
    if (!client.ExecuteSQL(L"UPDATE SYSAPPPARAM SET PARAMVALUE=? WHERE PARAMID=?", values, 0, &error,
                           nullptr))
        g_AppLogger.LogWarn(L"Store the value in use of parameter %s failed:%s", row.GetValue(L"PARAMNAME"),
                            error);
}

}  // namespace

// Loading and writing both take the key from here, so what one seals the other can open. The key
// is itself a system parameter: once it changes, values sealed under the former key no longer
// decrypt.
CString COXAppBase::DataEncryptKey() {
    return GetAppSysParam(L"DATAENCRYPTKEY", L"brantelhof");
}

// ---- Parameters ----

int COXAppBase::LoadSysConfigParam() {
    // Returns 0 without a client or after a failed read, and then leaves the parameters in memory
    // untouched. The rows are merged into m_sysParams, so a name that has left the table keeps its
    // last value.
    ISQLClient* client = GetSQLClient();
    if (!client)
        return 0;
    COXRecordSet rows;
    CString error;
    if (!client->ReadQueryRecords(
            L"SELECT PARAMNAME,PARAMVALUE FROM SYSAPPPARAM WHERE PARAMTYPE=0 AND GROUPFLAG=0", &rows, 0,
            &error))
        return 0;
    // Taken under m_sysLock and appended under m_runTimeLock after the first lock is gone. The two
    // are never held together here, so no lock order has to be kept.
    COXObject copy;
    {
        ScopedLock<CMutex> lock(m_sysLock);
        for (int i = 0; i < rows.GetCount(); ++i) {
            COXObject* row = rows.GetAt(i);
            CString name = row->GetValue(L"PARAMNAME");
            if (!name.IsEmpty())
                m_sysParams.SetAt(name.GetString(), row->GetValue(L"PARAMVALUE").GetString());
        }
        // Set after the rows, so the build stamps win over rows that carry the same names.
        m_sysParams.SetAt(L"APPBUILDDATE", m_strBuildDate.GetString());
        m_sysParams.SetAt(L"APPBUILDTIME", m_strBuildTime.GetString());
        copy = m_sysParams;
    }
    ScopedLock<CMutex> lock(m_runTimeLock);
    m_runTimeParams.Append(copy);
    return 1;
}

int COXAppBase::LoadAppConfigParam() {
    ISQLClient* client = GetSQLClient();
    if (!client)
        return 0;
    // For an open parameter (PARAMOPEN not 0) the ini entry wins over the row, and the row serves
    // when the entry is empty. Other parameters come from the row alone.
    COXIniFile ini;
    ini.OpenInitFile(CString(FormatText(L"%s/%s.ini", m_strAppPath, m_strAppName)));
    std::vector<ParamGroup> groups;
    if (!ReadParamGroups(*client, groups))
        return 1;
    CString key = DataEncryptKey();
    // A secret found only in its row, in the clear (kept there before): written to the ini file,
    // encrypted, before its row loses it.
    bool sealLater = false;
    for (const ParamGroup& group : groups) {
        // The ini reads below look in the section named here, so this must come before the group's
        // entries.
        ini.SetSessionName(group.name);
        COXRecordSet rows;
        CString error;
        CString sql(
            FormatText(L"SELECT PARAMID,PARAMNAME,PARAMVALUE,PARAMOPEN,PARAMPROP FROM SYSAPPPARAM WHERE "
                       L"PARAMTYPE=1 AND GROUPFLAG=0 AND PARENTID=%d ORDER BY PARAMORDER",
                       group.id));
        // A failed read skips this group alone; its parameters keep what they had in memory.
        if (!client->ReadQueryRecords(sql.GetString(), &rows, 0, &error))
            continue;
        for (int i = 0; i < rows.GetCount(); ++i) {
            COXObject* row = rows.GetAt(i);
            CString name = row->GetValue(L"PARAMNAME");
            if (name.IsEmpty())
                continue;
            int open = COXStringHelper::ParseINT(row->GetValue(L"PARAMOPEN").GetString());
            CString value = row->GetValue(L"PARAMVALUE");
            CString kept = open ? ini.ReadString(name, CString()) : CString();
            // The properties are judged by the value that will be used, the ini entry if there is
            // one, else the row.
            COXObject props = EntryProps(kept.IsEmpty() ? value : kept, row->GetValue(L"PARAMPROP"));
            // Only an open parameter can be secret here, since the ini file is where the sealed
            // form is kept.
            const bool secret = open && PropIsTrue(props, L"DATAENCRYPT");
            // This must be settled before the value is taken over or decrypted: a masked text left
            // in the row would otherwise go into use as if it were the real password.
            if (secret && kept.IsEmpty() && SecretParams::IsShownOnly(value)) {
                // Only the shown form is left (the ini file lost the secret): not a password.
                g_AppLogger.LogWarn(L"The setting %s lost its password; type it again", name);
                value.Empty();
                // Nor may the row go on showing it: a card saved as shown would take the mask.
                if (m_storeParamsInUse)
                    StoreValueInUse(*client, *row, value);
            }
            // With 3306 in the row and 3307 in the ini file, 3307 is used, and the row is brought
            // up to it below when m_storeParamsInUse is set.
            if (!kept.IsEmpty())
                value = kept;
            // Stored before the path is made absolute, so the row keeps the same relative form as
            // the ini file.
            if (open && !secret && m_storeParamsInUse)
                StoreValueInUse(*client, *row, value);
            // Decrypted before the comparison below, which needs the clear value. A value that is
            // not sealed passes unchanged, so one typed into the ini file by hand works as well.
            if (secret && SecretParams::IsSealed(value))
                value = DataEncrypt::COXDataEncrypt::DecryptStringByDes(value, key);
            if (secret && m_storeParamsInUse) {
                // When the ini file holds the secret, the row can be reduced to its shown form at
                // once. When the row is the only place that has it, reducing it now would lose it,
                // so that waits until the file is written.
                if (!kept.IsEmpty())
                    StoreValueInUse(*client, *row, value);
                else if (SecretParams::Shown(value) != value)
                    sealLater = true;
            }
            // Last of the changes to the value: a relative path is resolved against the
            // application folder for use in memory only.
            if (PropIsTrue(props, L"FILEPATHTYPE"))
                value = COXAppUtility::GetAbsoluteFilePath(m_strAppPath, value);
            // Taken per parameter, after the database work for it, so other threads do not wait
            // for the database.
            ScopedLock<CMutex> lock(m_userLock);
            m_userParams.SetAt(name.GetString(), value.GetString());
        }
    }
    // Copied under one lock and appended under the other, as for the system parameters, so that
    // the two are not held at once.
    COXObject copy;
    {
        ScopedLock<CMutex> lock(m_userLock);
        copy = m_userParams;
    }
    {
        ScopedLock<CMutex> lock(m_runTimeLock);
        m_runTimeParams.Append(copy);
    }
    // Has to wait until the values are in m_userParams and the locks are released, because the
    // writing reads them from there and takes m_userLock itself. If it fails, the rows stay as
    // they are and the next load tries again.
    if (sealLater)
        WriteAppConfigParam();
    return 1;
}

// The new file is written complete beside the old one and renamed over it, so a failure keeps
// the old file. A read that fails is a failure too: the rebuilt file would lack those entries.
int COXAppBase::WriteAppConfigParam() {
    ISQLClient* client = GetSQLClient();
    if (!client)
        return 0;
    CString path(FormatText(L"%s/%s.ini", m_strAppPath, m_strAppName));
    std::vector<ParamGroup> groups;
    if (!ReadParamGroups(*client, groups)) {
        g_AppLogger.LogError(L"Write application config file %s failed: the parameter groups cannot be read",
                             path);
        return 0;
    }
    CString fresh = path + L".new";
    std::error_code ignored;
    // A file left by a run that stopped halfway would mix its old entries into the new one. The
    // error is ignored because usually there is nothing to remove.
    std::filesystem::remove(ToFsPath(fresh), ignored);
    COXIniFile ini;
    ini.OpenInitFile(fresh);
    CString key = DataEncryptKey();
    bool written = true;
    // The rows and the values the file keeps, stored in the rows once the file is written.
    std::vector<std::pair<COXObject, CString>> kept;
    for (const ParamGroup& group : groups) {
        if (!written)
            break;
        ini.SetSessionName(group.name);
        COXRecordSet rows;
        CString error;
        CString sql(FormatText(
            L"SELECT PARAMID,PARAMNAME,PARAMVALUE,PARAMOPEN,PARAMPROP FROM SYSAPPPARAM WHERE PARAMTYPE=1 AND "
            L"GROUPFLAG=0 AND PARENTID=%d ORDER BY PARAMORDER",
            group.id));
        if (!client->ReadQueryRecords(sql.GetString(), &rows, 0, &error)) {
            g_AppLogger.LogError(L"Read the parameters of group %s failed:%s", group.name, error);
            // One group missing would drop its entries from the file for good, so the whole write
            // is given up.
            written = false;
            break;
        }
        for (int i = 0; i < rows.GetCount() && written; ++i) {
            COXObject* row = rows.GetAt(i);
            CString name = row->GetValue(L"PARAMNAME");
            // Parameters that are not open never enter the ini file, just as loading never looks
            // for them there.
            if (name.IsEmpty() || !COXStringHelper::ParseINT(row->GetValue(L"PARAMOPEN").GetString()))
                continue;
            CString value;
            {
                // The value comes from memory and not from the row, since a secret's row may hold
                // only its shown form.
                ScopedLock<CMutex> lock(m_userLock);
                m_userParams.Lookup(name.GetString(), value);
            }
            COXObject props = EntryProps(value, row->GetValue(L"PARAMPROP"));
            // Reverses what loading did: a path under the application folder goes back to its
            // relative form, for the file and the row alike.
            if (PropIsTrue(props, L"FILEPATHTYPE"))
                value = COXAppUtility::GetRelativeFilePath(m_strAppPath, value);
            // Must stand before the encryption: StoreValueInUse expects the clear value and works
            // out the shown form itself. The row is copied, because the record set ends with this
            // group.
            kept.push_back({*row, value});
            // Only the text for the file is sealed; the copy kept above stays in the clear.
            if (PropIsTrue(props, L"DATAENCRYPT"))
                value = DataEncrypt::COXDataEncrypt::EncryptStringByDes(value, key);
            written = ini.WriteString(name, value) != 0;
        }
    }
    // With no open parameter nothing has been written and there is no new file, so the rename
    // below would fail without this empty one.
    if (written && !PathExists(fresh)) {
        // Nothing to write: the rebuilt file is empty.
        FILE* file = std::fopen(fresh.ToUtf8().GetString(), "wb");
        written = file && std::fclose(file) == 0;
    }
    if (written) {
        std::error_code error;
        // Both names lie in the same folder, so the rename stays within one file system and
        // replaces the old file in a single step.
        std::filesystem::rename(ToFsPath(fresh), ToFsPath(path), error);
        written = !error;
    }
    if (!written) {
        std::filesystem::remove(ToFsPath(fresh), ignored);
        g_AppLogger.LogError(L"Write application config file %s failed", path);
        return 0;
    }
    // Runs only once the new file is in place. A secret's row is thus cut down to its shown form
    // when the file already has the full value, and a failure before this point leaves the rows
    // untouched.
    for (auto& [row, value] : kept)
        if (m_storeParamsInUse)
            StoreValueInUse(*client, row, value);
    return 1;
}

// ---- Databases ----

int COXAppBase::FillConnInfo(const wchar_t* prefix, DBCONNINFO& info) {
    // The prefix keeps the two sets of settings apart: "Cfg" with "DBHost" reads the parameter
    // CfgDBHost, "User" with the same field reads UserDBHost.
    auto text = [&](const wchar_t* field) {
        return GetAppRunTimeParam((CString(prefix) + field).GetString());
    };
    // The default applies only to an empty parameter; a text that is present goes through
    // ParseINT.
    auto number = [&](const wchar_t* field, int defaultValue) {
        CString value = text(field);
        return value.IsEmpty() ? defaultValue : COXStringHelper::ParseINT(value.GetString());
    };
    info.DatabaseType = number(L"DatabaseType", -1);
    info.UseConnectionStr = number(L"DBUseConnStr", 0);
    info.DBConnectionStr = text(L"DBConnStr");
    info.DBFilePath = text(L"DBFilePath");
    info.DBHost = text(L"DBHost");
    info.DatabasePort = number(L"DBHostPort", 3306);
    info.DBUserName = text(L"DBUserName");
    info.DBUserPswd = text(L"DBUserPswd");
    info.DBCharset = text(L"DBCharset");
    info.DBConnectURL.Empty();
    info.DatabaseName.Empty();
    // A type that is not set comes out as -1, which means that this database is not configured.
    // The result 0 says there is too little to connect with, although info has been filled as far
    // as possible.
    if (info.DatabaseType < 0)
        return 0;
    // A connection string stands by itself, so neither host, user nor file path is asked for.
    if (info.UseConnectionStr)
        return info.DBConnectionStr.IsEmpty() ? 0 : 1;
    // Types 0 and 4 need only a file path; the others need a user name and a host. An empty
    // password is accepted.
    if (info.DatabaseType == 0 || info.DatabaseType == 4)
        return info.DBFilePath.IsEmpty() ? 0 : 1;
    return !info.DBUserName.IsEmpty() && !info.DBHost.IsEmpty() ? 1 : 0;
}

int COXAppBase::GetConfigDBConnInfo(DBCONNINFO& info) {
    return FillConnInfo(L"Cfg", info);
}

int COXAppBase::GetUserDataConnInfo(DBCONNINFO& info) {
    return FillConnInfo(L"User", info);
}

// Puts a new accessor in place of the present one and connects it. The new one stays in the member
// and under its name even when there are no settings or the connection fails, so holding an
// accessor does not mean being connected.
int COXAppBase::ConnectAccessor(IDataAccessor*& accessor, const wchar_t* name, bool config) {
    CObject* object = CreateRuntimeObj(1038);
    auto* created = dynamic_cast<IDataAccessor*>(object);
    if (!created) {
        delete object;
        if (config)
            g_AppLogger.LogError(L"Create config database accessor failed");
        return 0;
    }
    // The member and the registered name turn to the new accessor before the old one is released,
    // so neither is left pointing to a released object.
    IDataAccessor* old = accessor;
    accessor = created;
    RegisterInterface(name, object);
    if (old) {
        // Connected again: the old accessor goes, with the caches that still hold it.
        for (std::atomic<IDataAccessor*>* cache : {&gConfigAccessor, &gUserDataAccessor}) {
            // Set again for each cache, because a failed exchange overwrites expected with what
            // the cache holds. A cache is cleared only if it still holds the old accessor; a
            // different one stays.
            IDataAccessor* expected = old;
            cache->compare_exchange_strong(expected, nullptr);
        }
        old->Release();
    }
    created->SetLogSQL(0);
    DBCONNINFO info;
    // Missing settings are a failure for the configuration database but not for the user-data
    // database, which an application may do without.
    if (!(config ? GetConfigDBConnInfo(info) : GetUserDataConnInfo(info)))
        return config ? 0 : 1;
    created->SetConnInfo(info);
    CString error;
    if (!created->Connect(&error)) {
        if (config)
            g_AppLogger.LogError(L"connect config database failed");
        return 0;
    }
    return 1;
}

int COXAppBase::ConnectAppConfigDB() {
    return ConnectAccessor(m_pConfigAccessor, L"GUID_APPCFGACCESSOR", true);
}

int COXAppBase::ConnectAppUserDatDB() {
    return ConnectAccessor(m_pUserDataAccessor, L"GUID_USERDATAACCESSOR", false);
}

// The SYSDBVERSION row is written last, after the tables and the scripts: a start that fails or
// stops before it does the work again (each table only when it is missing).
int COXAppBase::InitAppUserData() {
    // Without an application version there is nothing to compare or to store, so the database is
    // left alone and this counts as success.
    CString version = GetAppSysParam(L"APPVERSION", L"");
    if (version.IsEmpty())
        return 1;
    ISQLClient* client = GetSQLClient();
    if (!client)
        return 0;
    CString error;
    auto values = [](std::initializer_list<CString> items) {
        CStringArray array;
        for (const CString& item : items)
            array.Add(item);
        return array;
    };
    // The stored version of an object: 1 read (empty text without a row), 0 the read failed.
    auto readVersion = [&](const wchar_t* object, CString& stored) {
        COXObject row;
        if (!client->ReadQueryRecord(L"SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME=?",
                                     values({object}), &row, 2, &error))
            return false;
        stored = row.GetValue(L"OBJVERSION");
        return true;
    };
    // Needs a fresh id of at least 1; without one nothing is inserted and the caller gives up.
    auto insertVersion = [&](const wchar_t* object) {
        int id = client->GetNextRecordID(L"SYSDBVERSION", L"OBJECTID", 2, &error, 0);
        return id >= 1 &&
               client->ExecuteSQL(
                   L"INSERT INTO SYSDBVERSION(OBJECTID,OBJECTNAME,OBJVERSION) "
                   L"VALUES(?,?,?)",
                   values({COXStringHelper::toString(id), object, version}), 2, &error, nullptr) != 0;
    };
    CString stored;
    // When the version table has just been created, stored stays empty and the database is treated
    // as new below.
    if (!client->IsHasTable(L"SYSDBVERSION", 2, &error)) {
        if (!client->CreateDBTable(
                L"CREATE TABLE SYSDBVERSION(OBJECTID INT,OBJECTNAME VARCHAR(50),OBJVERSION VARCHAR(40))", 2,
                &error))
            return 0;
    } else {
        if (!readVersion(L"SYSDBVERSION", stored))
            return 0;
        // The same version, in whatever letter case, means that tables and scripts were finished
        // by an earlier start.
        if (!stored.IsEmpty() && stored.CompareNoCase(version) == 0)
            return 1;
    }
    // With 1.2 stored and 1.3 running, this block is passed over: only the scripts run, and then
    // the row is updated to 1.3.
    if (stored.IsEmpty()) {
        // A new database, or one whose first start did not finish.
        CString guiVersion;
        if (!client->IsHasTable(L"SYSDBFLOWID", 2, nullptr) &&
            !client->ExecuteSQL(
                L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT);",
                2, &error, nullptr))
            return 0;
        if (!client->IsHasTable(L"USRGUICONFIG", 2, nullptr) &&
            !client->ExecuteSQL(L"CREATE TABLE USRGUICONFIG(CONFIGID INT NOT NULL PRIMARY KEY,CFGTYPE "
                                L"INT,CFGINSID INT,CONFIGPROP TEXT);",
                                2, &error, nullptr))
            return 0;
        // The row is inserted only when it is absent, so a start that repeats the work does not
        // add it twice.
        if (!readVersion(L"USRGUICONFIG", guiVersion) ||
            (guiVersion.IsEmpty() && !insertVersion(L"USRGUICONFIG")))
            return 0;
    }
    // Runs for a new database and for a changed version. If a script or the version write after it
    // fails, the next start runs them all again, so each script must bear being repeated.
    if (!RunUserDataScripts(*client))
        return 0;
    if (stored.IsEmpty())
        return insertVersion(L"SYSDBVERSION") ? 1 : 0;
    // Reached only with a row already there, so an update is enough; a new database gets its row
    // through the insert above.
    return client->ExecuteSQL(L"UPDATE SYSDBVERSION SET OBJVERSION=? WHERE OBJECTNAME=?",
                              values({version, L"SYSDBVERSION"}), 2, &error, nullptr)
               ? 1
               : 0;
}

// Runs the scripts named by INITUSERDATA in list order, so a later one may build on an earlier
// one. The first failure stops the run, and what the scripts before it did is not undone here.
int COXAppBase::RunUserDataScripts(ISQLClient& client) {
    CString scripts = GetAppSysParam(L"INITUSERDATA", L"");
    if (scripts.IsEmpty())
        return 1;
    IComClientObject* metadata = GetClientObject();
    CStringArray ids;
    COXStringHelper::Split(scripts, L",", ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CString script = metadata
                             ? metadata->GetAppScript(COXStringHelper::ParseINT(ids.GetAt(i).GetString()))
                             : CString();
        // An id without script text is passed over and does not count as a failure.
        if (script.IsEmpty())
            continue;
        CString error;
        if (!client.RunScriptSQL(script.GetString(), 2, &error)) {
            g_AppLogger.LogError(L"Update application user config database error:%s", error);
            return 0;
        }
    }
    return 1;
}
