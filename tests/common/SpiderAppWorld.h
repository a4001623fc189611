// The world of a headless spider application: the gathering server's world (an application
// object in a scratch folder, SQLite files for the configuration, user-data and application
// databases, the sites table "RES_SYSSPIDERSITE", the sheet "RES_NEWS" with its attachments
// "RES_NEWSATT", the remote dispatchers behind the loopback transport and two users) with the
// communication server and the spider module loaded by name from the application folder as
// well, so that all five modules (OvAppDBAMod, OvComClient, OvComServer, OvSpiderSvr,
// OvSpiderMod) run in one application.
//
// The sites' HASHCODE is a check field. The sheet's gathering fields (TITLE, BODY, URLHASH,
// RECCODE) carry SPIDERFLAG, at positions 0 and 1. "AppDBConnMthd" is "0" (in process). Helpers
// make a site rule (class 6001) and save it through the facade registered under
// "GUID_OVSPIDEROBJECT".
//
// Derive a fixture from SpiderAppWorld, write TEST_P cases and instantiate the suite with
// ORVO_SPIDER_APP_SUITE(Suite) (SQLite only).
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderSvr/SpiderServerWorld.h"

#define ORVO_SPIDER_APP_SUITE(Suite) \
    INSTANTIATE_TEST_SUITE_P(SQLite, Suite, ::testing::Values(Engine::SQLite), EngineName)

// Releases a site rule (or any IComObjBase) made by class id.
struct SiteRuleRelease {
    template <class T>
    void operator()(T* object) const {
        if (object)
            object->Release();
    }
};
using SiteRulePtr = std::unique_ptr<IOXSpiderSite, SiteRuleRelease>;

class SpiderAppWorld : public SpiderServerWorld {
protected:
    void SetUp() override {
        SpiderServerWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The communication server's entry registers its own services; the world's stay in front.
        InitModule("OvComServer.so");
        if (HasFatalFailure())
            return;
        RegisterWorldServices();
        InitModule("OvSpiderMod.so");
        if (HasFatalFailure())
            return;
        app.SetAppUserParam(L"AppDBConnMthd", L"0");
        // The gathering server refuses a second site of the same hash.
        metadata.GetResObject(40, 0, nullptr)
            ->GetTableFields()
            ->GetFieldByName(L"HASHCODE")
            ->SetChkExistFlag(1);
        for (int position : {0, 1})
            metadata.AddTemplate(
                TemplateRow(50, L"RES_NEWS", L"新闻", L"NEWS"), DictRow(L"NEWS", L"NEWSID"),
                {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                 Field(2, L"TITLE", 0, 100, {{L"ChkExistFlag", L"1"}, {L"SPIDERFLAG", L"1"}}),
                 Field(3, L"BODY", 4, 0, {{L"SPIDERFLAG", L"1"}}), Field(4, L"USERID", 0, 20),
                 Field(5, L"URLHASH", 0, 50, {{L"SPIDERFLAG", L"1"}}),
                 Field(6, L"RECCODE", 0, 40, {{L"SPIDERFLAG", L"1"}})},
                position);
    }

    // The world's own services under their names again, and the common library's caches emptied.
    void RegisterWorldServices() {
        app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &service);
        app.RegisterInterface(L"GUID_SYSPOWERSERVER", &power);
        app.RegisterInterface(L"GUID_FILETRANSSERVER", &files);
        app.RegisterInterface(L"GUID_OVSQLICESERVER", &sqlIce);
        app.RegisterInterface(L"GUID_FILETRANSICESVR", &ftpIce);
        app.RegisterInterface(L"GUID_POWERICESERVER", &powerIce);
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        ResetServiceCaches();
    }

    // The facade the spider module registered; null before it exists.
    ISpiderObject* Facade() {
        return dynamic_cast<ISpiderObject*>(app.QueryInterface(L"GUID_OVSPIDEROBJECT"));
    }

    // A new site rule of the sheet with the code, address and name; settings are further
    // (name, value) pairs of its bag.
    SiteRulePtr MakeSite(const wchar_t* code, const wchar_t* url, int sheetId = 50,
                         const std::vector<std::pair<const wchar_t*, CString>>& settings = {}) {
        SiteRulePtr site(dynamic_cast<IOXSpiderSite*>(app.CreateRuntimeObj(6001)));
        EXPECT_NE(site, nullptr) << "no site-rule class 6001";
        if (!site)
            return site;
        site->SetSiteCode(code);
        site->SetSiteName(CString(code) + L" site");
        site->SetSiteURL(url);
        site->SetSYSRESID(sheetId);
        site->SetEnableFlag(1);
        for (const auto& [name, value] : settings)
            site->SetProp(name, value);
        return site;
    }

    // Saves the rule through the facade at position 1; its new id, 0 on failure (err gets the
    // text when not null).
    int SaveSite(IOXSpiderSite* site, CString* err = nullptr) {
        ISpiderObject* facade = Facade();
        EXPECT_NE(facade, nullptr) << "no facade under GUID_OVSPIDEROBJECT";
        if (!facade || !site)
            return 0;
        CString error;
        if (!facade->SaveSpiderSiteInfo(site, 1, &error)) {
            if (err)
                *err = error;
            return 0;
        }
        return site->GetSiteID();
    }
    // MakeSite and SaveSite in one; the new id, 0 on failure.
    int SaveNewSite(const wchar_t* code, const wchar_t* url, int sheetId = 50,
                    const std::vector<std::pair<const wchar_t*, CString>>& settings = {}) {
        SiteRulePtr site = MakeSite(code, url, sheetId, settings);
        CString error;
        int id = SaveSite(site.get(), &error);
        EXPECT_GT(id, 0) << Utf8(error);
        return id;
    }

private:
    // Loads the module by name from the application folder (a link to the built file, which the
    // loader knows as the same library) and runs its entry.
    void InitModule(const char* file) {
        const char* built = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(built, nullptr) << "ORVO_MODULE_DIR must name the folder of " << file;
        std::error_code error;
        std::filesystem::create_symlink(std::filesystem::path(built) / file, m_folder.path() / file, error);
        ASSERT_FALSE(error) << error.message();
        void* module = dlopen((m_folder.path() / file).c_str(), RTLD_NOW);
        ASSERT_NE(module, nullptr) << dlerror();
        auto init = ModuleExport<InitModuleFunc>(module, "InitApplicationModule");
        ASSERT_NE(init, nullptr) << file;
        ASSERT_EQ(init(&app, 0), 1) << file;
    }
};
