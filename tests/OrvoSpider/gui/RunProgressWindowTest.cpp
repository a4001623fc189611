// A gathering run in the program's window under Xvfb: while it goes on the status bar's text pane
// and the running site's row of the task list show its counts (addresses done of known, records
// stored, pages failed) and the gauge follows the addresses done; at its end the text pane shows
// the end line. The loopback site holds one article until the test has seen the counts. A first
// start on an empty folder logs no ERROR line.
#include <gtest/gtest.h>
#include <httplib.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "AppWindowWorld.h"
#include "MarkerSiteRule.h"
#include "OrvoAppLib/wx/OXNewPasswordDialog.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"
#include "OvSpiderMod/ui/panels/OvSpiderPanels.h"

namespace {

using namespace appworld;

struct RuleRelease {
    void operator()(IOXSpiderSite* rule) const { rule->Release(); }
};
using SiteRulePtr = std::unique_ptr<IOXSpiderSite, RuleRelease>;

// A news list of four articles: 1 and 2 answer at once, 3 waits while the gate is shut (or 60 s
// pass, against hangs), "missing" answers 404.
class HeldArticleSite {
public:
    HeldArticleSite() {
        m_server.Pages("list", [](const std::string&) {
            std::string html = "<html><head><meta charset=\"utf-8\"><title>List</title></head><body><ul>";
            for (const char* n : {"1", "2", "3", "missing"})
                html += std::string("<li><a href=\"/article/") + n + "\">Article " + n + "</a></li>";
            return html + "</ul></body></html>";
        });
        m_server.Handle("article", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string n = CrawlTestServer::PathOf(request).substr(9);
            if (n == "missing") {
                response.status = 404;
                response.set_content("gone", "text/plain");
                return;
            }
            if (n == "3")
                m_gate.Wait();
            response.set_content(
                "<html><head><meta charset=\"utf-8\"><title>a</title></head><body><h1>Article " + n +
                    "</h1><div class=\"body\">Body of article " + n + ".</div></body></html>",
                "text/html; charset=utf-8");
        });
    }
    ~HeldArticleSite() { Release(); }
    CString Url(const char* path) const { return m_server.WUrl(path); }
    void Release() { m_gate.Set(true); }

private:
    RequestGate m_gate{false};
    CrawlTestServer m_server;
};

// The lines of the text that hold the word.
std::string LinesWith(const std::string& text, const std::string& word) {
    std::string found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(word) != std::string::npos)
            found += line + "\n";
        start = end + 1;
    }
    return found;
}

class RunProgressWindowTest : public AppWindowWorld {
protected:
    // Saves a site of the held list into the default sheet (title and body by markers) and starts
    // a run of it.
    void StartRun(HeldArticleSite& site) {
        auto* facade = dynamic_cast<ISpiderObject*>(m_app->QueryInterface(L"GUID_OVSPIDEROBJECT"));
        ASSERT_NE(facade, nullptr);
        SiteRulePtr rule(dynamic_cast<IOXSpiderSite*>(m_app->CreateRuntimeObj(6001)));
        ASSERT_NE(rule, nullptr);
        FillMarkerSiteRule(*rule, L"held", L"Held site", site.Url("/list"));
        CString error;
        ASSERT_TRUE(facade->SaveSpiderSiteInfo(rule.get(), 1, &error)) << error.ToUtf8().GetString();
        CUIntArray ids;
        ids.Add(static_cast<UINT>(rule->GetSiteID()));
        ASSERT_EQ(GetSpiderClient()->StartSpiderWebSites(ids), 1);
    }
};

TEST_F(RunProgressWindowTest, AFirstStartLogsNoError) {
    unsetenv("ORVO_ADMIN_PASSWORD");
    DriveDialog ask(
        [](wxDialog* dialog) { return dynamic_cast<COXNewPasswordDialog*>(dialog) != nullptr; },
        [](wxDialog* dialog) {
            for (int id : {COXNewPasswordDialog::kPasswordField, COXNewPasswordDialog::kAgainField})
                if (auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id)))
                    field->SetValue(L"first-start-1");
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(dialog->FindWindow(wxID_OK));
            dialog->FindWindow(wxID_OK)->ProcessWindowEvent(press);
        });
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    const fs::path logs = m_folder.path() / "applog";
    for (const char* kind : {".log", ".sql"}) {
        const std::string text = FileText(logs / (ProgramName() + kind));
        EXPECT_FALSE(text.empty()) << kind;
        EXPECT_EQ(LinesWith(text, "\tERROR\t"), "") << kind;
    }
    EXPECT_TRUE(ask.done) << "the first start asked for the password";
}

TEST_F(RunProgressWindowTest, ARunShowsItsCountsWhileItGoesOnAndItsEndLine) {
    SeedConfig("run-progress-1");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    SpiderLogList::COvSpiderTaskPanel* tasks = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        return (tasks = FindWindow<SpiderLogList::COvSpiderTaskPanel>(main)) != nullptr;
    })) << DescribeWindows();
    COXStatusBar* status = main->GetOXStatusBar();
    ASSERT_NE(status, nullptr);
    const int textPane = main->GetPanePosition(1);
    const int gaugePane = main->GetPanePosition(2);
    auto paneText = [&] {
        const COXStatusBar::Pane* pane = status->GetPane(textPane);
        return pane ? std::string(pane->text.ToUtf8().GetString()) : std::string("no pane");
    };

    HeldArticleSite site;
    ASSERT_NO_FATAL_FAILURE(StartRun(site));

    // Article 3 is held: the counts of the other pages show in the text pane and the site's row.
    const std::string counts = "已采集2条记录,失败1个页面";
    auto urlRows = [&] {
        std::string text;
        if (auto* log = FindWindow<SpiderLogList::COvSpiderLogPanel>(main))
            for (int row = 0; row < log->GetModel().GetRowCount(); ++row)
                text += std::string(log->GetModel().GetCell(row, 1).ToUtf8().GetString()) + " " +
                        log->GetModel().GetCell(row, 4).ToUtf8().GetString() + "\n";
        return text;
    };
    EXPECT_TRUE(PumpUntil([&] { return paneText().find(counts) != std::string::npos; }))
        << "text pane: " << paneText() << "\nURL log:\n"
        << urlRows();
    EXPECT_EQ(paneText().rfind("采集进度:", 0), 0u) << paneText();
    const SpiderLogList::CTaskListModel& rows = tasks->GetModel();
    ASSERT_GE(rows.GetRowCount(), 1);
    EXPECT_EQ(rows.GetCell(rows.GetRowCount() - 1, 5).ToUtf8().GetString(), paneText());
    const COXStatusBar::Pane* gauge = status->GetPane(gaugePane);
    ASSERT_NE(gauge, nullptr);
    ASSERT_NE(gauge->gauge, nullptr) << "the gauge shows while the run goes on";
    EXPECT_GT(gauge->gauge->GetValue(), 0);

    site.Release();
    const std::string end = "采集已结束(有页面失败),共采集到3条记录,失败1个页面";
    EXPECT_TRUE(PumpUntil([&] { return paneText() == end; })) << "text pane: " << paneText();
    EXPECT_EQ(rows.GetCell(rows.GetRowCount() - 1, 5), L"3");
    EXPECT_EQ(gauge->gauge->GetValue(), gauge->gauge->GetRange());
}

// A record page open while a run goes on shows the run's records when the site ends, without 全部.
TEST_F(RunProgressWindowTest, AnOpenRecordPageShowsTheRecordsOfARun) {
    SeedConfig("run-progress-2", kTreeInPlace);
    ASSERT_NE(Start(), nullptr) << LogTail();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db, "INSERT INTO NEWS(RECID, NEWSTITLE, NEWSCONTENT, SHEETID) VALUES(1, '旧闻', '正文。', 3001)");
    sqlite3_close(db);
    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    const int records = Child(tree, 0, L"采集数据");
    ASSERT_NE(records, 0);
    tree->Expand(records);
    int news = 0;
    ASSERT_TRUE(PumpUntil([&] { return (news = Child(tree, records, L"新闻")) != 0; }));
    tree->SelectItem(news);
    GridListCtrl::COXGridListCtrl* grid = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (grid = FindGridShowing(wxString::FromUTF8("旧闻"))) != nullptr; }))
        << DescribeWindows();

    HeldArticleSite site;
    site.Release();
    ASSERT_NO_FATAL_FAILURE(StartRun(site));
    EXPECT_TRUE(PumpUntil([&] {
        return RowShowing(grid, "Article 1") >= 0 && RowShowing(grid, "Article 3") >= 0;
    })) << "the page still shows "
        << grid->GetNumberRows() << " rows";
    EXPECT_GE(RowShowing(grid, wxString::FromUTF8("旧闻")), 0);
}

}  // namespace
