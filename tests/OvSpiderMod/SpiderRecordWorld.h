// The record route's test world: the crawler world with a loopback site of its own (CrawlTestServer),
// the sheet "NEWS" made again with the columns the records fill (PICURL, ATTCOUNT, URLADDR) and a
// CHECK that refuses the title kRefusedTitle, the gathering server's column and attachment
// settings, the downloader's pauses 0 and the module switch "PAM_SPIDER_HASSPIDERATT" on.
// Helpers add site fields by prefix and suffix, URL filters, and read the stored URL log.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "CrawlTestServer.h"
#include "OvSpiderMod/CrawlerWorld.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "common/ServiceCaches.h"

inline constexpr const wchar_t* kRefusedTitle = L"Refused by the sheet";

class SpiderRecordWorld : public CrawlerWorld {
protected:
    void SetUp() override {
        CrawlerWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(L"DROP TABLE NEWS");
        Exec(CString(
                 L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100), BODY TEXT, USERID "
                 L"VARCHAR(20), URLHASH VARCHAR(50), RECCODE VARCHAR(40), PICURL VARCHAR(250), ATTCOUNT INT, "
                 L"URLADDR VARCHAR(250), CHECK (TITLE IS NULL OR TITLE <> '") +
             kRefusedTitle + L"'))");
        for (int position : {0, 1})
            metadata.AddTemplate(
                TemplateRow(50, L"RES_NEWS", L"新闻", L"NEWS"), DictRow(L"NEWS", L"NEWSID"),
                {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                 Field(2, L"TITLE", 0, 100, {{L"ChkExistFlag", L"1"}, {L"SPIDERFLAG", L"1"}}),
                 Field(3, L"BODY", 4, 0, {{L"SPIDERFLAG", L"1"}}), Field(4, L"USERID", 0, 20),
                 Field(5, L"URLHASH", 0, 50), Field(6, L"RECCODE", 0, 40),
                 Field(7, L"PICURL", 0, 250, {{L"SPIDERFLAG", L"1"}}), Field(8, L"ATTCOUNT", 2, 0),
                 Field(9, L"URLADDR", 0, 250)},
                position);
        ResetServiceCaches();
        RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_URLHASH", L"URLHASH"},
                                               {L"PAM_RECORD_RECORDCODE", L"RECCODE"},
                                               {L"PAM_RECORD_ATTFILECOUNT", L"ATTCOUNT"},
                                               {L"PAM_RECORD_URLADDR", L"URLADDR"}});
        RunAction(L"CallInitializeSpiderAtt",
                  AttachmentParams({{L"PAM_RECORDATT_DOWNLOADFAILEDCOUNT", L"FAILS"}}));
        for (const wchar_t* pause : {COvWebDownloader::kAttPauseParam, COvWebDownloader::kUploadPauseParam,
                                     COvWebDownloader::kUploadRetryPauseParam})
            app.SetAppRunTimeParam(pause, L"0");
        app.SetAppRunTimeParam(L"PAM_SPIDER_HASSPIDERATT", L"1");
        GetWebDownloader()->SetSpiderObject(nullptr);
    }
    void TearDown() override {
        if (spider) {
            spider->SetPageParseCallback(nullptr);
            spider->SetRecordCheckCallback(nullptr);
        }
        // The downloader outlives the test: let its files and uploads finish before the folder goes.
        for (int i = 0;
             i < 1200 && (GetWebDownloader()->GetListedCount() > 0 || !GetWebDownloader()->IsIdle()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        CrawlerWorld::TearDown();
    }

    // A field of the site's sheet by prefix and suffix (extraction method 2).
    static ISpiderSiteField* AddField(IOXSpiderSite* site, const wchar_t* name, const wchar_t* prefix,
                                      const wchar_t* suffix) {
        ISpiderSiteField* field = site->AddSiteField(name, 0, site->GetSYSRESID());
        field->SetExtractFieldMethod(2);
        field->SetExtractParam1(prefix);
        field->SetExtractParam2(suffix);
        return field;
    }
    // A field by regular expression (extraction method 3), separable when asked.
    static ISpiderSiteField* AddRegexField(IOXSpiderSite* site, const wchar_t* name, const wchar_t* pattern,
                                           int separable) {
        ISpiderSiteField* field = site->AddSiteField(name, 0, site->GetSYSRESID());
        field->SetExtractFieldMethod(3);
        field->SetExtractParam1(pattern);
        field->SetExtractOneOnly(1);
        field->SetSeprateField(separable);
        return field;
    }
    int Save(SiteRulePtr site) {
        CString error;
        int id = SaveSite(site.get(), &error);
        EXPECT_GT(id, 0) << Utf8(error);
        return id;
    }
    // Article pages "/article/<n>" titled "<titlePrefix> <n>", each with a body.
    void ServeArticlePages(const std::string& titlePrefix) {
        pages.Pages("article", [titlePrefix](const std::string& path) {
            const std::string n = std::to_string(std::atoi(path.c_str() + 9));
            return "<html><body><h1 class=\"title\">" + titlePrefix + " " + n +
                   "</h1><div class=\"body\">Body of " + n + ".</div></body></html>";
        });
    }
    // A site from "/list/1" that stores the article pages' title and body; its id, 0 when not saved.
    int SaveArticleSite(const wchar_t* code) {
        SiteRulePtr rule = MakeSite(code, pages.WUrl("/list/1"), 50, {{L"UnmatchURLFilterAction", L"1"}});
        EXPECT_NE(rule, nullptr);
        if (!rule)
            return 0;
        AddURLFilter(rule.get(), L"0", L"article", L"2");
        AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
        AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>");
        return Save(std::move(rule));
    }
    // Runs the sites and waits up to 60 s for the run-done hook (count runs so far).
    bool RunSites(std::initializer_list<UINT> ids, int runs) {
        if (Start(ids) != 1)
            return false;
        HookRecorder& hooks = HookRecorder::Get();
        bool done = false;
        {
            std::unique_lock<std::mutex> lock(hooks.mutex);
            done = hooks.changed.wait_for(lock, std::chrono::seconds(60),
                                          [&] { return hooks.runsDone >= runs; });
        }
        spider->WaitForSpiderThreads();
        return done;
    }

    // The stored URL log of the site: address to flag.
    std::map<std::string, int> StoredFlags(const wchar_t* code) {
        std::map<std::string, int> flags;
        std::filesystem::path path =
            AppLog("site_" + std::string(CString(code).ToUtf8().GetString()) + ".log");
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return flags;
        }
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT URLADDR, SPIDERFLAG FROM SPIDERURLLOG", -1, &query, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(query) == SQLITE_ROW)
                flags[reinterpret_cast<const char*>(sqlite3_column_text(query, 0))] =
                    sqlite3_column_int(query, 1);
        sqlite3_finalize(query);
        sqlite3_close(db);
        return flags;
    }
    // The texts of the URL-log rows the log list received for the address, as (status, text).
    std::vector<std::pair<int, CString>> LogRows(const CString& url) {
        std::vector<std::pair<int, CString>> rows;
        for (const ReceivedMessage& m : urlLog.Messages(WM_SPIDER_URLLOG))
            if (m.row.strURL == url)
                rows.emplace_back(m.row.nSuccess ? 2 : 1, m.row.strText);
        return rows;
    }
    int NewsCount() { return COXStringHelper::ParseINT(Scalar(L"SELECT COUNT(*) FROM NEWS")); }
    // Waits up to 60 s until the query answers the text.
    bool WaitScalar(const wchar_t* sql, const CString& expected) {
        for (int i = 0; i < 1200; ++i) {
            if (Scalar(sql) == expected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    CrawlTestServer pages;
};
