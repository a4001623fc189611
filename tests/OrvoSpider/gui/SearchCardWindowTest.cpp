// The cards that take what a user types for a gathering under Xvfb: 采集 → 搜索引擎采集's card (its
// keyword, the shipped channel, the engine grid in place), and the forum subscription card, each
// kept open with what was typed when the action refuses; the boards the forum card subscribes show
// in the site grid.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
// After msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppWindowWorld.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"
#include "OvSpiderMod/siterule/OXMatch.h"
#include "OvSpiderMod/siterule/OXMatchBBSItem.h"

namespace {

using namespace appworld;

// Answers message boxes with OK and keeps their texts; runs the steps inside the modal loop of the
// first other dialog that shows a label captioned `label`, then closes it when they leave it open.
class CardSteps : public DriveDialog {
public:
    CardSteps(const char* label, std::function<void(wxDialog*)> steps)
        : DriveDialog(
              [label = wxString::FromUTF8(label)](wxDialog* dialog) {
                  bool found = false;
                  Walk(dialog, [&](wxWindow* window) { found = found || window->GetLabel() == label; });
                  return found;
              },
              std::move(steps)) {}
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog)) {
            boxes.push_back(std::string(box->GetMessage().utf8_str()));
            return wxID_OK;
        }
        return DriveDialog::Enter(dialog);
    }
    std::vector<std::string> boxes;
};

std::string Text(wxTextCtrl* edit) {
    return edit ? std::string(edit->GetValue().utf8_str()) : std::string("no edit");
}

class SearchCardWindowTest : public AppWindowWorld {
protected:
    void RunMenu(COXMDIFrameWnd* main, const char* menu, const char* item) {
        const int id = main->GetMenuBar()->FindMenuItem(wxString::FromUTF8(menu), wxString::FromUTF8(item));
        ASSERT_NE(id, wxNOT_FOUND) << menu << " → " << item;
        wxCommandEvent click(wxEVT_MENU, id);
        click.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(click);
    }
};

// 采集 → 搜索引擎采集 ran the action with nothing to run on: it always said "请输入一个或多个采集关键词"
// and no card took the keyword or the engines. The card now does: a refusal is said on the card,
// which keeps what was typed; the keyword, the chosen engine row and the shipped channel make one
// site that keeps the engine's query template as written.
TEST_F(SearchCardWindowTest, TheSearchCardMakesASiteForTheKeywordOnTheChosenEngine) {
    SeedConfig("search-card-1",
               "INSERT INTO SYSSPIDERSITE(SITEID, SITENAME, SITEURL, SITERULE) VALUES(100000, '本地搜索', "
               "'http://127.0.0.1:9/s?q=@KEYWORDS@', '')");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    std::string afterRefusal, channel;
    int engineRows = -1;
    CardSteps card("关键词:", [&](wxDialog* dialog) {
        auto* grid = FindWindow<wxGrid>(dialog);
        ASSERT_TRUE(PumpUntil([&] { return grid && grid->GetNumberRows() > 0; })) << DescribeWindows();
        engineRows = grid->GetNumberRows();
        auto* list = FindWindow<wxChoice>(dialog);
        channel = list ? std::string(list->GetStringSelection().utf8_str()) : "no list";
        auto* keyword = FindWindow<wxTextCtrl>(dialog);
        ASSERT_NE(keyword, nullptr);
        Click(FindButton(dialog, wxString::FromUTF8("创建站点")));
        PumpSettled();
        afterRefusal = dialog->IsModal() ? "open" : "closed";
        Retype(keyword, wxString::FromUTF8("城市 交通"));
        Choose(grid, 0);
        Click(FindButton(dialog, wxString::FromUTF8("创建站点")));
        PumpSettled();
        afterRefusal += dialog->IsModal() ? ", open" : ", closed";
    });
    RunMenu(main, "采集(&G)", "搜索引擎采集(&E)...");
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << "the card opened; " << DescribeWindows();
    EXPECT_EQ(engineRows, 1);
    EXPECT_EQ(channel, "新闻");
    EXPECT_EQ(card.boxes, std::vector<std::string>{"请输入一个或多个采集关键词"});
    EXPECT_EQ(afterRefusal, "open, closed");
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT SITENAME || '|' || SITEURL || '|' || SHEETID || '|' || ENABLEFLAG || '|' || "
                     "(SELECT ITEMNAME FROM SYSITEMINFO WHERE ITEMID = S.ITEMID) FROM SYSSPIDERSITE S"),
              "本地搜索 城市 交通|http://127.0.0.1:9/s?q=@KEYWORDS@|3001|1|新闻")
        << LogTail();
}

// 订阅论坛's 订阅 showed its failure in a box and closed the card, so the address typed was lost.
TEST_F(SearchCardWindowTest, TheForumCardSaysItsRefusalAndKeepsTheAddress) {
    SeedConfig("search-card-2");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    std::string state;
    CardSteps card("论坛地址:", [&](wxDialog* dialog) {
        auto* address = FindWindow<wxTextCtrl>(dialog);
        ASSERT_NE(address, nullptr);
        Retype(address, "http://127.0.0.1:9/forum/");
        Click(FindButton(dialog, wxString::FromUTF8("订阅")));
        PumpSettled();
        state = std::string(dialog->IsModal() ? "open" : "closed") + " with " + Text(address);
    });
    // 工具 → 论坛模板's grid menu: 订阅论坛版块...
    m_app->HandleActInstIDs(L"3074", nullptr, nullptr, L"CTX_TEST");
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << "the card opened; " << DescribeWindows();
    // Nothing answers at the address.
    EXPECT_EQ(card.boxes, std::vector<std::string>{"读取论坛源码失败"});
    EXPECT_EQ(state, "open with http://127.0.0.1:9/forum/");
}

// 订阅 stores the boards ticked in the board picker as sites; the site grid showed them only after
// 刷新, so the user saw nothing happen.
TEST_F(SearchCardWindowTest, TheForumCardsBoardsShowInTheSiteGrid) {
    SeedConfig("search-card-3");
    CrawlTestServer forum;
    forum.Pages("forum", [](const std::string&) {
        return std::string(
            "<html><body><a href=\"/board/1\">Tech</a> <a href=\"/board/2\">Chat</a>"
            "<p>Powered by <a href=\"http://x\"><b>MiniBBS</b></a></p></body></html>");
    });
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    // A template of the forum software, stored as 新建模板 stores it: its site in the configuration
    // database, its row naming that site.
    auto* facade = dynamic_cast<ISpiderObject*>(m_app->QueryInterface(L"GUID_OVSPIDEROBJECT"));
    ASSERT_NE(facade, nullptr);
    std::unique_ptr<IOXSpiderSite, void (*)(IOXSpiderSite*)> rules(
        dynamic_cast<IOXSpiderSite*>(m_app->CreateRuntimeObj(6001)), [](IOXSpiderSite* site) {
            if (site)
                site->Release();
        });
    ASSERT_NE(rules, nullptr);
    rules->SetSiteName(L"MiniBBS rules");
    rules->SetSiteURL(forum.WUrl("/board/1"));
    rules->SetSiteType(2);
    rules->SetSYSRESID(10101);
    rules->SetSubSheetID(10102);
    rules->SetResAtPos(1);
    CString error;
    ASSERT_TRUE(facade->SaveSpiderSiteInfo(rules.get(), 0, &error)) << error.ToUtf8().GetString();
    SpiderObjects::COXBBSTempl templ;
    SpiderObjects::COXMatch match;
    match.m_strPreFix = L"Powered by <a";
    match.m_strSubFix = L"</a>";
    match.m_strMatchVal = L"MiniBBS";
    templ.GetMatchRulesA().Add(match);
    auto* item = new SpiderObjects::COXMatchBBSItem;
    item->SetMatchPreFix(L"<a");
    item->SetMatchSubFix(L"</a>");
    item->SetMatchValue(L"/board/");
    item->SetTitlePreFix(L"\">");
    item->SetTitleSubFix(L"</a>");
    item->SetURLPreFix(L"href=\"");
    item->SetURLSubFix(L"\"");
    templ.GetItemRules().Add(item);
    templ.SaveToXML();
    {
        sqlite3* config = nullptr;
        ASSERT_EQ(sqlite3_open(ConfigPath().string().c_str(), &config), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(config,
                               "INSERT INTO SYSBBSTEMPL(TEMPLID, TEMPLNAME, MATCHTEMPLRULE, MATCHITEMRULE, "
                               "SITEID, TEMPLORDER) VALUES(1, 'MiniBBS', ?, ?, ?, 1)",
                               -1, &insert, nullptr),
            SQLITE_OK);
        const std::string matchRule = CString(templ.GetMatchTemplRule()).ToUtf8().GetString();
        const std::string itemRule = CString(templ.GetMatchItemRule()).ToUtf8().GetString();
        sqlite3_bind_text(insert, 1, matchRule.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, itemRule.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, rules->GetSiteID());
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(config);
    }
    // The site grid is on screen before the subscription.
    ASSERT_TRUE(PumpUntil([&] { return FindAnyWindow<GridListCtrl::COXGridListCtrl>() != nullptr; }));

    int offered = -1;
    DriveDialog picker(
        [](wxDialog* dialog) { return FindButton(dialog, wxString::FromUTF8("全选")) != nullptr; },
        [&](wxDialog* dialog) {
            offered = static_cast<int>(
                FindWindow<wxCheckListBox>(dialog) ? FindWindow<wxCheckListBox>(dialog)->GetCount() : -1);
            Click(FindButton(dialog, wxString::FromUTF8("确定")));
        });
    std::string state;
    CardSteps card("论坛地址:", [&](wxDialog* dialog) {
        auto* address = FindWindow<wxTextCtrl>(dialog);
        ASSERT_NE(address, nullptr);
        Retype(address, wxString::FromUTF8(forum.Url("/forum/index.html")));
        Click(FindButton(dialog, wxString::FromUTF8("订阅")));
        PumpSettled();
        state = dialog->IsModal() ? "open" : "closed";
    });
    m_app->HandleActInstIDs(L"3074", nullptr, nullptr, L"CTX_TEST");
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << "the card opened; " << DescribeWindows();
    EXPECT_TRUE(card.boxes.empty()) << card.boxes.front();
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(state, "closed");
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSSPIDERSITE WHERE SITENAME IN ('Tech', 'Chat')"),
              "2")
        << LogTail();
    EXPECT_TRUE(PumpUntil([&] {
        return FindGridShowing(wxString::FromUTF8("Tech")) && FindGridShowing(wxString::FromUTF8("Chat"));
    })) << "the site grid shows the boards";
}

}  // namespace
