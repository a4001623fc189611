// The cards that take what a user types for a gathering under Xvfb: 采集 → 搜索引擎采集's card (its
// keyword, the shipped channel, the engine grid in place), and the forum subscription card, each
// kept open with what was typed when the action refuses.
#include <gtest/gtest.h>
#include <wx/button.h>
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
#include <string>
#include <vector>

#include "AppWindowWorld.h"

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

}  // namespace
