// The program's world with gathering sheets, all on the real modules and SQLite files:
// - the configuration database holds the templates of the sheet register "RES_SYSSHEETINFO"
//   (SYSSHEETINFO), the field register "RES_SYSFIELDINFO" (SYSFIELDINFO) and the initial columns
//   of a new sheet "RES_TBLTEXTSHEET", with their dictionaries, and a template grid table;
// - the application database holds the registers themselves; its SYSRESTEMPL, SYSTABLEDICT and
//   SYSFIELDDICT are views over them, so that a sheet's template at position 1 is read from its
//   register rows (a new or changed sheet shows after the metadata is read again), beside the
//   templates "RES_SYSITEMINFO" (SYSITEMINFO); SYSATTACHMENT and SYSDBFLOWID are tables.
// A sheet row's SHEETCODE (default "SHEET_<id>") is its template code; "TBLTEXTSHEET" names the
// news sheet. Each test adds its rows, then calls StartSheets().
#pragma once

#include <string>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoSpiderWorld.h"
#include "OvComClient/metadata/IComClientObject.h"

// One row of the field register.
struct FieldRow {
    int id;
    int sheet;
    int order;
    const char* name;
    const char* title;
    int type = 0;
    int length = 50;
    int canList = 1;
    int sysFlag = 0;
    int refType = 0;
    int inputType = 0;
    const char* defaultValue = "";
    int align = 0;
    int width = 100;
};

class SheetWorld : public OrvoSpiderWorld {
protected:
    void SetUp() override {
        OrvoSpiderWorld::SetUp();
        if (HasFatalFailure())
            return;
        Sql(m_config,
            "CREATE TABLE SYSRESTEMPL(SYSRESID INT PRIMARY KEY, SYSRESCODE VARCHAR(50), SYSRESNAME "
            "VARCHAR(50), "
            "TABLENAME VARCHAR(50), FILTERSQL TEXT, RESPROP TEXT);"
            "CREATE TABLE SYSTABLEDICT(TABLENAME VARCHAR(50), TABLECHNNAME VARCHAR(50), KEYFIELDNAME "
            "VARCHAR(50));"
            "CREATE TABLE SYSFIELDDICT(FIELDID INT, TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50), "
            "FIELDCHNNAME "
            "VARCHAR(50), FIELDTYPE INT, FIELDLEN INT, TABLEORDER INT, FIELDPROP TEXT);"
            "CREATE TABLE SYSDBGRID(DBGRIDID INT, GRIDNAME VARCHAR(50), PAGESIZE VARCHAR(10), READONLY INT);"
            "CREATE TABLE SYSDBGRIDFIELD(FIELDID INT, DBGRIDID INT, FIELDNAME VARCHAR(50), DISPORDER INT);");
        ConfigTemplate(80, "RES_SYSSHEETINFO", "SYSSHEETINFO", "SHEETID",
                       {{"SHEETNAME", 0, "<ChkExistFlag>1</ChkExistFlag>"},
                        {"SHEETTITLE", 0, ""},
                        {"READMODEL", 0, ""}});
        ConfigTemplate(82, "RES_SYSFIELDINFO", "SYSFIELDINFO", "FIELDID",
                       {{"SHEETID", 2, "<ChkExistFlag>1</ChkExistFlag>"},
                        {"FIELDNAME", 0, "<ChkExistFlag>1</ChkExistFlag>"},
                        {"TABLEORDER", 2, ""},
                        {"RMTFIELDID", 2, ""},
                        {"FIELDTITLE", 0, ""},
                        {"FIELDTYPE", 2, ""},
                        {"FIELDLENGTH", 2, ""},
                        {"ISCANLIST", 2, ""},
                        {"LISTALIGNFMT", 2, ""},
                        {"LISTWIDTH", 2, ""},
                        {"CHKEXISTFLAG", 2, ""},
                        {"TITLEFLAG", 2, ""},
                        {"ISNOTNULL", 2, ""},
                        {"SYSFIELDFLAG", 2, ""},
                        {"DEFAULTVALUE", 0, ""},
                        {"REFTYPE", 2, ""},
                        {"FLDINPUTTYPE", 2, ""},
                        {"FLDDEFAULTVALUE", 0, ""}});
        ConfigTemplate(
            81, "RES_TBLTEXTSHEET", "TBLTEXTSHEET", "RECID",
            {{"TITLE", 0,
              "<SYSFIELDFLAG>1</SYSFIELDFLAG><CANLISTFLAG>1</CANLISTFLAG><INITCANLIST>1</INITCANLIST>"},
             {"URLADDR", 0, "<SYSFIELDFLAG>1</SYSFIELDFLAG>"}},
            "<SYSFIELDFLAG>1</SYSFIELDFLAG>");

        Sql(m_appDb,
            "DROP TABLE SYSRESTEMPL;"
            "CREATE TABLE SYSSHEETINFO(SHEETID INT PRIMARY KEY, SHEETNAME VARCHAR(50), SHEETTITLE "
            "VARCHAR(100), "
            "READMODEL VARCHAR(200), SHEETCODE VARCHAR(50), DEFAULTSHEET INT, RELATESHEETS VARCHAR(200));"
            "CREATE TABLE SYSFIELDINFO(FIELDID INT PRIMARY KEY, SHEETID INT, TABLEORDER INT, RMTFIELDID INT, "
            "FIELDNAME VARCHAR(50), FIELDTITLE VARCHAR(100), FIELDTYPE INT, FIELDLENGTH INT, ISCANLIST INT, "
            "LISTALIGNFMT INT, LISTWIDTH INT, CHKEXISTFLAG INT, TITLEFLAG INT, ISNOTNULL INT, SYSFIELDFLAG "
            "INT, "
            "DEFAULTVALUE VARCHAR(100), REFTYPE INT, FLDINPUTTYPE INT, FLDDEFAULTVALUE VARCHAR(100));"
            "CREATE TABLE RESTEMPLROWS(SYSRESID INT PRIMARY KEY, SYSRESCODE VARCHAR(50), SYSRESNAME "
            "VARCHAR(50), "
            "TABLENAME VARCHAR(50));"
            "CREATE VIEW SYSRESTEMPL AS SELECT SYSRESID, SYSRESCODE, SYSRESNAME, TABLENAME, NULL AS "
            "READMODEL, "
            "NULL AS DEFAULTSHEET, NULL AS RELATESHEETS FROM RESTEMPLROWS UNION ALL SELECT SHEETID, "
            "COALESCE(SHEETCODE, 'SHEET_' || SHEETID), SHEETTITLE, SHEETNAME, READMODEL, DEFAULTSHEET, "
            "RELATESHEETS FROM SYSSHEETINFO;"
            "CREATE VIEW SYSTABLEDICT AS SELECT SHEETNAME AS TABLENAME, SHEETTITLE AS TABLECHNNAME, 'RECID' "
            "AS "
            "KEYFIELDNAME FROM SYSSHEETINFO;"
            "CREATE VIEW SYSFIELDDICT AS SELECT f.FIELDID, s.SHEETNAME AS TABLENAME, f.FIELDNAME, "
            "f.FIELDTITLE AS "
            "FIELDCHNNAME, f.FIELDTYPE, f.FIELDLENGTH AS FIELDLEN, f.REFTYPE, f.TABLEORDER, f.ISCANLIST, "
            "f.LISTALIGNFMT, f.LISTWIDTH, f.SYSFIELDFLAG, f.FLDINPUTTYPE, f.FLDDEFAULTVALUE, CASE WHEN "
            "f.FIELDNAME = 'RECID' THEN 1 ELSE 0 END AS PRIMARYFLAG FROM SYSFIELDINFO f JOIN SYSSHEETINFO s "
            "ON "
            "s.SHEETID = f.SHEETID;"
            "CREATE TABLE SYSITEMINFO(ITEMID INT PRIMARY KEY, SHEETID INT, READMODEL VARCHAR(200), "
            "AUTOUPDFLAG "
            "INT, PARENTID INT);"
            "CREATE TABLE SYSATTACHMENT(ATTID INT PRIMARY KEY, SHEETID INT, RECORDID INT, ATTFROMTYPE INT, "
            "ATTTYPE INT, FILEURL VARCHAR(200), ATTNAME VARCHAR(100), FILENAME VARCHAR(100));"
            "CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50) NULL, MAXRECDID INT);"
            "INSERT INTO SYSDBFLOWID VALUES('SYSSHEETINFO','SHEETID',100),('SYSFIELDINFO','FIELDID',1000);"
            "INSERT INTO RESTEMPLROWS VALUES(90,'RES_SYSITEMINFO','频道','SYSITEMINFO');");
    }

    // A sheet's register row and its table with the columns of its field rows added later
    // (RECID the key); code empty: "SHEET_<id>".
    void AddSheetRow(int id, const std::string& name, const std::string& title, const std::string& code = "",
                     int defaultSheet = 0, const std::string& relate = "") {
        Sql(m_appDb, "INSERT INTO SYSSHEETINFO VALUES(" + std::to_string(id) + ",'" + name + "','" + title +
                         "',NULL," + (code.empty() ? std::string("NULL") : "'" + code + "'") + "," +
                         std::to_string(defaultSheet) + ",'" + relate + "');CREATE TABLE " + name +
                         "(RECID INT PRIMARY KEY)");
    }
    // A field's register row and its column in the sheet's table (RECID has its column).
    void AddFieldRow(const FieldRow& f) {
        Sql(m_appDb, "INSERT INTO SYSFIELDINFO VALUES(" + std::to_string(f.id) + "," +
                         std::to_string(f.sheet) + "," + std::to_string(f.order) + ",0,'" + f.name + "','" +
                         f.title + "'," + std::to_string(f.type) + "," + std::to_string(f.length) + "," +
                         std::to_string(f.canList) + "," + std::to_string(f.align) + "," +
                         std::to_string(f.width) + ",0,0,0," + std::to_string(f.sysFlag) + ",''," +
                         std::to_string(f.refType) + "," + std::to_string(f.inputType) + ",'" +
                         f.defaultValue + "')");
        if (std::string(f.name) != "RECID")
            Sql(m_appDb, "ALTER TABLE " + SheetTable(f.sheet) + " ADD COLUMN " + f.name +
                             (f.type == 2 ? " INT" : " TEXT"));
    }
    std::string SheetTable(int sheet) {
        return Scalar("SELECT SHEETNAME FROM SYSSHEETINFO WHERE SHEETID=" + std::to_string(sheet));
    }

    // The first column of the first row of the application database's query; "(none)" without.
    std::string Scalar(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value = "(none)";
        if (sqlite3_prepare_v2(m_appDb, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return "(error) " + std::string(sqlite3_errmsg(m_appDb));
        int step = sqlite3_step(statement);
        if (step == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            value = text ? reinterpret_cast<const char*>(text) : "(null)";
        } else if (step != SQLITE_DONE) {
            value = "(error) " + std::string(sqlite3_errmsg(m_appDb));
        }
        sqlite3_finalize(statement);
        return value;
    }
    bool HasTable(const std::string& name) {
        return Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='" + name + "'") == "1";
    }
    // The rows of the query, columns joined by "|", rows by ";".
    std::string Rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_appDb, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return "(error) " + std::string(sqlite3_errmsg(m_appDb));
        std::string rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (!rows.empty())
                rows += ";";
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                rows += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(statement);
        return rows;
    }

    // Starts the application with the spider module's own facade; the action object in exp.
    // The metadata object lives with its module, so templates read by an earlier application of
    // the process are dropped.
    void StartSheets() {
        ASSERT_EQ(Start(), 1);
        exp = &app->GetSpiderClientExp();
        ClearMetadata();
    }
    // Ends the application and starts a new one on the same files (caches read again).
    void Restart() {
        ClearMetadata();
        app->ExitInstance();
        app.reset();
        ResetServiceCaches();
        SpiderClient::gSpiderObject = nullptr;
        StartSheets();
    }

    void TearDown() override {
        if (app)
            ClearMetadata();
        OrvoSpiderWorld::TearDown();
    }
    void ClearMetadata() {
        if (IComClientObject* metadata = GetClientObject())
            metadata->ClearCache();
    }

    // An action's answer for the context's parameters.
    CString Call(const wchar_t* action, std::initializer_list<std::pair<const wchar_t*, CString>> params) {
        return exp->ActInvoke(action, Context(params));
    }
    static CString Num(int value) { return CString(FormatText(L"%d", value)); }

    SpiderClient::CSpiderClientExp* exp = nullptr;

private:
    struct ConfigField {
        const char* name;
        int type;
        const char* props;
    };
    // A template of the configuration database: the key field (with keyProps) then the fields.
    void ConfigTemplate(int id, const std::string& code, const std::string& table, const std::string& key,
                        std::initializer_list<ConfigField> fields, const std::string& keyProps = "") {
        std::string sql = "INSERT INTO SYSRESTEMPL VALUES(" + std::to_string(id) + ",'" + code + "','" +
                          code + "','" + table + "',NULL,NULL);INSERT INTO SYSTABLEDICT VALUES('" + table +
                          "','" + table + "','" + key + "');INSERT INTO SYSFIELDDICT VALUES(" +
                          std::to_string(id * 100) + ",'" + table + "','" + key + "','" + key +
                          "',2,0,0,'<ROOT><PrimaryFlag>1</PrimaryFlag>" + keyProps + "</ROOT>');";
        int order = 1;
        for (const ConfigField& field : fields) {
            sql += "INSERT INTO SYSFIELDDICT VALUES(" + std::to_string(id * 100 + order) + ",'" + table +
                   "','" + field.name + "','" + field.name + "'," + std::to_string(field.type) + "," +
                   (field.type == 0 ? "200" : "0") + "," + std::to_string(order) + ",'<ROOT>" + field.props +
                   "</ROOT>');";
            ++order;
        }
        Sql(m_config, sql);
    }
};
