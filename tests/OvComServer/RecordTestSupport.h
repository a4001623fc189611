// The world of the record, check and permission tests: a service test (ServerTestSupport.h) with
// the fake metadata object and a permission service of the test's own registered, SYSDBFLOWID
// created, a clock fixed in UTC, and helpers for the standard templates and their tables.
#pragma once

#include <chrono>
#include <memory>
#include <tuple>
#include <vector>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Clock.h"
#include "OvComServer/OvPowerServer.h"
#include "ServerTestSupport.h"
#include "common/FakeTemplateMetadata.h"
#include "common/ScopedTimeZone.h"

// A field row of the test templates: id, name, type, length, then further columns.
inline COXObject Field(int id, const wchar_t* name, int type, int length,
                       std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
    // FieldRow supplies the four basic columns. What a caller passes in more is set afterwards, so
    // Field(1, L"USERID", 2, 0, {{L"PrimaryFlag", L"1"}}) yields the plain row plus PrimaryFlag.
    COXObject row = FieldRow(id, name, type, length);
    for (const auto& [key, value] : more)
        row.SetAt(key, value);
    return row;
}

// A template row and a table-dictionary row with further columns.
inline COXObject TemplateRow(int resId, const wchar_t* code, const wchar_t* name, const wchar_t* table,
                             std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
    // The id is stored as text, like the other columns of the row.
    COXObject row = Row({{L"SYSRESID", COXStringHelper::toString(resId)},
                         {L"SYSRESCODE", code},
                         {L"SYSRESNAME", name},
                         {L"TABLENAME", table}});
    for (const auto& [key, value] : more)
        row.SetAt(key, value);
    return row;
}

inline COXObject DictRow(const wchar_t* table, const wchar_t* key, const wchar_t* nameField = L"",
                         std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
    // NAMEFIELDNAME is written even when the caller gives no name field; the column is then
    // present with empty text.
    COXObject row = Row({{L"TABLENAME", table}, {L"KEYFIELDNAME", key}, {L"NAMEFIELDNAME", nameField}});
    for (const auto& [key, value] : more)
        row.SetAt(key, value);
    return row;
}

// The message of an error document; empty text for any other answer.
inline CString ErrorText(const CString& answer) {
    // An error document whose message is empty also gives empty text, so a test that expects a
    // failure should compare with the message itself.
    COXXMLReturnError reply(answer);
    return reply.IsSuccessed() ? CString() : CString(reply.GetErrorString());
}

// AddUser stores passwords through this helper, so a test that logs on or compares LOGONPSWD can
// build the matching digest from the same plain text.
inline CString Md5(const wchar_t* text) {
    return DataEncrypt::COXDataEncrypt::EncryptStringByMd5(text);
}

// Local time of the fixed zone as a clock point.
inline std::chrono::system_clock::time_point UtcTime(int year, int month, int day, int hour, int minute,
                                                     int second) {
    using namespace std::chrono;
    // Built on sys_days, so no zone offset enters the result. The time parts are simply added to
    // midnight: 14, 3, 7 gives 14:03:07, and an hour of 24 would land on the next day.
    return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second};
}

class RecordWorld : public ServerEngineTest {
protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before the service is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both registrations pass addresses of fixture members, so the objects a test configures
        // through metadata and power are the ones registered.
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        app.RegisterInterface(L"GUID_SYSPOWERSERVER", &power);
        // Both switches start at 0; a test that needs another setting has to make the call itself
        // after SetUp.
        power.EnablePower(0);
        power.EnableDataLog(0);
        // The table starts without rows.
        Exec(L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT)");
    }

    // The users, sessions and data-log tables with their templates "RES_SYSUSER" (1),
    // "RES_SYSSESSION" (2) and "RES_SYSDATALOG" (3), served at position 0.
    void AddUserTables() {
        // Each table's columns are repeated in its template below, with the same names and
        // lengths. INT columns appear there as type 2 with length 0, VARCHAR as type 0 with its
        // length, and TEXT as type 4. A column added here needs a Field there too.
        Exec(
            L"CREATE TABLE SYSUSER (USERID INT PRIMARY KEY, LOGONNAME VARCHAR(50), LOGONPSWD VARCHAR(50), "
            L"USERNAME VARCHAR(50), ENABLEFLAG INT, IPRESTRICT INT, USERLOGONIP VARCHAR(50), LOCKBYTIME INT, "
            L"STVALIDDATE VARCHAR(30), ENDVALIDDATE VARCHAR(30), ONLINEFLAG INT, ACTIVETIME VARCHAR(30), "
            L"PEERID INT, APPID INT)");
        Exec(
            L"CREATE TABLE SYSSESSION (SESSIONID INT PRIMARY KEY, USERID INT, CLIENTIP VARCHAR(50), "
            L"CLIENTNAME VARCHAR(50), CLIENTVER VARCHAR(20), LOGONTIME VARCHAR(30), LOGOUTTIME VARCHAR(30))");
        Exec(
            L"CREATE TABLE SYSDATALOG (LOGID INT PRIMARY KEY, USERID INT, LOGTIME VARCHAR(30), "
            L"LOGONIP VARCHAR(50), LOGONMAC VARCHAR(50), OPTYPE INT, RESID INT, INSID INT, RESNAME "
            L"VARCHAR(100), "
            L"INSNAME VARCHAR(200), DISCRIPT TEXT)");
        // The key named in DictRow is also the field that carries PrimaryFlag; keep the two in
        // step, here and in the templates that follow.
        metadata.AddTemplate(
            TemplateRow(1, L"RES_SYSUSER", L"用户", L"SYSUSER"), DictRow(L"SYSUSER", L"USERID", L"USERNAME"),
            {Field(1, L"USERID", 2, 0, {{L"PrimaryFlag", L"1"}}),
             Field(2, L"LOGONNAME", 0, 50, {{L"ChkExistFlag", L"1"}, {L"FieldChnName", L"账号"}}),
             Field(3, L"LOGONPSWD", 0, 50), Field(4, L"USERNAME", 0, 50), Field(5, L"ENABLEFLAG", 2, 0),
             Field(6, L"IPRESTRICT", 2, 0), Field(7, L"USERLOGONIP", 0, 50), Field(8, L"LOCKBYTIME", 2, 0),
             Field(9, L"STVALIDDATE", 0, 30), Field(10, L"ENDVALIDDATE", 0, 30),
             Field(11, L"ONLINEFLAG", 2, 0), Field(12, L"ACTIVETIME", 0, 30), Field(13, L"PEERID", 2, 0),
             Field(14, L"APPID", 2, 0)});
        metadata.AddTemplate(
            TemplateRow(2, L"RES_SYSSESSION", L"会话", L"SYSSESSION"), DictRow(L"SYSSESSION", L"SESSIONID"),
            {Field(1, L"SESSIONID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"USERID", 2, 0),
             Field(3, L"CLIENTIP", 0, 50), Field(4, L"CLIENTNAME", 0, 50), Field(5, L"CLIENTVER", 0, 20),
             Field(6, L"LOGONTIME", 0, 30), Field(7, L"LOGOUTTIME", 0, 30)});
        metadata.AddTemplate(
            TemplateRow(3, L"RES_SYSDATALOG", L"数据日志", L"SYSDATALOG"),
            DictRow(L"SYSDATALOG", L"LOGID", L"", {{L"LOGINSERTFLAG", L"1"}}),
            {Field(1, L"LOGID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"USERID", 2, 0),
             Field(3, L"LOGTIME", 0, 30), Field(4, L"LOGONIP", 0, 50), Field(5, L"LOGONMAC", 0, 50),
             Field(6, L"OPTYPE", 2, 0), Field(7, L"RESID", 2, 0), Field(8, L"INSID", 2, 0),
             Field(9, L"RESNAME", 0, 100), Field(10, L"INSNAME", 0, 200), Field(11, L"DISCRIPT", 4, 0)});
    }

    // A SYSUSER row: id, name, password as typed, and further columns (name, value text as SQL).
    void AddUser(int id, const CString& name, const wchar_t* password,
                 std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
        // Needs the SYSUSER table, so AddUserTables has to run first. These four columns and the
        // first four values are paired by position.
        CString columns = L"USERID, LOGONNAME, LOGONPSWD, USERNAME";
        CStringArray values;
        values.Add(COXStringHelper::toString(id));
        values.Add(name);
        values.Add(Md5(password));
        // The real name differs from the logon name, so a check on one column cannot pass with the
        // other's value: "ann" becomes "ann real".
        values.Add(name + L" real");
        // The default is set before the caller's columns, so an ENABLEFLAG given in more is
        // applied after it.
        COXObject extra = Row({{L"ENABLEFLAG", L"1"}});
        for (const auto& [column, value] : more)
            extra.SetAt(column, value);
        // Name and value are appended in the same step, so they stay paired whatever order ForEach
        // visits them in.
        extra.ForEach([&](const CString& column, const CString& value) {
            columns += L", " + column;
            values.Add(value);
        });
        // One mark per value: with only the default ENABLEFLAG there are five values, so the loop
        // adds four marks to the first. Values are bound as parameters and need no SQL quotes;
        // column names go into the statement as they are.
        CString marks = L"?";
        for (INT_PTR i = 1; i < values.GetSize(); ++i)
            marks += L", ?";
        CString error;
        // A failed assertion returns only from this helper; the calling test runs on unless it
        // checks HasFatalFailure.
        ASSERT_EQ(service.ExecuteSQL(L"INSERT INTO SYSUSER (" + columns + L") VALUES (" + marks + L")",
                                     values, -1, &error, nullptr),
                  1)
            << Utf8(error);
    }

    // The grant tables and SYSPOWER.
    void AddGrantTables() {
        // The shared tail starts with the type of the owner id column and closes the bracket, so
        // each statement below must end with that column's bare name.
        const wchar_t* grant = L" INT, AVAILABLE INT, EXPRESSTYPE INT, ENABLEEXPRESS VARCHAR(200))";
        Exec(CString(L"CREATE TABLE SYSUSER2POWER (POWERID INT, USERID") + grant);
        Exec(CString(L"CREATE TABLE SYSUSERGROUP2POWER (POWERID INT, GROUPID") + grant);
        Exec(CString(L"CREATE TABLE SYSROLE2POWER (POWERID INT, ROLEID") + grant);
        Exec(L"CREATE TABLE SYSUSER2GROUP (USERID INT, GROUPID INT)");
        Exec(L"CREATE TABLE SYSUSER2ROLE (USERID INT, ROLEID INT)");
        Exec(L"CREATE TABLE SYSUSERGROUP2ROLE (GROUPID INT, ROLEID INT)");
        Exec(L"CREATE TABLE SYSPOWER (POWERID INT, POWERTYPE INT)");
        Exec(L"CREATE TABLE SYSRES2POWER (RESID INT, INSTID INT, RESATPOS INT, POWERID INT)");
    }

    // The rows of a query as "a|b|c" lines joined by ";", columns in the query's order.
    CString Rows(const CString& sql, std::initializer_list<const wchar_t*> columns) {
        // The order within a line follows the columns argument, and columns not listed there are
        // left out. Rows keep the order in which they were read, so a query returning several
        // needs ORDER BY for a stable text.
        COXRecordSet rows;
        CString error;
        // A failed query is recorded but does not stop the helper, which still returns text built
        // from whatever rows holds.
        EXPECT_EQ(service.ReadQueryRecords(sql, &rows, -1, &error, 0, 1), 1)
            << Utf8(sql) << ": " << Utf8(error);
        // Rows (1, a) and (2, b) give "1|a;2|b", and no rows give empty text. Separators inside
        // values are not escaped.
        CString text;
        for (int i = 0; i < rows.GetCount(); ++i) {
            if (i)
                text += L";";
            bool first = true;
            for (const wchar_t* column : columns) {
                if (!first)
                    text += L"|";
                first = false;
                text += rows.GetAt(i)->GetValue(column);
            }
        }
        return text;
    }

    // Members are built in this order before SetUp runs and destroyed in reverse, so the zone is
    // in place before the clock.
    ScopedTimeZone zone{"UTC"};
    ManualClock clock{UtcTime(2012, 3, 2, 14, 3, 7)};
    // Takes the address of clock, so it must stay declared after it; it is then also destroyed
    // first.
    ScopedClock useClock{&clock};
    FakeTemplateMetadata metadata;
    COvPowerServer power;
};
