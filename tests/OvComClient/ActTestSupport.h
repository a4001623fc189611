// The act tables over the metadata world, and rows for them.
#pragma once

#include "MetadataTestSupport.h"
#include "OvComClient/metadata/SysActDealer.h"
#include "OvComClient/metadata/SysActInstContext.h"

// Extends the metadata fixture with empty act, message, instance and dealer tables in the config
// database, and with helpers that insert one row each. SetUp lets the base build its world first,
// then registers two runtime classes and creates the tables, so a test body can start inserting at
// once. The helpers bind their values as parameters, and columns they do not name stay NULL.
class ActWorld : public MetadataWorld {
protected:
    void SetUp() override {
        MetadataWorld::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // code below would go on with a half-built world.
        if (HasFatalFailure())
            return;
        app.RegisterRuntimeObj(1018, RUNTIME_CLASS(CSysActDealer));
        app.RegisterRuntimeObj(1020, RUNTIME_CLASS(CSysActInstContext));
        for (const wchar_t* ddl : {
                 L"CREATE TABLE SYSACT(SYSACTID INT, SYSACTNAME VARCHAR(50), ACTTYPE INT, DLLNAME "
                 L"VARCHAR(50), "
                 L"INTERFACENAME VARCHAR(50), FUNNAME VARCHAR(50), PARAINNAMESTR VARCHAR(200), "
                 L"PUBVARNAMESTR VARCHAR(200), PUBACTNAMESTR VARCHAR(200), RESID INT)",
                 L"CREATE TABLE SYSACTMSG(ACTMSGID INT, MSGNAME VARCHAR(20), SYSACTID INT, SENDTYPE INT, "
                 L"DESTIP VARCHAR(50))",
                 L"CREATE TABLE SYSACTINST(ACTINSID INT, SYSACTID INT, INSTNAME VARCHAR(50), POWERID INT, "
                 L"PARAMSTR TEXT, EXECMODE INT)",
                 L"CREATE TABLE SYSMSGDEALER(MSGDEALERID INT, SRCACTINSID INT, ACTMSGID INT, ACTTYPE INT, "
                 L"DSTACTINSID INT, DEALACTINSIDSTR VARCHAR(200), EXEORDER INT)",
             })
            Exec(config, ddl);
    }

    void AddAct(int id, const wchar_t* interfaceName = L"", const wchar_t* function = L"",
                const wchar_t* paraIn = L"", const wchar_t* pubVars = L"", const wchar_t* pubActs = L"") {
        Exec(config,
             L"INSERT INTO SYSACT(SYSACTID,SYSACTNAME,INTERFACENAME,FUNNAME,PARAINNAMESTR,PUBVARNAMESTR,"
             L"PUBACTNAMESTR) VALUES(?,?,?,?,?,?,?)",
             {Num(id), L"act", interfaceName, function, paraIn, pubVars, pubActs});
    }
    void AddMsg(int msgId, int actId) {
        Exec(config, L"INSERT INTO SYSACTMSG(ACTMSGID,MSGNAME,SYSACTID) VALUES(?,?,?)",
             {Num(msgId), L"7", Num(actId)});
    }
    // The parameters take execMode before power, while the statement lists POWERID before
    // EXECMODE, so the bound values are swapped to match the columns.
    void AddInst(int id, int actId, const wchar_t* params = L"", int execMode = 0, int power = 0) {
        Exec(config,
             L"INSERT INTO SYSACTINST(ACTINSID,SYSACTID,INSTNAME,POWERID,PARAMSTR,EXECMODE) "
             L"VALUES(?,?,?,?,?,?)",
             {Num(id), Num(actId), L"inst", Num(power), params, Num(execMode)});
    }
    // The targets are text because that column holds a string, unlike the single destination id.
    // The order value decides a dealer's place in the instance's list.
    void AddDealer(int id, int srcInst, int msgId, int dstInst, const wchar_t* targets, int order) {
        Exec(config,
             L"INSERT INTO "
             L"SYSMSGDEALER(MSGDEALERID,SRCACTINSID,ACTMSGID,DSTACTINSID,DEALACTINSIDSTR,EXEORDER) "
             L"VALUES(?,?,?,?,?,?)",
             {Num(id), Num(srcInst), Num(msgId), Num(dstInst), targets, Num(order)});
    }
    // Ids are bound as text; SQLite's integer columns turn such text back into numbers.
    static CString Num(int value) { return COXStringHelper::toString(value); }
};
