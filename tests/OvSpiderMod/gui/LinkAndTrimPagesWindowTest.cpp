// The links page and the field trimming page with their real widgets: the start page fetched on
// the page job against a loopback site and its links listed in the tree by action, a link opened
// one level deeper, the menu's commands, a start page of ten thousand links; on the trimming
// page the tags, the find/replace grid and its untick, a count that is no integer, and the field
// switch that stores the shown field first; the field page's box that joins a value over an
// article's own pages.
#include <gtest/gtest.h>

#include <string>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "CrawlTestServer.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/ui/common/InPlaceValue.h"
#include "OvSpiderMod/ui/common/Opener.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFldExtrPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFldTrimPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteURLListCtrl.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlsWizPage.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFltCtrlPageModel.h"
#include "RuleCfgWindowSupport.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace RuleCfgTest;
using SpiderRuleCfg::CWebSiteFldExtrPage;
using SpiderRuleCfg::CWebSiteFldTrimPage;
using SpiderRuleCfg::CWebSiteURLListCtrl;
using SpiderRuleCfg::CWebSiteUrlsWizPage;
using SpiderRuleCfg::CWebSiteUrlsWizPageModel;

// Notes what would have been opened.
class NotedOpener : public SpiderUi::IOpener {
public:
    void OpenAddress(const CString& url) override { opened.push_back(url); }
    void OpenFile(const CString& path) override { opened.push_back(path); }
    std::vector<CString> opened;
};

class LinkAndTrimPagesWindowTest : public RuleWindowWorld<> {
protected:
    void SetUp() override {
        RuleWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previousOpener = SpiderUi::InstallOpener(&opener);
        server.Pages("news", [this](const std::string&) {
            return "<html><body><a href=\"" + server.Url("/article/1") + "\">Article one</a> <a href=\"" +
                   server.Url("/article/2") + "\">Article two</a> <a href=\"/section/\">Section</a>" +
                   " <a href=\"http://elsewhere.example/\">Elsewhere</a></body></html>";
        });
        server.Pages("section", [this](const std::string&) {
            return "<html><body><a href=\"" + server.Url("/article/3") + "\">Article three</a> <a href=\"" +
                   server.Url("/article/1") + "\">Article one</a></body></html>";
        });
        server.Pages("many", [](const std::string&) {
            std::string html = "<html><body>";
            for (int i = 0; i < 10000; ++i)
                html +=
                    "<a href=\"/article/" + std::to_string(i) + "\">Article " + std::to_string(i) + "</a>\n";
            return html + "</body></html>";
        });
    }
    void AfterWindows() override { SpiderUi::InstallOpener(previousOpener); }

    template <class Page>
    Page* OpenPage(IOXSpiderSite* rule, int key) {
        frame = new wxFrame(nullptr, wxID_ANY, L"page", wxDefaultPosition, wxSize(820, 620));
        auto* page = new Page(frame, key, L"page");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        page->LoadSiteRule(rule);
        frame->Show();
        frame->Layout();
        PumpSettled();
        return page;
    }
    // The field page in its frame, not yet loaded.
    CWebSiteFldExtrPage* NewFieldPage() {
        frame = new wxFrame(nullptr, wxID_ANY, L"page", wxDefaultPosition, wxSize(900, 700));
        return new CWebSiteFldExtrPage(frame, 14, L"page");
    }
    // Shows the field page with the site and the BODY field's rule loaded.
    void ShowFieldPage(CWebSiteFldExtrPage* page, ISpiderSiteField* rule) {
        IResObject* sheet = metadata.GetResObject(50, 0, nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        page->SetResObject(sheet);
        page->LoadSiteRule(site.get());
        page->SetCurrentField(sheet->GetTableFields()->GetFieldByName(L"BODY"));
        page->LoadFieldRule(rule);
        frame->Show();
        frame->Layout();
        PumpSettled();
    }
    // The site with article links extracted and the rest followed only.
    SiteRulePtr ArticleSite(const char* path) {
        SiteRulePtr rule = MakeSite(L"Links", server.WUrl(path), 50, {{L"UnmatchURLFilterAction", L"1"}});
        SpiderRuleCfg::CWebSiteFltCtrlPageModel filters;
        filters.Load(rule.get());
        EXPECT_NE(filters.AddFilter(0, 0, L"article", 2), nullptr);
        return rule;
    }
    static bool Settled(CWebSiteUrlsWizPage* page) { return !page->IsBusy() && !page->IsAddingRows(); }
    static unsigned ShownChildren(CWebSiteURLListCtrl* tree, int id) {
        wxDataViewItemArray children;
        return tree->GetModel()->GetChildren(CWebSiteURLListCtrl::ItemOf(id), children);
    }

    NotedOpener opener;
    SpiderUi::IOpener* previousOpener = nullptr;
};

TEST_P(LinkAndTrimPagesWindowTest, TheLinksOfTheStartPageByTheirAction) {
    site = ArticleSite("/news/");
    auto* page = OpenPage<CWebSiteUrlsWizPage>(site.get(), 8);
    page->StartSiteLinks();
    EXPECT_TRUE(page->IsBusy());
    ASSERT_TRUE(PumpUntil([&] { return Settled(page); }));
    CWebSiteURLListCtrl* tree = page->Tree();
    const CWebSiteUrlsWizPageModel& model = page->Model();
    const int root = model.RootId();
    ASSERT_EQ(ShownChildren(tree, root), 4u);
    EXPECT_TRUE(tree->IsExpanded(CWebSiteURLListCtrl::ItemOf(root)));
    const std::vector<int> rows = model.TreeOrder();
    struct Row {
        const char* name;
        int action;
        bool red;
        bool boldTitle;
    };
    const Row expected[] = {
        {"article one", 2, false, true},
        {"article two", 2, false, true},
        {"section", 1, false, true},
        {"elsewhere", 0, true, false},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(model.Row(rows[i])->action, expected[i].action);
        const wxDataViewItemAttr address = tree->RowAttr(rows[i], 0);
        const wxDataViewItemAttr title = tree->RowAttr(rows[i], 1);
        EXPECT_EQ(address.HasColour() && address.GetColour() == wxColour(255, 0, 0), expected[i].red);
        EXPECT_EQ(title.GetBold(), expected[i].boldTitle);
    }
    EXPECT_TRUE(tree->RowAttr(root, 0).GetBold());
    Screenshot(frame, L"site-wizard-links-page.png");

    // Commands on the selected row.
    tree->SelectRow(rows[0]);
    page->OnLinkCommand(CWebSiteUrlsWizPageModel::kCopyAddress);
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTextDataObject copied;
        ASSERT_TRUE(wxTheClipboard->GetData(copied));
        EXPECT_EQ(FromWx(copied.GetText()), server.WUrl("/article/1"));
    }
    page->OnLinkCommand(CWebSiteUrlsWizPageModel::kBrowse);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], server.WUrl("/article/1"));
    page->OnLinkCommand(CWebSiteUrlsWizPageModel::kSetTestURL);
    tree->SelectRow(rows[2]);
    page->OnLinkCommand(CWebSiteUrlsWizPageModel::kSetTestURL);
    tree->SelectRow(rows[3]);
    page->OnLinkCommand(CWebSiteUrlsWizPageModel::kOpenLink);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], L"该链接地址已被过滤为采集不提取,不能设为测试页面");
    EXPECT_EQ(boxes.texts[1], L"该链接地址已被过滤不能打开");
    EXPECT_FALSE(page->IsBusy());

    // The section opens one level deeper: only its new link is listed, and it shows as opened.
    page->OpenLink(rows[2]);
    ASSERT_TRUE(PumpUntil([&] { return Settled(page); }));
    ASSERT_EQ(ShownChildren(tree, rows[2]), 1u);
    EXPECT_EQ(model.Row(rows[2])->image, CWebSiteUrlsWizPageModel::kOpenedImage);
    COXURLArray samples;
    page->CollectTestURLs(samples);
    ASSERT_EQ(samples.GetSize(), 3);
    EXPECT_EQ(samples[0]->m_strURL, server.WUrl("/article/1"));
    EXPECT_EQ(samples[2]->m_strURL, server.WUrl("/article/3"));
}

TEST_P(LinkAndTrimPagesWindowTest, AStartPageOfTenThousandLinksFillsTheTree) {
    site = ArticleSite("/many/");
    auto* page = OpenPage<CWebSiteUrlsWizPage>(site.get(), 8);
    page->StartSiteLinks();
    // The rows come in batches: the event loop turns between them.
    ASSERT_TRUE(PumpUntil([&] { return !page->IsBusy(); }));
    ASSERT_TRUE(PumpUntil([&] { return Settled(page); }));
    EXPECT_EQ(ShownChildren(page->Tree(), page->Model().RootId()), 10000u);
    // Starting again empties the tree first.
    site->SetAutoClassifyURL(1);
    page->StartSiteLinks();
    ASSERT_TRUE(PumpUntil([&] { return Settled(page); }));
    EXPECT_EQ(ShownChildren(page->Tree(), page->Model().RootId()), 0u);
    EXPECT_EQ(page->Model().RowCount(), 1);
}

TEST_P(LinkAndTrimPagesWindowTest, TrimmingTagsItemsCountsAndTheFieldSwitch) {
    site = MakeSite(L"Trim", server.WUrl("/news/"), 50);
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 4, 50);
    title->SetKeepHtmlTag(1);
    title->SetHtmlTagKeep(L"div;h1;");
    body->SetTrimLeftStr(L"body-left");
    frame = new wxFrame(nullptr, wxID_ANY, L"page", wxDefaultPosition, wxSize(900, 620));
    auto* page = new CWebSiteFldTrimPage(frame, 15, L"page");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(page, 1, wxEXPAND);
    frame->SetSizer(sizer);
    page->SetResObject(metadata.GetResObject(50, 0, nullptr));
    page->LoadSiteRule(site.get());
    frame->Show();
    frame->Layout();
    PumpSettled();

    auto* fields = Tagged<wxChoice>(page, CWebSiteFldTrimPage::kFields);
    ASSERT_EQ(fields->GetCount(), 2u);
    EXPECT_EQ(fields->GetSelection(), 0);
    auto* tags = Tagged<wxCheckListBox>(page, CWebSiteFldTrimPage::kTags);
    ASSERT_EQ(tags->GetCount(), 14u);
    EXPECT_EQ(tags->GetString(13), "h1");
    EXPECT_TRUE(tags->IsChecked(13));
    EXPECT_TRUE(tags->IsEnabled());

    // Find/replace: an empty find text is refused, then one item; unticking deletes the rows.
    auto* trim = Tagged<wxCheckBox>(page, CWebSiteFldTrimPage::kTrimValue);
    trim->SetValue(true);
    wxCommandEvent ticked(wxEVT_CHECKBOX, trim->GetId());
    ticked.SetEventObject(trim);
    trim->ProcessWindowEvent(ticked);
    Click(page, CWebSiteFldTrimPage::kAddItem);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"请输入待替换的字符串");
    Tagged<wxTextCtrl>(page, CWebSiteFldTrimPage::kFind)->SetValue(L"old");
    Tagged<wxTextCtrl>(page, CWebSiteFldTrimPage::kReplace)->SetValue(L"new");
    Click(page, CWebSiteFldTrimPage::kAddItem);
    auto* grid = Tagged<wxGrid>(page, CWebSiteFldTrimPage::kItems);
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(grid->GetCellValue(0, 1), "No");
    EXPECT_TRUE(Tagged<wxTextCtrl>(page, CWebSiteFldTrimPage::kFind)->IsEmpty());
    Screenshot(frame, L"site-wizard-trim-page.png");
    trim->SetValue(false);
    trim->ProcessWindowEvent(ticked);
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_FALSE(Tagged<wxTextCtrl>(page, CWebSiteFldTrimPage::kFind)->IsEnabled());

    // A count that is no integer: not complete, and the field is not switched.
    auto* cut = Tagged<wxCheckBox>(page, CWebSiteFldTrimPage::kSpecialTrim);
    cut->SetValue(true);
    wxCommandEvent cutTicked(wxEVT_CHECKBOX, cut->GetId());
    cutTicked.SetEventObject(cut);
    cut->ProcessWindowEvent(cutTicked);
    auto* left = Tagged<wxTextCtrl>(page, CWebSiteFldTrimPage::kLeftCount);
    EXPECT_TRUE(left->IsShown());
    EXPECT_FALSE(Tagged<wxTextCtrl>(page, CWebSiteFldTrimPage::kRightCount)->IsShown());
    left->SetValue(L"ten");
    EXPECT_FALSE(page->CheckComplete());
    fields->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, fields->GetId());
    chosen.SetEventObject(fields);
    fields->ProcessWindowEvent(chosen);
    EXPECT_EQ(boxes.texts.back(), L"请输入一个整数。");
    EXPECT_EQ(fields->GetSelection(), 0);

    // With a count the switch stores the title first, then shows the body.
    left->SetValue(L"10");
    EXPECT_TRUE(page->CheckComplete());
    fields->SetSelection(1);
    fields->ProcessWindowEvent(chosen);
    EXPECT_EQ(title->GetSpecialTrim(), 1);
    EXPECT_EQ(title->GetInterceptParam1(), 10);
    EXPECT_EQ(title->GetHtmlTagKeep(), L"div;h1;");
    EXPECT_EQ(title->GetTrimFieldValue(), 0);
    EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(page, CWebSiteFldTrimPage::kTrimLeft)->GetValue()), L"body-left");
}

TEST_P(LinkAndTrimPagesWindowTest, FieldPageOffersTheValueKindsAndTheTranslation) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASTRANSLATE", L"1");
    site = MakeSite(L"Value", server.WUrl("/news/"), 50);
    ISpiderSiteField* rule = site->AddSiteField(L"BODY", 4, 50);
    CWebSiteFldExtrPage* page = NewFieldPage();
    ShowFieldPage(page, rule);

    auto* method = Tagged<wxRadioButton>(page, CWebSiteFldExtrPage::kValue);
    ASSERT_TRUE(method->IsShown());
    method->SetValue(true);
    wxCommandEvent picked(wxEVT_RADIOBUTTON, method->GetId());
    picked.SetEventObject(method);
    method->ProcessWindowEvent(picked);
    auto* kinds = Tagged<wxChoice>(page, CWebSiteFldExtrPage::kValueKind);
    ASSERT_TRUE(kinds->IsShown());
    ASSERT_EQ(kinds->GetCount(), 22u);  // the 21 built-in kinds and the translation
    EXPECT_EQ(kinds->GetSelection(), 0);
    EXPECT_FALSE(Tagged<wxTextCtrl>(page, CWebSiteFldExtrPage::kStart)->IsShown());

    // The fixed content shows its text; the translation its row with the default languages.
    struct Row {
        const char* name;
        int index;
        bool text;
        bool translation;
    };
    for (const Row& row : {Row{"fixed content", 15, true, false}, Row{"translation", 21, false, true}}) {
        SCOPED_TRACE(row.name);
        kinds->SetSelection(row.index);
        wxCommandEvent chosen(wxEVT_CHOICE, kinds->GetId());
        chosen.SetEventObject(kinds);
        kinds->ProcessWindowEvent(chosen);
        EXPECT_EQ(Tagged<wxTextCtrl>(page, CWebSiteFldExtrPage::kValueText)->IsShown(), row.text);
        EXPECT_EQ(Tagged<wxChoice>(page, CWebSiteFldExtrPage::kSourceField)->IsShown(), row.translation);
    }
    EXPECT_EQ(Tagged<wxChoice>(page, CWebSiteFldExtrPage::kFromLanguage)->GetStringSelection(),
              L"中文(简体)");
    EXPECT_EQ(Tagged<wxChoice>(page, CWebSiteFldExtrPage::kToLanguage)->GetStringSelection(), L"英语");
    Screenshot(frame, L"site-wizard-field-values.png");
    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(rule->GetExtractFieldMethod(), 5);
    EXPECT_EQ(rule->GetExtractParam1(), L"8");
    EXPECT_EQ(rule->GetExtractParam2(), L"TITLE;ZH-CN;EN;");
}

// An article whose text runs over pages of its own: a site that follows them offers the box that
// joins a field's value over them, and what the user ticks is stored; a site that does not hides it.
// The box was missing, so a new site's body was only ever its first page.
TEST_P(LinkAndTrimPagesWindowTest, TheFieldPageJoinsAValueOverTheArticlesOwnPages) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_CANGONEXTPAGE", L"1");
    site = MakeSite(L"Paged", server.WUrl("/news/"), 50);
    ISpiderSiteField* rule = site->AddSiteField(L"BODY", 4, 50);
    CWebSiteFldExtrPage* page = NewFieldPage();
    ShowFieldPage(page, rule);
    auto* box = Tagged<wxCheckBox>(page, CWebSiteFldExtrPage::kCombinNextPage);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsShown());

    struct Case {
        const char* name;
        int followsPages;
        bool ticked;
        int stored;
    };
    for (const Case& row : {Case{"joined", 1, true, 1}, Case{"untouched", 1, false, 0}}) {
        SCOPED_TRACE(row.name);
        site->SetSpiderHtmlNextPage(row.followsPages);
        page->LoadFieldRule(rule);
        PumpSettled();
        ASSERT_TRUE(box->IsShown());
        box->SetValue(row.ticked);
        ASSERT_EQ(page->SaveSiteRule(), 1);
        EXPECT_EQ(rule->GetCombinNextPage(), row.stored);
    }
    // A rule that joins shows its box ticked when the field comes back.
    rule->SetCombinNextPage(1);
    page->LoadFieldRule(rule);
    EXPECT_TRUE(box->GetValue());

    // Its test joins the value over the article's pages as a run does (it showed the first only).
    server.Pages("paged", [this](const std::string& path) {
        const int part = path.back() - '0';
        std::string html = "<html><body><div class=\"body\">part " + std::to_string(part) + "</div>";
        if (part < 3)
            html += " <a href=\"" + server.Url("/paged/" + std::to_string(part + 1)) + "\">下一页</a>";
        return html + "</body></html>";
    });
    rule->SetExtractFieldMethod(2);
    rule->SetExtractParam1(L"<div class=\"body\">");
    rule->SetExtractParam2(L"</div>");
    page->LoadFieldRule(rule);
    Tagged<wxTextCtrl>(page, CWebSiteFldExtrPage::kTestURL)->SetValue(ToWx(server.WUrl("/paged/1")));
    page->StartFetchTestPage();  // the test follows the fetch
    auto* shown = Tagged<wxTextCtrl>(page, CWebSiteFldExtrPage::kResult);
    ASSERT_TRUE(PumpUntil([&] { return !page->IsFetching() && !shown->GetValue().IsEmpty(); }));
    const CString result = FromWx(shown->GetValue());
    const int first = result.Find(L"part 1"), second = result.Find(L"part 2"), third = result.Find(L"part 3");
    EXPECT_TRUE(first >= 0 && second > first && third > second) << result.ToUtf8().GetString();
    EXPECT_EQ(server.Count("/paged/3"), 1);
}

TEST_P(LinkAndTrimPagesWindowTest, ACustomValueKindShowsTheWindowItsActMade) {
    // The custom kind "网址" is the site address panel, made by its act inside the page; an entry
    // without an id above 0 is skipped.
    app.SetAppRunTimeParam(L"PAM_SPIDER_ENABLECUSTOMRULE", L"1");
    SetSpiderModParam(L"PAM_SPIDER_CUSTOMRULEACTION", L"网址,91;坏,0");
    NamedActInst panelAct;
    panelAct.id = 91;
    panelAct.act.interfaceName = L"GUID_OVSPIDERMODULE";
    panelAct.act.function = L"CallCreateWebSiteItemPanel";
    metadata.actInsts[91] = &panelAct;
    site = MakeSite(L"Custom", server.WUrl("/news/"), 50);
    ISpiderSiteField* rule = site->AddSiteField(L"BODY", 4, 50);
    rule->SetExtractFieldMethod(5);
    rule->SetExtractParam1(L"91");
    CWebSiteFldExtrPage* page = NewFieldPage();
    metadata.actInsts.erase(91);
    SetSpiderModParam(L"PAM_SPIDER_CUSTOMRULEACTION", L"");
    ShowFieldPage(page, rule);

    auto* kinds = Tagged<wxChoice>(page, CWebSiteFldExtrPage::kValueKind);
    ASSERT_EQ(kinds->GetCount(), 22u);
    EXPECT_EQ(kinds->GetString(21), L"网址");
    EXPECT_EQ(kinds->GetSelection(), 21);
    EXPECT_FALSE(Tagged<wxTextCtrl>(page, CWebSiteFldExtrPage::kValueText)->IsShown());
    // The act's window lives in the page and shows for its kind only.
    wxWindow* custom = nullptr;
    for (wxWindow* child : page->GetChildren())
        if (dynamic_cast<SpiderUi::IInPlaceValue*>(child))
            custom = child;
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->IsShown());
    kinds->SetSelection(15);
    wxCommandEvent chosen(wxEVT_CHOICE, kinds->GetId());
    chosen.SetEventObject(kinds);
    kinds->ProcessWindowEvent(chosen);
    EXPECT_FALSE(custom->IsShown());
    kinds->SetSelection(21);
    kinds->ProcessWindowEvent(chosen);
    EXPECT_TRUE(custom->IsShown());
    ASSERT_EQ(page->SaveSiteRule(), 1);
    EXPECT_EQ(rule->GetExtractParam1(), L"91");
}

ORVO_SPIDER_APP_SUITE(LinkAndTrimPagesWindowTest);

}  // namespace
