// The forum test world: the record route's world with the forum tables and templates, and a
// loopback forum.
//
// Configuration database (position 0): SYSBBSTEMPL with RES_SYSBBSTEMPL (73), a sites table of
// its own (forum templates keep their sites there) and SYSDBFLOWID.
// Application database: the thread sheet BBSTHREAD (RES_SYSBBSTHREAD, 70; a CHECK refuses the
// title kRefusedTitle), the reply sub-sheet BBSREPLY (RES_BBSREPLY, 71; its THREADID takes the
// opening post's id; a CHECK refuses the body kRefusedReply), the boards SYSBBSFORUM (RES_SYSBBSFORUM, 72)
// and the attachments SYSATTACHMENT (RES_SYSATTACHMENT, 74). The gathering fields carry SPIDERFLAG.
//
// The loopback forum (the world's `pages` server): "/forum/index.html" lists three boards in
// rows <tr class="board">; "/board/<n>.html" lists two thread pages "/thread/<n>-<m>.html" and
// one link "/other/<n>.html" that the forum site's link rule refuses; a thread page holds an
// opening post (title, body, a category) and two replies, each in <div class="post">.
// SaveForumSite saves the forum rules' site; AddTemplateRow stores a template that recognises
// the index page.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"
#include "common/FakeGuiHost.h"

inline constexpr int kThreadSheet = 70;
inline constexpr int kReplySheet = 71;
inline constexpr int kForumSheet = 72;
inline constexpr int kTemplSheet = 73;
inline constexpr int kAttachmentSheet = 74;
// A reply body the reply sheet refuses.
inline constexpr const wchar_t* kRefusedReply = L"Reply refused by the sheet";

class ForumWorld : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ConfigExec(
            L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT)");
        ConfigExec(
            L"CREATE TABLE SYSSPIDERSITE (SITEID INT PRIMARY KEY, SITECODE VARCHAR(120), SITEURL "
            L"VARCHAR(250), "
            L"SITENAME VARCHAR(100), SITERULE TEXT, HASHCODE VARCHAR(50), SITEUSERID VARCHAR(20), "
            L"CREATEDATETIME VARCHAR(30), SPIDERCOUNT INT, LASTSPIDERTIME VARCHAR(30), PAGESCANED INT, "
            L"SPIDERSTATUS INT, ENABLEFLAG INT, SHEETID INT, ITEMID INT, RESATPOS INT DEFAULT 0)");
        ConfigExec(
            L"CREATE TABLE SYSBBSTEMPL (TEMPLID INT PRIMARY KEY, TEMPLNAME VARCHAR(100), POWERDBY "
            L"VARCHAR(100), "
            L"TESTBBSURL VARCHAR(250), TEMPLVER VARCHAR(20), MATCHTEMPLRULE TEXT, MATCHITEMRULE TEXT, SITEID "
            L"INT, "
            L"TEMPLORDER INT)");
        metadata.AddTemplate(
            TemplateRow(kTemplSheet, L"RES_SYSBBSTEMPL", L"论坛模板", L"SYSBBSTEMPL"),
            DictRow(L"SYSBBSTEMPL", L"TEMPLID", L"TEMPLNAME"),
            {Field(1, L"TEMPLID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TEMPLNAME", 0, 100),
             Field(3, L"POWERDBY", 0, 100), Field(4, L"TESTBBSURL", 0, 250), Field(5, L"TEMPLVER", 0, 20),
             Field(6, L"MATCHTEMPLRULE", 4, 0), Field(7, L"MATCHITEMRULE", 4, 0), Field(8, L"SITEID", 2, 0),
             Field(9, L"TEMPLORDER", 2, 0)},
            0);
        Exec(CString(L"CREATE TABLE BBSTHREAD (THREADID INT PRIMARY KEY, TITLE VARCHAR(100), BODY TEXT, "
                     L"CATEGORY VARCHAR(50), USERID VARCHAR(20), URLHASH VARCHAR(50), RECCODE VARCHAR(40), "
                     L"ATTCOUNT INT, URLADDR VARCHAR(250), CHECK (TITLE IS NULL OR TITLE <> '") +
             kRefusedTitle + L"'))");
        Exec(CString(L"CREATE TABLE BBSREPLY (REPLYID INT PRIMARY KEY, THREADID INT, BODY TEXT, CATEGORY "
                     L"VARCHAR(50), CHECK (BODY IS NULL OR BODY <> '") +
             kRefusedReply + L"'))");
        Exec(
            L"CREATE TABLE SYSBBSFORUM (FORUMID INT PRIMARY KEY, FORUMNAME VARCHAR(100), CATEGORY "
            L"VARCHAR(50))");
        Exec(
            L"CREATE TABLE SYSATTACHMENT (ATTID INT PRIMARY KEY, RECORDID INT, SHEETID INT, ATTNAME "
            L"VARCHAR(100), "
            L"FILENAME VARCHAR(100), SAVEPATH VARCHAR(250), FILEURL VARCHAR(250), ATTTYPE INT)");
        const COXObject spider = Row({{L"SPIDERFLAG", L"1"}});
        for (int position : {0, 1}) {
            metadata.AddTemplate(
                TemplateRow(kThreadSheet, L"RES_SYSBBSTHREAD", L"贴子", L"BBSTHREAD"),
                DictRow(L"BBSTHREAD", L"THREADID"),
                {Field(1, L"THREADID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                 Field(2, L"TITLE", 0, 100, {{L"SPIDERFLAG", L"1"}}),
                 Field(3, L"BODY", 4, 0, {{L"SPIDERFLAG", L"1"}}),
                 Field(4, L"CATEGORY", 0, 50, {{L"SPIDERFLAG", L"1"}}), Field(5, L"USERID", 0, 20),
                 Field(6, L"URLHASH", 0, 50), Field(7, L"RECCODE", 0, 40), Field(8, L"ATTCOUNT", 2, 0),
                 Field(9, L"URLADDR", 0, 250)},
                position);
            metadata.AddTemplate(
                TemplateRow(kReplySheet, L"RES_BBSREPLY", L"回复", L"BBSREPLY"),
                DictRow(L"BBSREPLY", L"REPLYID"),
                {Field(1, L"REPLYID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                 Field(2, L"THREADID", 2, 0, {{L"SPIDERFLAG", L"1"}}),
                 Field(3, L"BODY", 4, 0, {{L"SPIDERFLAG", L"1"}}), Field(4, L"CATEGORY", 0, 50)},
                position);
        }
        metadata.AddTemplate(TemplateRow(kForumSheet, L"RES_SYSBBSFORUM", L"论坛", L"SYSBBSFORUM"),
                             DictRow(L"SYSBBSFORUM", L"FORUMID", L"FORUMNAME"),
                             {Field(1, L"FORUMID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                              Field(2, L"FORUMNAME", 0, 100), Field(3, L"CATEGORY", 0, 50)},
                             0);
        metadata.AddTemplate(
            TemplateRow(kAttachmentSheet, L"RES_SYSATTACHMENT", L"附件", L"SYSATTACHMENT"),
            DictRow(L"SYSATTACHMENT", L"ATTID"),
            {Field(1, L"ATTID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"RECORDID", 2, 0),
             Field(3, L"SHEETID", 2, 0), Field(4, L"ATTNAME", 0, 100), Field(5, L"FILENAME", 0, 100),
             Field(6, L"SAVEPATH", 0, 250), Field(7, L"FILEURL", 0, 250), Field(8, L"ATTTYPE", 2, 0)},
            0);
        ResetServiceCaches();
        // Downloads an earlier test left behind (one that ran the module's exit) would hold up
        // this world's tear-down.
        GetWebDownloader()->RemoveAllDownloadAtt();
        app.SetAppRunTimeParam(L"PAM_SPIDER_ENABLESUBSHEET", L"1");
        // New sites (boards among them) follow the links of their start page.
        app.SetAppUserParam(L"SPIDERDEPTH", L"2");
        app.SetGuiHost(&host);
        ServeForum();
    }
    void TearDown() override {
        if (spider)
            spider->SetForumPageCallback(nullptr);
        app.SetGuiHost(nullptr);
        SpiderRecordWorld::TearDown();
    }

    // A statement on the configuration database that must succeed.
    void ConfigExec(const CString& sql) {
        CString error;
        ASSERT_EQ(config->ExecuteSQL(sql, &error, nullptr), 1) << Utf8(sql) << ": " << Utf8(error);
    }
    // The first value of the query's first row on the configuration database.
    CString ConfigScalar(const CString& sql) {
        COXRecordSet rows;
        CString error;
        EXPECT_EQ(config->ReadQueryRecords(sql, &rows, &error), 1) << Utf8(error);
        CString value;
        if (rows.GetCount() > 0)
            rows.GetAt(0)->ForEach([&value](const CString&, const CString& v) {
                if (value.IsEmpty())
                    value = v;
            });
        return value;
    }
    // The first column of the query's rows on the application database, as integers.
    std::vector<int> Ids(const CString& sql) {
        COXRecordSet rows;
        CString error;
        EXPECT_EQ(service.ReadQueryRecords(sql, CStringArray(), &rows, -1, &error), 1) << Utf8(error);
        std::vector<int> ids;
        for (int r = 0; r < rows.GetCount(); ++r)
            rows.GetAt(r)->ForEach([&ids](const CString&, const CString& value) {
                ids.push_back(COXStringHelper::ParseINT(value));
            });
        return ids;
    }
    int Count(const wchar_t* table) {
        return COXStringHelper::ParseINT(Scalar(CString(L"SELECT COUNT(*) FROM ") + table));
    }

    // The forum pages; threads named in refusedThreads get the refused title, those in
    // refusedReplies the refused body as their second reply.
    void ServeForum(std::vector<std::string> refusedThreads = {},
                    std::vector<std::string> refusedReplies = {}) {
        pages.Pages("forum", [](const std::string&) {
            std::string rows;
            for (int n = 1; n <= 3; ++n)
                rows += "<tr class=\"board\"><td><a href=\"/board/" + std::to_string(n) + ".html\">Board " +
                        std::to_string(n) + "</a></td></tr>";
            return "<html><head><title>TestBBS index</title></head><body><table>" + rows +
                   "</table></body></html>";
        });
        pages.Pages("board", [](const std::string& path) {
            const std::string n = std::to_string(std::atoi(path.c_str() + 7));
            return "<html><body><a href=\"/thread/" + n + "-1.html\">one</a> <a href=\"/thread/" + n +
                   "-2.html\">two</a> <a href=\"/other/" + n + ".html\">other</a></body></html>";
        });
        pages.Pages("thread", [refusedThreads, refusedReplies](const std::string& path) {
            const std::string name = path.substr(8, path.size() - 13);
            auto named = [&name](const std::vector<std::string>& names) {
                return std::find(names.begin(), names.end(), name) != names.end();
            };
            const std::string title = named(refusedThreads)
                                          ? std::string(CString(kRefusedTitle).ToUtf8().GetString())
                                          : "Thread " + name;
            const std::string second = named(refusedReplies)
                                           ? std::string(CString(kRefusedReply).ToUtf8().GetString())
                                           : "Reply " + name + " b";
            return "<html><body><div class=\"post\"><h2>" + title + "</h2><em>extracted</em><p>Opening " +
                   name + "</p></div><div class=\"post\"><p>Reply " + name +
                   " a</p></div><div class=\"post\"><p>" + second + "</p></div></body></html>";
        });
        pages.Pages("other",
                    [](const std::string&) { return std::string("<html><body>other</body></html>"); });
    }

    // The site of the forum's thread rules, saved at position 0 as forum templates keep theirs:
    // links holding "thread" are record pages, others are refused; the opening post's title, body
    // and category go to the thread sheet, each reply's body to the reply sheet with THREADID the
    // opening post's id. Its id.
    int SaveForumSite(const wchar_t* code, int subSheet = kReplySheet) {
        SiteRulePtr rule = MakeSite(code, pages.WUrl("/forum/index.html"), kThreadSheet,
                                    {{L"SiteType", L"2"},
                                     {L"SubSheetID", COXStringHelper::toString(subSheet)},
                                     {L"UnmatchURLFilterAction", L"0"},
                                     {L"RecordSeprater", L"</div>"}});
        if (!rule)
            return 0;
        AddURLFilter(rule.get(), L"0", L"thread", L"2");
        AddSheetField(rule.get(), kThreadSheet, L"TITLE", L"<h2>", L"</h2>");
        AddSheetField(rule.get(), kThreadSheet, L"BODY", L"<p>", L"</p>");
        AddSheetField(rule.get(), kThreadSheet, L"CATEGORY", L"<em>", L"</em>");
        AddSheetField(rule.get(), kReplySheet, L"BODY", L"<p>", L"</p>");
        ISpiderSiteField* parent = rule->AddSiteField(L"THREADID", 0, kReplySheet);
        parent->SetExtractFieldMethod(5);
        parent->SetExtractParam1(L"19");
        return SaveAt(rule.get(), 0);
    }
    // Saves the rule at the position; its id (0 on failure, recorded).
    int SaveAt(IOXSpiderSite* site, int position) {
        CString error;
        EXPECT_EQ(Facade()->SaveSpiderSiteInfo(site, position, &error), 1) << Utf8(error);
        return site->GetSiteID();
    }
    static ISpiderSiteField* AddSheetField(IOXSpiderSite* site, int sheet, const wchar_t* name,
                                           const wchar_t* prefix, const wchar_t* suffix) {
        ISpiderSiteField* field = site->AddSiteField(name, 0, sheet);
        field->SetExtractFieldMethod(2);
        field->SetExtractParam1(prefix);
        field->SetExtractParam2(suffix);
        return field;
    }

    // A template that recognises the index page (its title holds match) and cuts its board
    // rows; stored with the id, order and site.
    static void FillTemplate(SpiderObjects::COXBBSTempl& templ, const wchar_t* name, const wchar_t* match) {
        templ.SetTemplName(name);
        SpiderObjects::COXMatch rule;
        rule.m_strPreFix = L"<title>";
        rule.m_strSubFix = L"</title>";
        rule.m_strMatchVal = match;
        templ.GetMatchRulesA().Add(rule);
        auto* item = new SpiderObjects::COXMatchBBSItem;
        item->SetMatchPreFix(L"<tr class=\"board\">");
        item->SetMatchSubFix(L"</tr>");
        item->SetTitlePreFix(L"\">");
        item->SetTitleSubFix(L"</a>");
        item->SetURLPreFix(L"href=");
        item->SetURLSubFix(L">");
        templ.GetItemRules().Add(item);
        templ.SaveToXML();
    }
    void AddTemplateRow(int templId, const wchar_t* name, int order, int siteId,
                        const wchar_t* match = L"TestBBS") {
        SpiderObjects::COXBBSTempl templ;
        FillTemplate(templ, name, match);
        CStringArray values;
        for (const CString& value : {COXStringHelper::toString(templId), CString(name),
                                     CString(templ.GetMatchTemplRule()), CString(templ.GetMatchItemRule()),
                                     COXStringHelper::toString(siteId), COXStringHelper::toString(order)})
            values.Add(value);
        CString error;
        ASSERT_EQ(
            config->ExecuteSQL(L"INSERT INTO SYSBBSTEMPL (TEMPLID, TEMPLNAME, MATCHTEMPLRULE, MATCHITEMRULE, "
                               L"SITEID, TEMPLORDER) VALUES (?, ?, ?, ?, ?, ?)",
                               values, &error, nullptr),
            1)
            << Utf8(error);
    }

    // ---- Actions of the module's action object.
    using ActionPairs = std::vector<std::pair<const wchar_t*, CString>>;
    // A caller-context document with the input parameters and the arguments.
    static CString ActionContext(const ActionPairs& inputs, const ActionPairs& args = {}) {
        auto bag = [](const ActionPairs& pairs) {
            CString text;
            for (const auto& [name, value] : pairs) {
                CString escaped = value;
                escaped.Replace(L"&", L"&amp;");
                escaped.Replace(L"<", L"&lt;");
                escaped.Replace(L">", L"&gt;");
                text += CString(L"<") + name + L">" + escaped + L"</" + name + L">";
            }
            return text;
        };
        return L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><CURWND>77</"
               L"CURWND><ARGS>" +
               bag(args) + L"</ARGS><INPUTPARAMS>" + bag(inputs) +
               L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
    }
    CString Act(const wchar_t* action, const ActionPairs& inputs, const ActionPairs& args = {}) {
        return GetSpiderModExp()->ActInvoke(action, ActionContext(inputs, args));
    }
    // The stored site of the id at the position, or null.
    SiteRulePtr ReadSite(int id, int position = 1) {
        CString error;
        return SiteRulePtr(Facade() ? Facade()->ReadSpiderSiteInfo(id, position, &error) : nullptr);
    }

    FakeGuiHost host;
};
