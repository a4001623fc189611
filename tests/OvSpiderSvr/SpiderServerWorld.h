// The world of the gathering-server tests: the remote world of the communication server (an
// application database in SQLite through the SQL service in process, the SQL client, the
// permission dispatcher and two users) with the sites table, a sheet and an attachment table and
// their templates, the gathering-server module loaded by name and initialised, and an act
// context stand-in (class 1020) whose parameters come from a parameter document.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComServer/IRemoteSessionTable.h"
#include "OvComServer/RemoteWorld.h"
#include "OvSpiderSvr/ISpiderServer.h"

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Descriptors of one act instance whose act names an interface and a function.
template <class Base>
class BareDescriptor : public Base {
public:
    int InitProps(COXObject*) override { return 1; }
    void Release() override {}
    CString GetProp(const wchar_t*) override { return CString(); }
    void SetProp(const wchar_t*, const wchar_t*) override {}
    COXObject* GetProps() override { return &m_props; }

private:
    COXObject m_props;
};
class NamedAct : public BareDescriptor<ISysAct> {
public:
    CString GetInterfaceName() override { return interfaceName; }
    CString GetFunName() override { return function; }
    CStringArray& GetParaInNames() override { return m_names; }
    CStringArray& GetPubVarNames() override { return m_names; }
    CStringArray& GetPubActNames() override { return m_names; }
    CArray<ISysActMsg*>& GetActMsgs() override { return m_msgs; }
    CArray<ISysActDealer*>& GetActDealers() override { return m_dealers; }
    CString interfaceName, function;

private:
    CStringArray m_names;
    CArray<ISysActMsg*> m_msgs;
    CArray<ISysActDealer*> m_dealers;
};
class NamedActInst : public BareDescriptor<ISysActInst> {
public:
    int GetActInsID() override { return id; }
    ISysAct* GetSysAct() override { return &act; }
    void GetParams(COXObject* out) override { out->Append(params); }
    CArray<ISysActDealer*>& GetDealers() override { return m_dealers; }
    int id = 0;
    NamedAct act;
    COXObject params;

private:
    CArray<ISysActDealer*> m_dealers;
};
// Keeps the documents of the calls it receives.
class RecordingActs : public CObject, public IActInvokeBase {
public:
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override {
        calls.push_back(CString(function) + L":" + paramsXml);
        return CString();
    }
    std::vector<CString> calls;
};

class SpiderServerWorld : public RemoteWorld {
protected:
    void SetUp() override {
        RemoteWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.RegisterInterface(L"GUID_REMOTESESSIONTABLE", &GetRemoteSessionTable());
        m_module = OpenModule("OvSpiderSvr.so");
        ASSERT_NE(m_module, nullptr);
        auto init = ModuleExport<InitModuleFunc>(m_module, "InitApplicationModule");
        ASSERT_NE(init, nullptr);
        ASSERT_EQ(init(&app, 0), 1);
        server = dynamic_cast<ISpiderServer*>(app.QueryInterface(L"GUID_OVSPIDERSERVER"));
        ASSERT_NE(server, nullptr);
        // The store outlives a test: start each one with every setting empty.
        RunAction(L"CallInitializeSpiderSvr", {});
        RunAction(L"CallInitializeSpiderAtt", {});
        Exec(
            L"CREATE TABLE SYSSPIDERSITE (SITEID INT PRIMARY KEY, SITECODE VARCHAR(120), SITEURL "
            L"VARCHAR(250), "
            L"SITENAME VARCHAR(100), SITERULE TEXT, HASHCODE VARCHAR(50), SITEUSERID VARCHAR(20), "
            L"CREATEDATETIME VARCHAR(30), SPIDERCOUNT INT, LASTSPIDERTIME VARCHAR(30), PAGESCANED INT, "
            L"SPIDERSTATUS INT, ENABLEFLAG INT, SHEETID INT, ITEMID INT)");
        metadata.AddTemplate(
            TemplateRow(40, L"RES_SYSSPIDERSITE", L"站点", L"SYSSPIDERSITE"),
            DictRow(L"SYSSPIDERSITE", L"SITEID", L"SITENAME", {{L"CodeFieldName", L"SITECODE"}}),
            {Field(1, L"SITEID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"SITECODE", 0, 120),
             Field(3, L"SITEURL", 0, 250), Field(4, L"SITENAME", 0, 100), Field(5, L"SITERULE", 4, 0),
             Field(6, L"HASHCODE", 0, 50), Field(7, L"SITEUSERID", 0, 20), Field(8, L"CREATEDATETIME", 0, 30),
             Field(9, L"SPIDERCOUNT", 2, 0), Field(10, L"LASTSPIDERTIME", 0, 30),
             Field(11, L"PAGESCANED", 2, 0), Field(12, L"SPIDERSTATUS", 2, 0), Field(13, L"ENABLEFLAG", 2, 0),
             Field(14, L"SHEETID", 2, 0), Field(15, L"ITEMID", 2, 0)});
        Exec(
            L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100), BODY TEXT, USERID VARCHAR(20), "
            L"URLHASH VARCHAR(50), RECCODE VARCHAR(40))");
        metadata.AddTemplate(
            TemplateRow(50, L"RES_NEWS", L"新闻", L"NEWS"), DictRow(L"NEWS", L"NEWSID"),
            {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
             Field(2, L"TITLE", 0, 100, {{L"ChkExistFlag", L"1"}}), Field(3, L"BODY", 4, 0),
             Field(4, L"USERID", 0, 20), Field(5, L"URLHASH", 0, 50), Field(6, L"RECCODE", 0, 40)});
        Exec(
            L"CREATE TABLE NEWSATT (ATTID INT PRIMARY KEY, RECID INT, FNAME VARCHAR(100), FURL VARCHAR(250), "
            L"DLFLAG VARCHAR(5), FAILS INT DEFAULT 0, BLOBDATA BLOB, SPATH VARCHAR(250), SMODE INT, CFLAG "
            L"INT, FSIZE INT DEFAULT 0)");
        metadata.AddTemplate(
            TemplateRow(60, L"RES_NEWSATT", L"附件", L"NEWSATT"), DictRow(L"NEWSATT", L"ATTID"),
            {Field(1, L"ATTID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"RECID", 2, 0),
             Field(3, L"FNAME", 0, 100), Field(4, L"FURL", 0, 250), Field(5, L"DLFLAG", 0, 5),
             Field(6, L"FAILS", 2, 0), Field(7, L"BLOBDATA", 5, 0), Field(8, L"SPATH", 0, 250),
             Field(9, L"SMODE", 2, 0), Field(10, L"CFLAG", 2, 0), Field(11, L"FSIZE", 2, 0)});
    }
    void TearDown() override {
        CloseOpenLogs();
        RemoteWorld::TearDown();
    }
    // Every URL log of the folder closed: the server outlives the test, but the accessors and
    // statements of its open logs belong to the database module, which the world unloads.
    void CloseOpenLogs() {
        std::error_code failed;
        if (!server || !std::filesystem::is_directory(AppLog(""), failed))
            return;
        for (const auto& entry : std::filesystem::directory_iterator(AppLog(""), failed)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("site_") && name.ends_with(".log"))
                server->CloseSpiderSiteLog(CString::FromUtf8(name.substr(5, name.size() - 9).c_str()),
                                           nullptr);
        }
    }

    // The parameters of "CallInitializeSpiderAtt" naming the attachment sheet (template 60) and
    // its fields, then the more ones.
    static Params AttachmentParams(const Params& more = {}) {
        Params params{{L"PAM_RECORDATT_RESID", L"60"},
                      {L"PAM_RECORDATT_RECORDIDFIELD", L"RECID"},
                      {L"PAM_RECORDATT_FILENAMEFIELD", L"FNAME"},
                      {L"PAM_RECORDATT_FILEURLFIELD", L"FURL"},
                      {L"PAM_RECORDATT_DOWNLOADFLAGFIELD", L"DLFLAG"},
                      {L"PAM_RECORDATT_BLOBFIELD", L"BLOBDATA"},
                      {L"PAM_RECORDATT_SAVEPATHFIELD", L"SPATH"},
                      {L"PAM_RECORDATT_SAVEMODEFIELD", L"SMODE"},
                      {L"PAM_RECORDATT_COMPACTFLAGFIELD", L"CFLAG"}};
        params.insert(params.end(), more.begin(), more.end());
        return params;
    }
    // Runs an action of the action object as a fixture act instance with the parameters.
    void RunAction(const wchar_t* action, const Params& params) {
        NamedActInst inst;
        inst.id = 78;
        inst.act.interfaceName = L"GUID_OVSPIDERSVRMOD";
        inst.act.function = action;
        for (const auto& [name, value] : params)
            inst.params.SetAt(name, value);
        metadata.actInsts[78] = &inst;
        app.HandleActInstIDs(L"78", nullptr, nullptr, nullptr);
        metadata.actInsts.erase(78);
    }
    // The argument of an act context document, read by the application's act context.
    CString ContextArg(const CString& document, const wchar_t* name) {
        auto* context = dynamic_cast<ISysActInstContext*>(app.CreateRuntimeObj(1020));
        if (!context)
            return L"no act context";
        CString value = context->InitFromXML(document) ? context->GetParam(name, 0) : CString(L"unreadable");
        context->Release();
        return value;
    }

    // A site row written directly; rule is the SPIDERSITEINFO settings in bag form.
    void AddSite(int id, const wchar_t* code, const CString& rule, const wchar_t* hash = L"",
                 const wchar_t* url = L"http://a.example/") {
        CStringArray values;
        for (const CString& value :
             {COXStringHelper::toString(id), CString(code), CString(url), rule, CString(hash)})
            values.Add(value);
        CString error;
        ASSERT_EQ(service.ExecuteSQL(
                      L"INSERT INTO SYSSPIDERSITE (SITEID, SITECODE, SITEURL, SITERULE, HASHCODE, "
                      L"SPIDERCOUNT, PAGESCANED, SPIDERSTATUS, ENABLEFLAG) VALUES (?,?,?,?,?,0,5,3,1)",
                      values, -1, &error, nullptr),
                  1)
            << Utf8(error);
    }
    static CString Rule(const COXObject& settings) {
        COXMarkup rule;
        rule.SetDoc(L"<SITERULE><SPIDERSITEINFO/><PAGES>p</PAGES></SITERULE>");
        rule.FindElem();
        rule.FindChildElem(L"SPIDERSITEINFO");
        rule.SetChildData(COXStringHelper::toString(&settings));
        return rule.GetDoc();
    }
    std::filesystem::path AppLog(const std::string& name) const { return m_folder.path() / "applog" / name; }

    CString SiteCall(const CString& token, const wchar_t* action, const Params& params) {
        return CallAs(token, L"GUID_SPIDERICESERVER", action, params);
    }

    ISpiderServer* server = nullptr;

private:
    void* m_module = nullptr;
};
