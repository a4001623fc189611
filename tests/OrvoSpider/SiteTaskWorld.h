// The program's world for site backup and restore: the sheet world with the channel template
// "RES_SYSITEMINFO" (SYSITEMINFO with names and legends; a channel of the same name, parent and
// sheet is found again) and the site template "RES_SYSSPIDERSITE" (SYSSPIDERSITE) in the
// configuration database, the follow-up acts recorded by the application, and helpers to wait for
// the background tasks and read the restored rows.
#pragma once

#include <string>
#include <vector>

#include "SheetWorld.h"

class SiteTaskWorld : public SheetWorld {
protected:
    void SetUp() override {
        SheetWorld::SetUp();
        if (HasFatalFailure())
            return;
        Sql(m_config,
            "ALTER TABLE SYSTABLEDICT ADD COLUMN CODEFIELDNAME VARCHAR(50);"
            "UPDATE SYSTABLEDICT SET CODEFIELDNAME='SHEETNAME' WHERE TABLENAME='SYSSHEETINFO';"
            "UPDATE SYSTABLEDICT SET CODEFIELDNAME='FIELDNAME' WHERE TABLENAME='SYSFIELDINFO';"
            "INSERT INTO SYSRESTEMPL VALUES(90,'RES_SYSITEMINFO','频道','SYSITEMINFO',NULL,NULL);"
            "INSERT INTO SYSTABLEDICT VALUES('SYSITEMINFO','频道','ITEMID','ITEMNAME');"
            "INSERT INTO SYSFIELDDICT VALUES(9000,'SYSITEMINFO','ITEMID','ITEMID',2,0,0,"
            "'<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),"
            "(9001,'SYSITEMINFO','SHEETID','SHEETID',2,0,1,'<ROOT><ChkExistFlag>1</ChkExistFlag></ROOT>'),"
            "(9002,'SYSITEMINFO','PARENTID','PARENTID',2,0,2,'<ROOT><ChkExistFlag>1</ChkExistFlag></ROOT>'),"
            "(9003,'SYSITEMINFO','ITEMNAME','ITEMNAME',0,100,3,'<ROOT><ChkExistFlag>1</ChkExistFlag></"
            "ROOT>'),"
            "(9004,'SYSITEMINFO','LEGENDID','LEGENDID',2,0,4,'<ROOT></ROOT>');"
            "INSERT INTO SYSRESTEMPL VALUES(40,'RES_SYSSPIDERSITE','站点','SYSSPIDERSITE',NULL,NULL);"
            "INSERT INTO SYSTABLEDICT VALUES('SYSSPIDERSITE','站点','SITEID','SITECODE');"
            "INSERT INTO SYSFIELDDICT VALUES(4000,'SYSSPIDERSITE','SITEID','SITEID',2,0,0,"
            "'<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),"
            "(4001,'SYSSPIDERSITE','SITECODE','SITECODE',0,120,1,'<ROOT></ROOT>'),"
            "(4002,'SYSSPIDERSITE','SITEURL','SITEURL',0,250,2,'<ROOT></ROOT>'),"
            "(4003,'SYSSPIDERSITE','SITENAME','SITENAME',0,100,3,'<ROOT></ROOT>'),"
            "(4004,'SYSSPIDERSITE','SITERULE','SITERULE',4,0,4,'<ROOT></ROOT>'),"
            "(4005,'SYSSPIDERSITE','HASHCODE','HASHCODE',0,50,5,'<ROOT></ROOT>'),"
            "(4006,'SYSSPIDERSITE','SITEUSERID','SITEUSERID',0,20,6,'<ROOT></ROOT>'),"
            "(4007,'SYSSPIDERSITE','CREATEDATETIME','CREATEDATETIME',0,30,7,'<ROOT></ROOT>'),"
            "(4008,'SYSSPIDERSITE','SPIDERCOUNT','SPIDERCOUNT',2,0,8,'<ROOT></ROOT>'),"
            "(4009,'SYSSPIDERSITE','LASTSPIDERTIME','LASTSPIDERTIME',0,30,9,'<ROOT></ROOT>'),"
            "(4010,'SYSSPIDERSITE','PAGESCANED','PAGESCANED',2,0,10,'<ROOT></ROOT>'),"
            "(4011,'SYSSPIDERSITE','SPIDERSTATUS','SPIDERSTATUS',2,0,11,'<ROOT></ROOT>'),"
            "(4012,'SYSSPIDERSITE','ENABLEFLAG','ENABLEFLAG',2,0,12,'<ROOT></ROOT>'),"
            "(4013,'SYSSPIDERSITE','SHEETID','SHEETID',2,0,13,'<ROOT></ROOT>'),"
            "(4014,'SYSSPIDERSITE','ITEMID','ITEMID',2,0,14,'<ROOT></ROOT>');");
        Sql(m_appDb,
            "ALTER TABLE SYSITEMINFO ADD COLUMN ITEMNAME VARCHAR(100);"
            "ALTER TABLE SYSITEMINFO ADD COLUMN LEGENDID INT;"
            "CREATE TABLE SYSSPIDERSITE (SITEID INT PRIMARY KEY, SITECODE VARCHAR(120), SITEURL "
            "VARCHAR(250), "
            "SITENAME VARCHAR(100), SITERULE TEXT, HASHCODE VARCHAR(50), SITEUSERID VARCHAR(20), "
            "CREATEDATETIME VARCHAR(30), SPIDERCOUNT INT, LASTSPIDERTIME VARCHAR(30), PAGESCANED INT, "
            "SPIDERSTATUS INT, ENABLEFLAG INT, SHEETID INT, ITEMID INT);"
            "INSERT INTO SYSDBFLOWID VALUES('SYSITEMINFO','ITEMID',500),('SYSSPIDERSITE','SITEID',700);");
    }
    // Marks the sheets' own fields (not the system's) as gathered fields (SPIDERFLAG), so that a
    // saved rule keeps its field rules for them.
    void MarkGatheredFields() {
        Sql(m_appDb,
            "DROP VIEW SYSFIELDDICT;"
            "CREATE VIEW SYSFIELDDICT AS SELECT f.FIELDID, s.SHEETNAME AS TABLENAME, f.FIELDNAME, "
            "f.FIELDTITLE AS "
            "FIELDCHNNAME, f.FIELDTYPE, f.FIELDLENGTH AS FIELDLEN, f.REFTYPE, f.TABLEORDER, f.ISCANLIST, "
            "f.LISTALIGNFMT, f.LISTWIDTH, f.SYSFIELDFLAG, f.FLDINPUTTYPE, f.FLDDEFAULTVALUE, CASE WHEN "
            "f.FIELDNAME = 'RECID' THEN 1 ELSE 0 END AS PRIMARYFLAG, CASE WHEN f.SYSFIELDFLAG = 0 THEN 1 "
            "ELSE 0 "
            "END AS SPIDERFLAG FROM SYSFIELDINFO f JOIN SYSSHEETINFO s ON s.SHEETID = f.SHEETID;");
    }

    // Waits (bounded against hangs) until the action object runs no background task.
    void WaitForTasks() {
        exp->WaitForClientTasks();
        EXPECT_EQ(exp->GetRunningClientTaskCount(), 0);
    }
    // The follow-up acts the application was asked to run.
    std::vector<TestSpiderApp::FollowUp> FollowUps() { return app->FollowUps(); }
    // The value of the key in the arguments of the follow-up at index.
    CString FollowUpValue(size_t index, const wchar_t* key) {
        std::vector<TestSpiderApp::FollowUp> acts = FollowUps();
        if (index >= acts.size())
            return L"(none)";
        COXObject args;
        args.FromXML(acts[index].argsXml);
        return args.GetValue(key);
    }
};
