// The program in English under Xvfb: the main window's menus, tool bars, status bar, task pane,
// tabs and site grid, the navigation tree and the 系统 pages show no Chinese text but user data;
// the parameter page shows the language and the database settings in use.
#include <gtest/gtest.h>
#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/dataview.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppWindowWorld.h"
#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/wx/OXNewPasswordDialog.h"
#include "OrvoAppLib/wx/OXPopupWindow.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/DBConnectDialog.h"
#include "OvAppGuiMod/cards/OvMultiLineEditDlg.h"
#include "OvAppGuiMod/lists/CellEditRules.h"
#include "OvAppGuiMod/lists/SearchConditionModel.h"
#include "OvAppGuiMod/pages/OXMPageWizardSheet.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"
#include "OvAppGuiMod/pages/WizardSteps.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/engine/search/SearchEngine.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"
#include "OvSpiderMod/ui/panels/model/DownloadLogModel.h"
#include "OvSpiderMod/ui/panels/model/TaskListModel.h"
#include "OvSpiderMod/ui/rulecfg/SelectBBSForumDlg.h"
#include "OvSpiderMod/ui/rulecfg/TestExtractValueDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteLogonDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteRequeryDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteWizardSheet.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSitePageUrlPageModel.h"
#include "common/ChildTest.h"

namespace {

using namespace appworld;

// Whether the text holds a CJK ideograph or CJK punctuation.
bool HasChinese(const wxString& text) {
    for (wxUniChar c : text) {
        const unsigned code = c.GetValue();
        if ((code >= 0x4E00 && code <= 0x9FFF) || (code >= 0x3400 && code <= 0x4DBF) ||
            (code >= 0x3000 && code <= 0x303F) || (code >= 0xFF00 && code <= 0xFFEF))
            return true;
    }
    return false;
}

template <typename T>
bool IsA(wxDialog* dialog) {
    return dynamic_cast<T*>(dialog) != nullptr;
}

class EnglishWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SeedConfig("english-1", kTreeInPlace);
    }

    // The ini file the program reads its kept user parameters from, as a chosen language leaves it.
    void WriteIni(const std::string& text) {
        std::ofstream ini(m_folder.path() / (ProgramName() + ".ini"), std::ios::binary);
        ini << text;
    }

    // Texts the user or the shipped data wrote, which no language changes: the logged-on user's
    // name, sheet titles, the sheets' field titles, channel names and the languages' own names.
    void ReadUserData() {
        m_userData = {wxString::FromUTF8("简体中文")};
        const std::pair<fs::path, const char*> queries[] = {
            {AppDbPath(), "SELECT group_concat(USERNAME, char(1)) FROM SYSUSER"},
            {AppDbPath(), "SELECT group_concat(SHEETTITLE, char(1)) FROM SYSSHEETINFO"},
            {AppDbPath(), "SELECT group_concat(ITEMNAME, char(1)) FROM SYSITEMINFO"},
            {ConfigPath(),
             "SELECT group_concat(FIELDCHNNAME, char(1)) FROM SysFieldDict WHERE TABLENAME = 'NEWS'"}};
        for (const auto& [file, sql] : queries) {
            const std::string values = Scalar(file, sql);
            size_t start = 0;
            while (start <= values.size()) {
                size_t end = values.find('\x01', start);
                if (end == std::string::npos)
                    end = values.size();
                if (end > start)
                    m_userData.push_back(wxString::FromUTF8(values.substr(start, end - start)));
                start = end + 1;
            }
        }
        // Longest first, so that "网址" does not leave the rest of "网址哈希" behind.
        std::sort(m_userData.begin(), m_userData.end(),
                  [](const wxString& a, const wxString& b) { return a.length() > b.length(); });
    }

    // Keeps the text when it shows Chinese that is not user data.
    void Check(const std::string& where, const wxString& text) {
        wxString rest = text;
        for (const wxString& data : m_userData)
            rest.Replace(data, wxString());
        if (HasChinese(rest))
            m_chinese.push_back(where + ": " + std::string(text.utf8_str()));
    }

    void CheckMenu(const std::string& where, wxMenu* menu) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator())
                continue;
            Check(where, item->GetItemLabelText());
            Check(where + " tip", item->GetHelp());
            if (wxMenu* sub = item->GetSubMenu())
                CheckMenu(where + " > " + std::string(item->GetItemLabelText().utf8_str()), sub);
        }
    }

    void CheckTree(const std::string& where, wxTreeCtrl* tree, const wxTreeItemId& item) {
        if (!item.IsOk())
            return;
        if (item != tree->GetRootItem() || !tree->HasFlag(wxTR_HIDE_ROOT))
            Check(where, tree->GetItemText(item));
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie))
            CheckTree(where, tree, child);
    }

    // Every caption the window and its children show: titles, labels, tool items and their tips,
    // column headers, tab labels, tree items and the docked panes' captions.
    void CheckWindows(wxWindow* root) {
        Walk(root, [&](wxWindow* window) {
            if (!window->IsShown())
                return;
            const std::string kind(wxString(window->GetClassInfo()->GetClassName()).utf8_str());
            if (auto* top = dynamic_cast<wxTopLevelWindow*>(window))
                Check(kind + " title", top->GetTitle());
            if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(window))
                Check(kind + " title", child->GetTitle());
            if (dynamic_cast<wxAnyButton*>(window) || dynamic_cast<wxStaticText*>(window) ||
                dynamic_cast<wxCheckBox*>(window) || dynamic_cast<wxStaticBox*>(window) ||
                dynamic_cast<wxRadioButton*>(window) || dynamic_cast<wxRadioBox*>(window) ||
                dynamic_cast<wxCollapsiblePane*>(window))
                Check(kind, window->GetLabel());
            // Fixed lists: engines, operators, templates, which rows to take.
            if (dynamic_cast<wxChoice*>(window) || dynamic_cast<wxRadioBox*>(window) ||
                dynamic_cast<wxCheckListBox*>(window)) {
                auto* items = dynamic_cast<wxItemContainerImmutable*>(window);
                for (unsigned i = 0; i < items->GetCount(); ++i)
                    Check(kind + " item", items->GetString(i));
            }
            if (auto* tools = dynamic_cast<wxAuiToolBar*>(window)) {
                for (size_t i = 0; i < tools->GetToolCount(); ++i) {
                    wxAuiToolBarItem* item = tools->FindToolByIndex(static_cast<int>(i));
                    if (!item)
                        continue;
                    Check(kind, item->GetLabel());
                    Check(kind + " tip", item->GetShortHelp());
                }
            }
            if (auto* grid = dynamic_cast<wxGrid*>(window); grid && grid->GetColLabelSize() > 0)
                for (int col = 0; col < grid->GetNumberCols(); ++col)
                    Check(kind + " header", grid->GetColLabelValue(col));
            if (auto* view = dynamic_cast<wxDataViewCtrl*>(window))
                for (unsigned col = 0; col < view->GetColumnCount(); ++col)
                    Check(kind + " header", view->GetColumn(col)->GetTitle());
            if (auto* list = dynamic_cast<wxListCtrl*>(window); list && list->InReportView()) {
                for (int col = 0; col < list->GetColumnCount(); ++col) {
                    wxListItem column;
                    column.SetMask(wxLIST_MASK_TEXT);
                    list->GetColumn(col, column);
                    Check(kind + " header", column.GetText());
                }
            }
            if (auto* book = dynamic_cast<wxBookCtrlBase*>(window))
                for (size_t page = 0; page < book->GetPageCount(); ++page)
                    Check(kind + " tab", book->GetPageText(page));
            if (auto* tree = dynamic_cast<wxTreeCtrl*>(window))
                CheckTree(kind, tree, tree->GetRootItem());
            if (auto* frame = dynamic_cast<wxFrame*>(window)) {
                if (wxMenuBar* bar = frame->GetMenuBar()) {
                    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
                        const wxString label = bar->GetMenuLabelText(i);
                        // 视图's 语言 lists each language by its own name.
                        Check("menu", label);
                        CheckMenu("menu " + std::string(label.utf8_str()), bar->GetMenu(i));
                    }
                }
                if (wxAuiManager* docks = wxAuiManager::GetManager(frame)) {
                    wxAuiPaneInfoArray& panes = docks->GetAllPanes();
                    for (size_t i = 0; i < panes.GetCount(); ++i)
                        Check("docked pane", panes[i].caption);
                }
            }
        });
    }

    // Opens the page of the 系统 node named text and waits until its grid shows a row.
    void OpenSystemPage(NaveTreeCtrl::COXNaveTreeCtrl* tree, int system, const CString& text,
                        const char* row) {
        int node = 0;
        ASSERT_TRUE(PumpUntil([&] { return (node = Child(tree, system, text)) != 0; }))
            << text.ToUtf8().GetString();
        tree->SelectItem(node);
        ASSERT_TRUE(PumpUntil([&] { return FindGridShowing(row) != nullptr; }))
            << text.ToUtf8().GetString() << ": " << DescribeWindows();
    }

    std::string Faults() const {
        std::string text;
        for (const std::string& each : m_chinese)
            text += "\n  " + each;
        return text;
    }

    std::vector<wxString> m_userData;
    std::vector<std::string> m_chinese;
};

// In English the navigation tree's nodes, the task pane's groups and tasks, the tool bar's words
// and tips, the status bar, the page tabs and the headers of the site grid and the 系统 grids were
// still Chinese: they had no language id, or the window never looked theirs up.
TEST_F(EnglishWindowTest, InEnglishTheWindowsShowNoChineseButUserData) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    ReadUserData();
    ASSERT_NE(main->GetMenuBar()->FindMenu("File"), wxNOT_FOUND) << "the menus speak English";

    CheckWindows(main);
    COXStatusBar* status = main->GetOXStatusBar();
    ASSERT_NE(status, nullptr);
    for (int i = 0; i < status->GetPaneCount(); ++i) {
        Check("status pane", wxString::FromUTF8(status->GetPane(i)->text.ToUtf8().GetString()));
        Check("status pane tip", wxString::FromUTF8(status->GetPane(i)->tip.ToUtf8().GetString()));
    }

    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    for (const char* top : {"Gathering Sites", "Gathered Data", "Attachments", "Gathering Logs", "System"})
        EXPECT_NE(Child(tree, 0, CString::FromUtf8(top)), 0) << top;
    const int system = Child(tree, 0, L"System");
    ASSERT_NE(system, 0);
    tree->Expand(system);
    OpenSystemPage(tree, system, L"Users", "admin");
    OpenSystemPage(tree, system, L"Roles", "ROLE_ADMIN");
    OpenSystemPage(tree, system, L"Parameters", "POSTPUBLISHURL");
    OpenSystemPage(tree, system, L"Tables", "SYSAPPPARAM");
    WalkAll([&](wxWindow* window) {
        if (window->IsTopLevel())
            CheckWindows(window);
    });
    Screenshot(main, L"english-main.png");
    EXPECT_TRUE(m_chinese.empty()) << "Chinese left in English:" << Faults();
}

// The role selection of the user grid's Remove Role... showed its column headers in Chinese: its
// columns had no language ids.
TEST_F(EnglishWindowTest, InEnglishTheRoleRemovalShowsEnglishHeaders) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    ReadUserData();
    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    const int system = Child(tree, 0, L"System");
    ASSERT_NE(system, 0);
    tree->Expand(system);
    OpenSystemPage(tree, system, L"Users", "admin");
    GridListCtrl::COXGridListCtrl* users = FindGridShowing("admin");
    ASSERT_NE(users, nullptr);
    const int row = RowShowing(users, "admin");
    std::vector<std::string> headers;
    DriveDialog roles(
        [](wxDialog* dialog) { return FindWindow<GridListCtrl::COXGridListCtrl>(dialog) != nullptr; },
        [&](wxDialog* dialog) {
            wxGrid* list = nullptr;
            ASSERT_TRUE(PumpUntil([&] {
                list = FindWindow<GridListCtrl::COXGridListCtrl>(dialog);
                return list && RowShowing(list, "ROLE_ADMIN") >= 0;
            })) << DescribeWindows();
            for (int col = 0; col < list->GetNumberCols(); ++col)
                headers.push_back(std::string(list->GetColLabelValue(col).utf8_str()));
            CheckWindows(dialog);
        });
    BoxAnswers boxes;
    Choose(users, row);
    m_host.menuAnswer = L"Remove Role...";
    RightClickCell(users, row, 0);
    m_host.menuAnswer.Empty();
    ASSERT_TRUE(PumpUntil([&] { return roles.done; })) << DescribeWindows();
    EXPECT_EQ(headers, (std::vector<std::string>{"Code", "Role"}));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(m_chinese.empty()) << "Chinese left in English:" << Faults();
}

// The script editor's list (工具 → 脚本编辑) showed its headers in Chinese: its columns had no
// language ids.
TEST_F(EnglishWindowTest, InEnglishTheScriptEditorsListShowsEnglishHeaders) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    ReadUserData();
    RunActInst(3014);
    const wxString script = wxString::FromUTF8(Scalar(ConfigPath(),
                                                      "SELECT SCRIPTNAME FROM SYSAPPSCRIPT "
                                                      "ORDER BY SCRIPTID LIMIT 1"));
    GridListCtrl::COXGridListCtrl* list = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (list = FindGridShowing(script)) != nullptr; })) << DescribeWindows();
    std::vector<std::string> headers;
    for (int col = 0; col < list->GetNumberCols(); ++col)
        headers.push_back(std::string(list->GetColLabelValue(col).utf8_str()));
    EXPECT_EQ(headers, (std::vector<std::string>{"No.", "Script", "Type", "Encrypted"}));
    CheckWindows(wxGetTopLevelParent(list));
    EXPECT_TRUE(m_chinese.empty()) << "Chinese left in English:" << Faults();
}

// A first start in a folder whose settings name English asks the new password in English: the
// question comes before the main window, from the language file of the settings.
TEST_F(EnglishWindowTest, InEnglishTheFirstStartAsksThePasswordInEnglish) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    // "admin" as shipped, without a password.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ConfigPath().string().c_str(), &db), SQLITE_OK);
    Exec(db, "UPDATE SYSUSER SET LOGONPSWD = '' WHERE USERID = 1");
    sqlite3_close(db);
    unsetenv("ORVO_ADMIN_PASSWORD");
    bool shown = false;
    DriveDialog ask(
        [](wxDialog* dialog) { return dynamic_cast<COXNewPasswordDialog*>(dialog) != nullptr; },
        [&](wxDialog* dialog) {
            shown = true;
            CheckWindows(dialog);
            // Each refusal says why in English too; the last pair is taken.
            const std::pair<const wchar_t*, const wchar_t*> tries[] = {{L"short", L"short"},
                                                                       {L"first-start-1", L"first-start-2"},
                                                                       {L"first-start-1", L"first-start-1"}};
            for (const auto& [first, again] : tries) {
                if (auto* field =
                        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXNewPasswordDialog::kPasswordField)))
                    field->SetValue(first);
                if (auto* field =
                        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXNewPasswordDialog::kAgainField)))
                    field->SetValue(again);
                wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
                press.SetEventObject(dialog->FindWindow(wxID_OK));
                dialog->FindWindow(wxID_OK)->ProcessWindowEvent(press);
                if (dialog->IsModal())
                    CheckWindows(dialog);
            }
        });
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    EXPECT_TRUE(shown) << "the first start asked for the password";
    EXPECT_NE(main->GetMenuBar()->FindMenu("File"), wxNOT_FOUND) << "the program then speaks English";
    EXPECT_TRUE(m_chinese.empty()) << "Chinese left in English:" << Faults();
}

// The site wizard's pages read their texts by the page's word and control ids, which no language
// file held, so File → New Site opened a Chinese wizard in English; the search-site page and the
// forum pages (template rules, board rules) kept about twenty Chinese labels and headers after that.
TEST_F(EnglishWindowTest, InEnglishEveryPageOfTheSiteWizardShowsNoChinese) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    ReadUserData();
    // A page that tells something on arrival says it in a box, which must speak English too.
    BoxAnswers boxes;
    int walked = 0;
    // Shows each page the wizard holds in turn and checks what it shows.
    auto walkPages = [&](const std::string& mode, const wchar_t* shot) {
        return DriveDialog(
            [](wxDialog* dialog) {
                return dynamic_cast<SpiderRuleCfg::CWebSiteWizardSheet*>(dialog) != nullptr;
            },
            [&, mode, shot](wxDialog* dialog) {
                auto* sheet = dynamic_cast<SpiderRuleCfg::CWebSiteWizardSheet*>(dialog);
                for (int key = 0; key < SpiderRuleCfg::WIZKEY_COUNT; ++key) {
                    if (!sheet->FindPage(key))
                        continue;
                    sheet->ShowWizardPage(key);
                    PumpPending();
                    CheckWindows(dialog);
                    for (std::string& fault : m_chinese)
                        if (fault.rfind("[", 0) != 0)
                            fault = "[" + mode + " page " + std::to_string(key) + "] " + fault;
                    ++walked;
                }
                Screenshot(dialog, shot);
            });
    };
    {
        auto wizard = walkPages("new site", L"english-site-wizard.png");
        wxMenuBar* bar = main->GetMenuBar();
        const int item = bar->FindMenuItem("File", "New Site...");
        ASSERT_NE(item, wxNOT_FOUND);
        wxCommandEvent click(wxEVT_MENU, item);
        click.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(click);
        ASSERT_TRUE(PumpUntil([&] { return wizard.done; })) << DescribeWindows();
    }
    EXPECT_GT(walked, SpiderRuleCfg::WIZKEY_SCRIPT - SpiderRuleCfg::WIZKEY_PROXY)
        << "the site's pages were walked";

    // The search-site and the forum template wizards, as their acts open them.
    SpiderObjects::COXBBSTempl templ;
    const struct {
        const char* name;
        int mode;
        SpiderObjects::COXBBSTempl* templ;
        const wchar_t* shot;
    } modes[] = {{"search site", SpiderRuleCfg::SITEWIZ_SEARCHSITE, nullptr, L"english-search-wizard.png"},
                 {"forum template", SpiderRuleCfg::SITEWIZ_BBSTEMPL, &templ, L"english-forum-wizard.png"}};
    for (const auto& row : modes) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<IOXSpiderSite, void (*)(IOXSpiderSite*)> site(
            dynamic_cast<IOXSpiderSite*>(m_app->CreateRuntimeObj(6001)), [](IOXSpiderSite* s) {
                if (s)
                    s->Release();
            });
        ASSERT_NE(site, nullptr);
        walked = 0;
        auto wizard = walkPages(row.name, row.shot);
        m_host.RunSiteWizard(site.get(), row.templ, row.mode, 1, 1, L"", L"", 0, 0);
        EXPECT_TRUE(wizard.done);
        EXPECT_GT(walked, 0);
    }
    for (const std::string& text : boxes.texts)
        Check("message box", wxString::FromUTF8(text));
    EXPECT_TRUE(m_chinese.empty()) << "Chinese left in English:" << Faults();
}

// 工具 → 数据库连接, the records' search and Excel export, and the field rule's re-query and
// extraction test dialogs kept their Chinese labels, radio buttons, boxes and lists in English:
// their texts were never looked up, or their ids were in no language file. So did the Excel site
// import's dialog (title and buttons), the multi-line text editor, the site log-on's check-code
// dialog and the forum board picker.
TEST_F(EnglishWindowTest, InEnglishTheDialogsShowNoChinese) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    AddNewsRecords();
    ReadUserData();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords(L"Gathered Data");
    ASSERT_NE(grid, nullptr);
    COXBCGPToolBar* tools = ShownToolBar(2);
    ASSERT_NE(tools, nullptr) << DescribeWindows();
    std::unique_ptr<IOXSpiderSite, void (*)(IOXSpiderSite*)> site(
        dynamic_cast<IOXSpiderSite*>(m_app->CreateRuntimeObj(6001)), [](IOXSpiderSite* s) {
            if (s)
                s->Release();
        });
    ASSERT_NE(site, nullptr);
    ISpiderSiteField* field = site->AddSiteField(L"NEWSTITLE", 0, 250);
    ASSERT_NE(field, nullptr);
    m_host.saveAnswer = CString::FromUtf8((m_folder.path() / "english").string().c_str());
    // A workbook for the Excel site import, its sheet named in English.
    const fs::path workbook = m_folder.path() / "sites.xlsx";
    lxw_workbook* book = workbook_new(workbook.c_str());
    ASSERT_NE(book, nullptr);
    worksheet_write_string(workbook_add_worksheet(book, "sites"), 0, 0, "address", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    auto menu = [main](const char* top, const char* item) {
        return [=] {
            const int id = main->GetMenuBar()->FindMenuItem(top, item);
            ASSERT_NE(id, wxNOT_FOUND) << top << " > " << item;
            wxCommandEvent click(wxEVT_MENU, id);
            click.SetEventObject(main);
            main->GetEventHandler()->ProcessEvent(click);
        };
    };
    auto tool = [&](const char* label) {
        return [&, label] {
            wxAuiToolBarItem* item = ToolItem(tools, label);
            ASSERT_NE(item, nullptr) << label;
            ClickTool(tools, item);
        };
    };
    const struct {
        const char* name;
        std::function<bool(wxDialog*)> is;
        std::function<void()> open;
    } dialogs[] = {
        {"database connection", IsA<CommonTools::CDBConnectDialog>, menu("Tools", "Database Connection...")},
        {"extraction test", IsA<SpiderRuleCfg::CTestExtractValueDlg>, menu("Tools", "Extraction Test...")},
        {"record search", [](wxDialog* dialog) { return dialog->GetId() == 157; }, tool("Search")},
        {"Excel export", [](wxDialog* dialog) { return dialog->FindWindow(16002) != nullptr; },
         tool("Excel")},
        {"re-query", IsA<SpiderRuleCfg::CWebSiteRequeryDlg>,
         [&] {
             SpiderRuleCfg::CWebSiteRequeryDlg dialog(main, site.get(), field);
             dialog.ShowModal();
         }},
        // The text editor of a card's property list.
        {"multi-line edit", IsA<CommonControl::COvMultiLineEditDlg>,
         [&] {
             CommonControl::COvMultiLineEditDlg dialog(main);
             dialog.ShowModal();
         }},
        {"check-code log-on", IsA<SpiderRuleCfg::CWebSiteLogonDlg>,
         [&] {
             SpiderRuleCfg::CWebSiteLogonDlg dialog(main, SpiderRuleCfg::CheckCodeInputs{});
             dialog.ShowModal();
         }},
        {"forum board picker", IsA<SpiderRuleCfg::CSelectBBSForumDlg>,
         [&] {
             COXRecordSet boards;
             SpiderRuleCfg::CSelectBBSForumDlg dialog(main, &boards);
             dialog.ShowModal();
         }},
        // Its sheet list (16001) is its own.
        {"Excel site import", [](wxDialog* dialog) { return dialog->FindWindow(16001) != nullptr; },
         [&] {
             m_host.openAnswer = CString::FromUtf8(workbook.string().c_str());
             menu("File", "Import Sites from Excel...")();
             m_host.openAnswer.Empty();
         }},
    };
    BoxAnswers boxes;
    for (const auto& row : dialogs) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        DriveDialog drive(row.is, [&](wxDialog* dialog) {
            PumpPending();
            const size_t before = m_chinese.size();
            CheckWindows(dialog);
            for (size_t i = before; i < m_chinese.size(); ++i)
                m_chinese[i] = "[" + name + "] " + m_chinese[i];
            Screenshot(dialog, CString::FromUtf8(("english-" + name + ".png").c_str()).GetString());
        });
        row.open();
        EXPECT_TRUE(PumpUntil([&] { return drive.done; })) << DescribeWindows() << LogTail();
    }
    for (const std::string& text : boxes.texts)
        Check("message box", wxString::FromUTF8(text));
    EXPECT_TRUE(m_chinese.empty()) << "Chinese left in English:" << Faults();
}

// 工具 → 文本工具 had no button to close it and showed its texts and its popup in Chinese in every
// language, as did 清除窗口布局's popup.
TEST_F(EnglishWindowTest, InEnglishTheTextToolAndTheToolPopupsShowEnglishAndTheToolCloses) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    ReadUserData();
    auto lastPopup = [main] {
        auto* popup = dynamic_cast<COXPopupWindow*>(main->GetLastPopup());
        wxString text = popup ? popup->GetMessageText() : wxString();
        // The popup wraps long lines.
        text.Replace("\n", " ");
        while (text.Replace("  ", " "))
            ;
        return std::string(text.utf8_str());
    };
    std::string same;
    bool closed = false;
    BoxAnswers boxes;
    DriveDialog card(
        [](wxDialog* dialog) {
            return FindButton(dialog, "Encrypt") || FindButton(dialog, wxString::FromUTF8("加密"));
        },
        [&](wxDialog* dialog) {
            PumpPending();
            CheckWindows(dialog);
            std::vector<wxTextCtrl*> edits;
            Walk(dialog, [&](wxWindow* window) {
                if (auto* edit = dynamic_cast<wxTextCtrl*>(window))
                    edits.push_back(edit);
            });
            ASSERT_EQ(edits.size(), 3u);
            Retype(edits[0], "text");
            Retype(edits[1], "text");
            Click(FindButton(dialog, "Compare"));
            PumpUntil([&] { return !(same = lastPopup()).empty(); });
            Retype(edits[1], "other");
            Click(FindButton(dialog, "Compare"));
            wxButton* close = FindButton(dialog, "Close");
            ASSERT_NE(close, nullptr) << "no Close button";
            Click(close);
            PumpPending();
            closed = !dialog->IsModal();
        });
    RunMenu(main, "Tools", "Text Tool");
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    EXPECT_TRUE(closed) << "Close left the text tool open";
    EXPECT_EQ(same, "The two texts are the same");
    for (const std::string& text : boxes.texts)
        Check("message box", wxString::FromUTF8(text));
    EXPECT_EQ(boxes.texts.size(), 1u);
    RunMenu(main, "Tools", "Reset Window Layouts");
    std::string cleared;
    EXPECT_TRUE(PumpUntil([&] { return (cleared = lastPopup()) != same; })) << LogTail();
    EXPECT_EQ(cleared, "The window layout is cleared; the program starts with the default layout next time");
    EXPECT_TRUE(m_chinese.empty()) << "Chinese left in English:" << Faults();
}

// Texts the code writes itself were Chinese whatever the language: the multi-page wizard's step
// caption, buttons and quit question, the grid's batch-edit menu, the plug-in log-on's refusals and
// the zip export's file types.
TEST_F(EnglishWindowTest, InEnglishTheTextsTheCodeWritesShowEnglish) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();

    MultTabPage::CWizardSteps steps;
    steps.Start(L"Import", {L"Source", L"Check"});
    const CString firstCaption = steps.GetCaption();
    const CString firstNext = steps.GetNextText();
    steps.Next();
    const CString lastNext = steps.GetNextText();
    steps.Back();
    const CString nextAfterBack = steps.GetNextText();

    CMapStringToString runs;
    runs.SetAt(L"0-2", L"007");
    std::vector<BCGPListCtrl::BatchMenuItem> batch;
    BCGPListCtrl::CCellEditRules::BatchMenu(runs, batch);
    ASSERT_EQ(batch.size(), 5u);

    // The wizard window itself, and the question its Cancel asks (answered No).
    auto* sheet = new MultTabPage::COXMPageWizardSheet(main, false);
    auto label = [sheet](int id) { return FromWx(sheet->GetButton(id)->GetLabel()); };
    const CString back = label(MultTabPage::COXMPageWizardSheet::kBackId);
    const CString next = label(MultTabPage::COXMPageWizardSheet::kNextId);
    const CString cancel = label(MultTabPage::COXMPageWizardSheet::kCancelId);
    CString quit;
    {
        QuestionAnswers no(false);
        EXPECT_FALSE(sheet->Cancel());
        if (!no.texts.empty())
            quit = CString::FromUtf8(no.texts[0].c_str());
    }
    sheet->Destroy();

    auto* exp = dynamic_cast<SpiderClient::CSpiderClientExp*>(m_app->QueryInterface(L"GUID_ORVOSPIDERAPP"));
    ASSERT_NE(exp, nullptr);
    auto logon = [exp](const wchar_t* user, const wchar_t* password) -> CString {
        const CString answer = exp->ActInvoke(
            L"CallLogonSpiderSystem",
            CString(
                FormatText(L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><INPUTPARAMS>"
                           L"<PAM_USERNAME>%s</PAM_USERNAME><PAM_USERPSWD>%s</PAM_USERPSWD>"
                           L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>",
                           user, password)));
        return COXXMLReturnError(answer.GetString()).GetErrorString();
    };

    // 数据 → 打包导出 of a chosen record: the save question's file types.
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords(L"Gathered Data");
    ASSERT_NE(grid, nullptr);
    Choose(grid, 0);
    PumpSettled();
    m_host.saveAnswer = CString::FromUtf8((m_folder.path() / "english.zip").string().c_str());
    m_host.filters.clear();
    {
        BoxAnswers boxes;
        const int item = main->GetMenuBar()->FindMenuItem("Data", "Zip Export...");
        ASSERT_NE(item, wxNOT_FOUND);
        wxCommandEvent click(wxEVT_MENU, item);
        click.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(click);
        PumpSettled();
    }
    ASSERT_EQ(m_host.filters.size(), 1u) << LogTail();

    const struct {
        const char* name;
        CString shown;
        const wchar_t* expected;
    } rows[] = {
        {"wizard caption", firstCaption, L"Import step 1 - [Source]"},
        {"wizard next", firstNext, L"Next >>"},
        {"wizard finish", lastNext, L"Finish"},
        {"wizard next after back", nextAfterBack, L"Next"},
        {"wizard back button", back, L"<< Back"},
        {"wizard next button", next, L"Next >>"},
        {"wizard cancel button", cancel, L"Cancel"},
        {"wizard quit question", quit, L"Quit the wizard?"},
        {"batch same", batch[0].text, L"Make all the same"},
        {"batch upper", batch[1].text, L"Make upper case"},
        {"batch lower", batch[2].text, L"Make lower case"},
        {"batch count up", batch[3].text, L"Count 007 up"},
        {"batch count down", batch[4].text, L"Count 007 down"},
        {"log-on without user", logon(L"", L"secret"), L"Please enter the user name"},
        {"log-on without password", logon(L"someone", L""), L"Please enter the password"},
        {"log-on refused", logon(L"someone", L"secret"), L"The user name or password is wrong"},
        {"zip file types", m_host.filters[0], L"Zip files (*.zip)|*.zip|All files (*.*)|*.*||"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(std::string(row.shown.ToUtf8().GetString()),
                  std::string(CString(row.expected).ToUtf8().GetString()))
            << row.name;
}

// A run's thread count and progress, which the task pane and the status bar show, and the
// download log's finished sizes were written in Chinese whatever the language.
TEST_F(EnglishWindowTest, InEnglishARunsProgressTextsShowEnglish) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    ASSERT_NE(Start(), nullptr) << LogTail();
    auto statusText = [](UINT msg, WPARAM wParam, LPARAM lParam) {
        SpiderLogList::CTaskListModel model;
        CString text;
        model.SetEventSink(
            [&](const wchar_t*, COXObject& bag) { text = bag.GetValue(L"PAM_SPIDERSTATUSTEXT"); });
        model.HandleMessage(msg, wParam, lParam);
        return text;
    };
    const struct {
        const char* name;
        CString shown;
        const wchar_t* expected;
    } rows[] = {
        {"threads", statusText(WM_SPIDER_THREADCOUNT, 0, 4), L"Gathering threads: 4"},
        {"progress", statusText(WM_SPIDER_PROGRESS, 3, 10), L"Progress: 3/10"},
        {"kilobytes", SpiderLogList::CDownloadLogModel::FormatBytesText(2048), L"Done: 2.00 K"},
        {"megabytes", SpiderLogList::CDownloadLogModel::FormatBytesText(2097152), L"Done: 2.00 M"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.shown, row.expected) << row.name;
}

// Messages the code writes while it works were Chinese whatever the language: the download log's
// summary and a failed file's reason, the status bar's "connecting", the page-link test's answer,
// the search without words, the record search without a condition and the password refusal.
TEST_F(EnglishWindowTest, InEnglishTheMessagesTheCodeWritesWhileWorkingShowEnglish) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    ASSERT_NE(Start(), nullptr) << LogTail();
    CString searchError;
    {
        SearchEngine::CSearchEngine engine;
        CArray<COXObject*> results;
        EXPECT_EQ(engine.Search(nullptr, results, searchError), 0);
    }
    IPowerClient* power = GetPowerClient();
    ASSERT_NE(power, nullptr);
    CString passwordError;
    EXPECT_EQ(power->ChangeUserPassword(L"admin12345", L"short", &passwordError), 0);
    COvWebDownloader downloader;
    CString conditionError;
    {
        SearchRecord::CSearchConditionModel empty;
        GridListCtrl::CBoundSql filter;
        EXPECT_EQ(empty.Find(filter, conditionError), -1);
    }
    const struct {
        const char* name;
        CString shown;
        const wchar_t* expected;
    } rows[] = {
        {"download summary", COvWebDownloader::SummaryText(3, 1), L"Downloaded: 3  Failed: 1"},
        {"download read failure", downloader.GetStatusMessage(1327), L"The file could not be read"},
        {"crawler connecting", COvWebSiteSpider::StatusMessageText(1323), L"Connecting to %s"},
        {"page-link test", SpiderRuleCfg::CWebSitePageUrlPageModel::TestPageURLs(nullptr).text,
         L"No page links were made"},
        {"search without words", searchError, L"Please enter the search words"},
        {"record search without a condition", conditionError, L"Please add or set a search condition"},
        {"short new password", passwordError, L"The new password needs at least 8 characters"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(std::string(row.shown.ToUtf8().GetString()),
                  std::string(CString(row.expected).ToUtf8().GetString()))
            << row.name;
}

// The site grid's 启用 and 未采集, the download states and the field kinds stayed Chinese: their
// text ids were stored in a form the state list never read.
TEST_F(EnglishWindowTest, InEnglishTheStateNamesShowEnglish) {
    WriteIni("[APP]\nLANGUAGE=English\n");
    ASSERT_NE(Start(), nullptr) << LogTail();
    IComClientObject* metadata = GetClientObject();
    ASSERT_NE(metadata, nullptr);
    const struct {
        const char* name;
        int group;
        int value;
        const wchar_t* expected;
    } rows[] = {
        {"site not gathered", 1000, 0, L"Not gathered"},
        {"site done", 1000, 3, L"Done"},
        {"site cut short", 1000, 5, L"Interrupted"},
        {"site on", 1001, 1, L"On"},
        {"attachment downloaded", 3001, 1, L"Downloaded"},
        {"field kind", 8550, 1, L"Date and time"},
        {"yes", 8551, 1, L"Yes"},
    };
    for (const auto& row : rows) {
        ISysStatusDict* dict = metadata->GetSysStatusDict(row.group);
        ASSERT_NE(dict, nullptr) << row.name;
        CString text;
        dict->GetStatusNameByValue(text, row.value);
        EXPECT_EQ(std::string(text.ToUtf8().GetString()),
                  std::string(CString(row.expected).ToUtf8().GetString()))
            << row.name;
    }
}

struct MenuTipRow {
    const char* name;
    const char* ini;
    const char* menu;
    const char* item;
    const char* tip;
};

class MenuTipTest : public EnglishWindowTest, public ::testing::WithParamInterface<MenuTipRow> {
protected:
    // The first item of the menus that carries no tip; none when every item has one.
    static wxMenuItem* FindTiplessItem(wxMenuBar* bar) {
        std::vector<wxMenu*> menus;
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            menus.push_back(bar->GetMenu(i));
        while (!menus.empty()) {
            wxMenu* menu = menus.back();
            menus.pop_back();
            for (wxMenuItem* item : menu->GetMenuItems()) {
                if (item->GetSubMenu())
                    menus.push_back(item->GetSubMenu());
                else if (!item->IsSeparator() && item->GetHelp().empty())
                    return item;
            }
        }
        return nullptr;
    }
};

// The menu items carried no help text, so highlighting one showed nothing in the status bar; the
// bar draws its own panes, so the frame's status text would not have shown either.
TEST_P(MenuTipTest, AHighlightedMenuItemShowsItsTipInTheStatusBarInTheLanguageInUse) {
    const MenuTipRow& row = GetParam();
    WriteIni(row.ini);
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    wxMenuBar* bar = main->GetMenuBar();
    const int id = bar->FindMenuItem(wxString::FromUTF8(row.menu), wxString::FromUTF8(row.item));
    ASSERT_NE(id, wxNOT_FOUND) << row.item;
    EXPECT_EQ(std::string(bar->FindItem(id)->GetHelp().utf8_str()), row.tip);
    COXStatusBar* status = main->GetOXStatusBar();
    ASSERT_NE(status, nullptr);
    std::vector<std::string> before;
    for (int i = 0; i < status->GetPaneCount(); ++i)
        before.push_back(status->GetShownText(i).ToUtf8().GetString());

    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, id,
                          bar->GetMenu(bar->FindMenu(wxString::FromUTF8(row.menu))));
    highlight.SetEventObject(main);
    main->GetEventHandler()->ProcessEvent(highlight);
    int tipPane = -1;
    for (int i = 0; i < status->GetPaneCount() && tipPane < 0; ++i)
        if (std::string(status->GetShownText(i).ToUtf8().GetString()) == row.tip)
            tipPane = i;
    ASSERT_GE(tipPane, 0) << "the tip is in the status bar";
    Screenshot(main, CString::FromUtf8((std::string("menu-tip-") + row.name + ".png").c_str()).GetString());

    // An item without a tip blanked the pane, so a run's progress text vanished while it was
    // highlighted; the pane shows its own text then.
    wxMenuItem* tipless = FindTiplessItem(bar);
    ASSERT_NE(tipless, nullptr) << "some menu item has no tip";
    const CString progress = L"12 / 40";
    status->SetPaneText(tipPane, progress);
    wxMenuEvent bare(wxEVT_MENU_HIGHLIGHT, tipless->GetId(), tipless->GetMenu());
    bare.SetEventObject(main);
    main->GetEventHandler()->ProcessEvent(bare);
    EXPECT_EQ(status->GetShownText(tipPane), progress)
        << "highlighting " << tipless->GetItemLabelText().utf8_str();
    status->SetPaneText(tipPane, CString::FromUtf8(before[static_cast<size_t>(tipPane)].c_str()));

    wxMenuEvent close(wxEVT_MENU_CLOSE, wxID_ANY, highlight.GetMenu());
    close.SetEventObject(main);
    main->GetEventHandler()->ProcessEvent(close);
    for (int i = 0; i < status->GetPaneCount(); ++i)
        EXPECT_EQ(status->GetShownText(i).ToUtf8().GetString(), before[static_cast<size_t>(i)])
            << "pane " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MenuTipTest,
    ::testing::Values(MenuTipRow{"English", "[APP]\nLANGUAGE=English\n", "File", "New Site...",
                                 "Make a new gathering site with the wizard"},
                      MenuTipRow{"Chinese", "", "文件(&F)", "新建站点(&N)...", "用向导新建一个采集站点"}),
    [](const ::testing::TestParamInfo<MenuTipRow>& info) { return std::string(info.param.name); });

// The start the restart test runs in a child process on the folder ORVO_RESTART_FOLDER: it notes
// the language it speaks and its pid in the folder's "restart-marks"; speaking Chinese it switches
// to English through 视图 → 语言, answers yes to both questions and, once the application is gone,
// restarts as the program's main does.
TEST_F(EnglishWindowTest, DISABLED_RestartChild) {
    const char* folder = std::getenv("ORVO_RESTART_FOLDER");
    if (!folder)
        GTEST_SKIP() << "run by TheRestartAfterALanguageChangeStartsTheProgramAgainInTheNewLanguage";
    setenv("ORVO_APP_DIR", folder, 1);
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    wxMenuBar* bar = main->GetMenuBar();
    const bool english = bar->FindMenu("File") != wxNOT_FOUND;
    std::ofstream(fs::path(folder) / "restart-marks", std::ios::app)
        << (english ? "English " : "Chinese ") << getpid() << "\n";
    if (english)
        return;
    const int item = bar->FindMenuItem(wxString::FromUTF8("视图(&V)"), "English");
    ASSERT_NE(item, wxNOT_FOUND);
    HWND handle = m_app->GetMainWindow();
    {
        BoxAnswers yes;
        wxCommandEvent click(wxEVT_MENU, item);
        click.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(click);
        ASSERT_EQ(yes.texts.size(), 2u) << "the change and the restart are asked";
    }
    ASSERT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; })) << "the main window closes";
    ASSERT_TRUE(COXAppBase::IsRestartRequested());
    RestartAsTheProgramDoes();
}

// "Restart now" after a language change only closed the program; it now starts again in the
// same process (the same pid) with the same arguments, after the application released the
// folder's lock, and the new start speaks the new language.
TEST_F(EnglishWindowTest, TheRestartAfterALanguageChangeStartsTheProgramAgainInTheNewLanguage) {
    const std::string folder = m_folder.path().string();
    const pid_t child = orvo_test::StartChildTest("EnglishWindowTest.DISABLED_RestartChild",
                                                  {"ORVO_RESTART_FOLDER=" + folder});
    ASSERT_GT(child, 0);
    // Bounded only against a hang: two starts of the program.
    const int status =
        orvo_test::WaitChildTest(child, std::chrono::steady_clock::now() + std::chrono::minutes(3));
    const std::string marks = FileText(m_folder.path() / "restart-marks");
    EXPECT_EQ(status, 0) << marks << LogTail();
    const std::string pid = std::to_string(child);
    EXPECT_EQ(marks, "Chinese " + pid + "\nEnglish " + pid + "\n") << LogTail();
    EXPECT_NE(FileText(m_folder.path() / (ProgramName() + ".ini")).find("English"), std::string::npos);
}

// 系统参数 listed each parameter's stored row, so a language or database chosen in the windows
// (kept in the ini file, which the program reads) showed the shipped value instead of the one in use.
TEST_F(EnglishWindowTest, TheParameterPageShowsTheLanguageAndDatabaseSettingsInUse) {
    WriteIni("[APP]\nLANGUAGE=English\n[AppDB]\nDBHost=db.example.test\nDBUserName=reader\n");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    const int system = Child(tree, 0, L"System");
    ASSERT_NE(system, 0);
    tree->Expand(system);
    OpenSystemPage(tree, system, L"Parameters", "POSTPUBLISHURL");
    GridListCtrl::COXGridListCtrl* params = FindGridShowing("LANGUAGE");
    ASSERT_NE(params, nullptr);
    auto valueOf = [&](const char* name) {
        const int row = RowShowing(params, name);
        for (int col = 0; row >= 0 && col + 1 < params->GetNumberCols(); ++col)
            if (params->GetCellValue(row, col) == name)
                return std::string(params->GetCellValue(row, col + 1).utf8_str());
        return std::string("(no row)");
    };
    EXPECT_EQ(valueOf("LANGUAGE"), "English");
    EXPECT_EQ(valueOf("DBHost"), "db.example.test");
    EXPECT_EQ(valueOf("DBUserName"), "reader");
}

// Boxes asked without a caption (the site wizard's pages, its sheet, the field test, the log-on and
// Excel import dialogs) were titled with the bare program file name, while every box of the
// language package reads "<title> - <word>": they take the package's caption by their icon, in the
// language chosen.
class BoxCaptionTest : public EnglishWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BoxCaptionTest, ABoxAskedWithoutACaptionTakesTheLanguagePackagesCaption) {
    const bool english = GetParam();
    if (english)
        WriteIni("[APP]\nLANGUAGE=English\n");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    ILanguagePackage* language = GetLanguagePackage();
    ASSERT_NE(language, nullptr);
    const CString title = language->GetAppTitle();
    ASSERT_FALSE(title.IsEmpty());
    const struct {
        unsigned int style;
        const wchar_t* englishWord;
        const wchar_t* chineseWord;
    } rows[] = {
        {MB_OK | MB_ICONERROR, L"Error", L"错误"},
        {MB_OK | MB_ICONWARNING, L"Warning", L"警告"},
        {MB_OK | MB_ICONINFORMATION, L"Information", L"提示"},
        {MB_OK, L"Information", L"提示"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        struct TitleAnswer : wxModalDialogHook {
            TitleAnswer() { Register(); }
            ~TitleAnswer() override { Unregister(); }
            int Enter(wxDialog* dialog) override {
                if (!dynamic_cast<wxGenericMessageDialog*>(dialog))
                    return wxID_NONE;
                shown = dialog->GetTitle();
                return wxID_OK;
            }
            void Exit(wxDialog*) override {}
            wxString shown;
        } box;
        GetAppInterface()->GetGuiHost()->MessageBox(nullptr, L"text", L"", row.style);
        EXPECT_EQ(FromWx(box.shown), title + L" - " + (english ? row.englishWord : row.chineseWord));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, BoxCaptionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "English" : "Chinese";
                         });

}  // namespace
