// The 系统 pages and 表单管理 of the shipped configuration under Xvfb, as an administrator uses
// them: the user grid from the navigation tree, a new user registered from its menu's card, and a
// role given to that user through the role selection; a new sheet and a new field of it made from
// the sheet and field grids' menus.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AppWindowWorld.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/OXTimerScheduler.h"
#include "OrvoAppLib/wx/OXPopupWindow.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXRecordEditWnd.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

using namespace appworld;

class SystemPagesWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The main window's tree in place in a frame of the test, as the start layout shows it.
        SeedConfig("system-pages-1", kTreeInPlace);
    }

    // The 系统参数 page's grid, once it shows the text (a parameter's row on its first page).
    GridListCtrl::COXGridListCtrl* OpenParams(const char* shown) {
        RunActInst(125);  // 系统参数
        GridListCtrl::COXGridListCtrl* grid = nullptr;
        PumpUntil([&] { return (grid = FindGridShowing(shown)) != nullptr; });
        return grid;
    }

    // The 选择角色 dialog driven: 采集员 chosen (a screenshot taken when named), then 确定.
    DriveDialog ChooseCollectorRole(const wchar_t* screenshot) {
        return DriveDialog(
            [](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("选择角色"); },
            [screenshot](wxDialog* dialog) {
                wxGrid* list = nullptr;
                ASSERT_TRUE(PumpUntil([&] {
                    list = FindWindow<GridListCtrl::COXGridListCtrl>(dialog);
                    return list && RowShowing(list, wxString::FromUTF8("采集员")) >= 0;
                })) << DescribeWindows();
                Choose(list, RowShowing(list, wxString::FromUTF8("采集员")));
                if (screenshot)
                    Screenshot(dialog, screenshot);
                Click(FindButton(dialog, wxString::FromUTF8("确定")));
            });
    }

    // The user grid that 系统 → 用户 opens, once it shows admin.
    GridListCtrl::COXGridListCtrl* OpenUsers() {
        NaveTreeCtrl::COXNaveTreeCtrl* tree = m_tree = OpenTree();
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return nullptr;
        int system = Child(tree, 0, L"系统");
        EXPECT_NE(system, 0);
        tree->Expand(system);
        int users = 0;
        PumpUntil([&] { return (users = Child(tree, system, L"用户")) != 0; });
        EXPECT_NE(users, 0);
        if (!users)
            return nullptr;
        tree->SelectItem(users);
        GridListCtrl::COXGridListCtrl* grid = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (grid = FindGridShowing("admin")) != nullptr; }))
            << DescribeWindows();
        return grid;
    }

    // The 系统参数 card of the parameter on its row: shown (when given) is what its value box must
    // show; typed is typed over it and 保存 pressed. after runs in the card once 保存 is done.
    void SaveParam(GridListCtrl::COXGridListCtrl* params, const char* name, const wxString& typed,
                   const char* shown, const std::function<void(wxDialog*)>& after = nullptr) {
        DriveDialog card(
            [](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("系统参数"); },
            [&](wxDialog* dialog) {
                std::vector<wxTextCtrl*> edits = Edits(dialog);
                ASSERT_EQ(edits.size(), 2u);
                ASSERT_EQ(edits[0]->GetValue(), name);
                if (shown) {
                    EXPECT_EQ(edits[1]->GetValue(), wxString::FromUTF8(shown)) << name;
                }
                Retype(edits[1], typed);
                Click(FindButton(dialog, wxString::FromUTF8("保存")));
                if (after)
                    after(dialog);
            });
        DoubleClickRow(params, RowShowing(params, name));
        ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    }

    // The sheet grid of 表单管理, once it shows the news sheet.
    GridListCtrl::COXGridListCtrl* OpenSheets() {
        RunActInst(3052);  // 表单管理
        GridListCtrl::COXGridListCtrl* sheets = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (sheets = FindGridShowing("NEWS")) != nullptr; }))
            << DescribeWindows();
        return sheets;
    }

    // The field grid of the sheet on the row, opened by the row's 字段.
    GridListCtrl::COXGridListCtrl* OpenFields(GridListCtrl::COXGridListCtrl* sheets, int row) {
        Choose(sheets, row);
        m_host.menuAnswer = L"字段";
        RightClickCell(sheets, row, 0);
        m_host.menuAnswer.Empty();
        GridListCtrl::COXGridListCtrl* fields = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (fields = FindGridShowing("URLHASH")) != nullptr; }))
            << DescribeWindows();
        return fields;
    }

    // Runs the steps in the card of that title opened by the item of the grid's menu on the row;
    // false when the card did not open. closed tells whether the card's own button ended it.
    bool InCardOfMenu(wxGrid* grid, int row, const char* item, const char* title,
                      const std::function<void(wxDialog*)>& steps, bool& closed) {
        closed = false;
        DriveDialog card(
            [title](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8(title); },
            [&](wxDialog* dialog) {
                steps(dialog);
                closed = !dialog->IsModal();
            });
        Choose(grid, row);
        m_host.menuAnswer = CString::FromUtf8(item);
        RightClickCell(grid, row, 0);
        const bool opened = PumpUntil([&] { return card.done; });
        m_host.menuAnswer.Empty();
        return opened;
    }

    // The column whose header shows the title; -1 when none does.
    static int ColumnTitled(wxGrid* grid, const char* title) {
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            if (grid->GetColLabelValue(col) == wxString::FromUTF8(title))
                return col;
        return -1;
    }

    NaveTreeCtrl::COXNaveTreeCtrl* m_tree = nullptr;

    static std::vector<wxTextCtrl*> Edits(wxWindow* root) {
        std::vector<wxTextCtrl*> edits;
        Walk(root, [&](wxWindow* window) {
            if (auto* edit = dynamic_cast<wxTextCtrl*>(window); edit && edit->IsShown())
                edits.push_back(edit);
        });
        return edits;
    }
};

// The user card had no password, so 保存 always answered "用户登录密码不允许为空"; the user grid read
// the configuration database while users are registered in the application database, so a new
// user never showed; 分配角色 named the user as a link type the role action does not have, and its
// selection was a grid dialog that answers nothing, so no role could be given.
TEST_F(SystemPagesWindowTest, ANewUserIsRegisteredShownAndGivenARole) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* users = OpenUsers();
    ASSERT_NE(users, nullptr);

    size_t editsShown = 0;
    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("用户"); },
                     [&](wxDialog* dialog) {
                         std::vector<wxTextCtrl*> edits = Edits(dialog);
                         editsShown = edits.size();
                         ASSERT_EQ(edits.size(), 4u) << "登录名, 姓名, 密码, 确认密码";
                         EXPECT_TRUE(edits[2]->HasFlag(wxTE_PASSWORD));
                         EXPECT_TRUE(edits[3]->HasFlag(wxTE_PASSWORD));
                         const char* values[] = {"editor1", "编辑一", "Secret-123", "Secret-123"};
                         for (size_t i = 0; i < edits.size(); ++i)
                             Retype(edits[i], wxString::FromUTF8(values[i]));
                         auto* enable = FindWindow<wxCheckBox>(dialog);
                         ASSERT_NE(enable, nullptr);
                         EXPECT_TRUE(enable->GetValue()) << "a new user is enabled unless unticked";
                         Tick(enable, true);
                         Screenshot(dialog, L"new-user-card.png");
                         Click(FindButton(dialog, wxString::FromUTF8("保存")));
                     });
    Choose(users, 0);
    m_host.menuAnswer = L"新建用户...";
    RightClickCell(users, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    m_host.menuAnswer.Empty();
    ASSERT_EQ(editsShown, 4u);

    const std::string hash =
        DataEncrypt::COXDataEncrypt::EncryptStringByMd5(L"Secret-123").ToUtf8().GetString();
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT LOGONPSWD FROM SYSUSER WHERE LOGONNAME = 'editor1'"), hash);
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT ENABLEFLAG FROM SYSUSER WHERE LOGONNAME = 'editor1'"), "1");
    int row = -1;
    EXPECT_TRUE(PumpUntil([&] { return (row = RowShowing(users, "editor1")) >= 0; }))
        << "the grid shows the new user";
    ASSERT_GE(row, 0);
    const std::string userId = Scalar(AppDbPath(), "SELECT USERID FROM SYSUSER WHERE LOGONNAME = 'editor1'");

    DriveDialog roles = ChooseCollectorRole(L"choose-role.png");
    Choose(users, row);
    m_host.menuAnswer = L"分配角色...";
    RightClickCell(users, row, 0);
    ASSERT_TRUE(PumpUntil([&] { return roles.done; })) << DescribeWindows();
    m_host.menuAnswer.Empty();
    PumpSettled();
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT ROLEID FROM SYSUSER2ROLE WHERE USERID = ?", {userId}), "2");
}

// A double click on a user's row opened the empty new-user card, whose 保存 registers another user:
// it opens that user's card, which shows the user and saves the changes to the same row, its
// password untouched.
TEST_F(SystemPagesWindowTest, ADoubleClickOnAUserOpensThatUsersCard) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* users = OpenUsers();
    ASSERT_NE(users, nullptr);
    const std::string hash = Scalar(AppDbPath(), "SELECT LOGONPSWD FROM SYSUSER WHERE LOGONNAME = 'admin'");
    std::vector<wxString> shown;
    bool passwordShown = true;
    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("用户"); },
                     [&](wxDialog* dialog) {
                         std::vector<wxTextCtrl*> edits = Edits(dialog);
                         passwordShown = false;
                         for (wxTextCtrl* edit : edits) {
                             shown.push_back(edit->GetValue());
                             passwordShown = passwordShown || edit->HasFlag(wxTE_PASSWORD);
                         }
                         ASSERT_EQ(edits.size(), 2u) << "登录名, 姓名";
                         EXPECT_FALSE(edits[0]->IsEditable()) << "the logon name is shown, not changed";
                         Retype(edits[1], wxString::FromUTF8("管理员一"));
                         Screenshot(dialog, L"user-card.png");
                         Click(FindButton(dialog, wxString::FromUTF8("保存")));
                     });
    DoubleClickRow(users, RowShowing(users, "admin"));
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "admin");
    EXPECT_FALSE(passwordShown);
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT USERNAME FROM SYSUSER WHERE LOGONNAME = 'admin'"), "管理员一");
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSUSER"), "1") << "no user is registered";
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT LOGONPSWD FROM SYSUSER WHERE LOGONNAME = 'admin'"), hash);
    EXPECT_TRUE(PumpUntil([&] { return RowShowing(users, wxString::FromUTF8("管理员一")) >= 0; }))
        << "the grid shows the saved name";
}

// The one user of the embedded default, logged on without a dialog (the first start's admin too),
// showed 在线 0 in the user grid while working: the local logon wrote no online mark and no first
// logon's time. It is on line while logged on and off line after the logout.
TEST_F(SystemPagesWindowTest, TheLocallyLoggedOnUserShowsOnLine) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* users = OpenUsers();
    ASSERT_NE(users, nullptr);
    int online = -1;
    for (int col = 0; col < users->GetNumberCols(); ++col)
        if (users->GetColLabelValue(col) == wxString::FromUTF8("在线"))
            online = col;
    ASSERT_GE(online, 0);
    EXPECT_EQ(users->GetCellValue(RowShowing(users, "admin"), online), "1");
    EXPECT_NE(Scalar(AppDbPath(), "SELECT ACTIVETIME FROM SYSUSER WHERE LOGONNAME = 'admin'"), "");
    IPowerClient* power = GetPowerClient();
    ASSERT_NE(power, nullptr);
    CString error;
    ASSERT_EQ(power->LogoutAppServer(&error), 1) << error.ToUtf8().GetString();
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT ONLINEFLAG FROM SYSUSER WHERE LOGONNAME = 'admin'"), "0");
}

// The only administrator could untick 启用 on their own card and save: after 注销 nobody could log on
// to administer. The save is refused with a box and the user stays enabled.
TEST_F(SystemPagesWindowTest, TheOnlyAdministratorCannotSwitchTheirAccountOff) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* users = OpenUsers();
    ASSERT_NE(users, nullptr);
    BoxAnswers boxes;
    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("用户"); },
                     [&](wxDialog* dialog) {
                         auto* enable = FindWindow<wxCheckBox>(dialog);
                         ASSERT_NE(enable, nullptr);
                         ASSERT_TRUE(enable->GetValue());
                         Tick(enable, false);
                         Click(FindButton(dialog, wxString::FromUTF8("保存")));
                     });
    DoubleClickRow(users, RowShowing(users, "admin"));
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); })) << DescribeWindows();
    EXPECT_EQ(boxes.texts[0], "不能停用当前登录的用户自己");
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT ENABLEFLAG FROM SYSUSER WHERE LOGONNAME = 'admin'"), "1");
}

// A role the database refused to give was said twice: 分配角色 showed its failed write in a box of
// its own and answered the error, which the grid's menu said again. A failure is said once.
TEST_F(SystemPagesWindowTest, ARoleTheDatabaseRefusesIsSaidInOneBox) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* users = OpenUsers();
    ASSERT_NE(users, nullptr);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db,
             "CREATE TRIGGER REFUSE_ROLES BEFORE INSERT ON SYSUSER2ROLE BEGIN SELECT RAISE(ABORT, 'roles "
             "refused here'); END");
        sqlite3_close(db);
    }
    DriveDialog roles = ChooseCollectorRole(nullptr);
    BoxAnswers boxes;
    const int row = RowShowing(users, "admin");
    Choose(users, row);
    m_host.menuAnswer = L"分配角色...";
    RightClickCell(users, row, 0);
    ASSERT_TRUE(PumpUntil([&] { return roles.done; })) << DescribeWindows();
    m_host.menuAnswer.Empty();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); })) << DescribeWindows();
    PumpSettled();
    ASSERT_EQ(boxes.texts.size(), 1u) << boxes.texts[0] << " | " << boxes.texts.back();
    EXPECT_NE(boxes.texts[0].find("roles refused here"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSUSER2ROLE WHERE ROLEID = 2"), "0");
}

// 移除角色 named a role that no row of the user grid holds: it removed nothing and said nothing. The
// selection lists the user's own roles, the one chosen goes, and a user left without a role is
// told so instead of being offered any.
TEST_F(SystemPagesWindowTest, ARoleIsRemovedAmongTheUsersOwn) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(
            db,
            "INSERT INTO SYSUSER (USERID, LOGONNAME, USERNAME, LOGONPSWD, ENABLEFLAG) VALUES (900, 'clerk9', "
            "'clerk9', 'x', 1)");
        Exec(db, "INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) VALUES (900, 900, 2)");
        sqlite3_close(db);
    }
    GridListCtrl::COXGridListCtrl* users = OpenUsers();
    ASSERT_NE(users, nullptr);
    int row = -1;
    ASSERT_TRUE(PumpUntil([&] { return (row = RowShowing(users, "clerk9")) >= 0; })) << DescribeWindows();
    bool adminRoleListed = true;
    DriveDialog roles([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("选择角色"); },
                      [&](wxDialog* dialog) {
                          wxGrid* list = nullptr;
                          ASSERT_TRUE(PumpUntil([&] {
                              list = FindWindow<GridListCtrl::COXGridListCtrl>(dialog);
                              return list && RowShowing(list, wxString::FromUTF8("采集员")) >= 0;
                          })) << DescribeWindows();
                          adminRoleListed = RowShowing(list, wxString::FromUTF8("管理员")) >= 0;
                          Choose(list, RowShowing(list, wxString::FromUTF8("采集员")));
                          Screenshot(dialog, L"remove-role.png");
                          Click(FindButton(dialog, wxString::FromUTF8("确定")));
                      });
    Choose(users, row);
    m_host.menuAnswer = L"移除角色...";
    RightClickCell(users, row, 0);
    ASSERT_TRUE(PumpUntil([&] { return roles.done; })) << DescribeWindows();
    PumpSettled();
    EXPECT_FALSE(adminRoleListed) << "only the user's own roles are offered";
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSUSER2ROLE WHERE USERID = 900"), "0");

    BoxAnswers boxes;
    bool offeredAgain = false;
    DriveDialog again([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("选择角色"); },
                      [&](wxDialog*) { offeredAgain = true; });
    RightClickCell(users, row, 0);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty() || again.done; })) << DescribeWindows();
    m_host.menuAnswer.Empty();
    PumpSettled();
    EXPECT_FALSE(offeredAgain);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "该用户没有分配角色，没有可以移除的角色");
}

// 移除角色's selection read 20 roles a page but showed no page bar, so a 21st role of the user could
// not be reached; every selection dialog of the user grid's menu shows its bar and count.
TEST_F(SystemPagesWindowTest, EverySelectionDialogOfTheUserGridShowsItsPageBar) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db,
             "INSERT INTO SYSUSER2ROLE (RECORDID, USERID, ROLEID) SELECT 901, USERID, 2 FROM SYSUSER "
             "WHERE LOGONNAME = 'admin'");
        sqlite3_close(db);
    }
    GridListCtrl::COXGridListCtrl* users = OpenUsers();
    ASSERT_NE(users, nullptr);
    const int row = RowShowing(users, "admin");
    ASSERT_GE(row, 0);
    const struct {
        const wchar_t* item;
        const char* shown;  // a row the selection lists
        const char* page;   // the bar's page and count
    } dialogs[] = {{L"分配角色...", "ROLE_ADMIN", "1/1 (2)"},
                   {L"移除角色...", "ROLE_GATHERER", "1/1 (2)"},
                   {L"加入用户组...", nullptr, "0/0 (0)"}};
    for (const auto& each : dialogs) {
        const std::string item = CString(each.item).ToUtf8().GetString();
        bool barShown = false;
        std::string pageText;
        DriveDialog selection(
            [](wxDialog* dialog) { return FindWindow<GridListCtrl::COXGridListCtrl>(dialog) != nullptr; },
            [&](wxDialog* dialog) {
                wxGrid* list = nullptr;
                ASSERT_TRUE(PumpUntil([&] {
                    list = FindWindow<GridListCtrl::COXGridListCtrl>(dialog);
                    auto* text = list ? dynamic_cast<wxStaticText*>(
                                            list->GetParent()->FindWindow(GridListCtrl::kPageTextId))
                                      : nullptr;
                    if (text)
                        pageText = std::string(text->GetLabel().utf8_str());
                    return list && (!each.shown || RowShowing(list, each.shown) >= 0) && !pageText.empty();
                })) << item
                    << ": " << DescribeWindows();
                wxButton* next = FindButton(dialog, ">");
                barShown = next && next->IsShownOnScreen();
                Click(FindButton(dialog, wxString::FromUTF8("取消")));
            });
        Choose(users, row);
        m_host.menuAnswer = each.item;
        RightClickCell(users, row, 0);
        m_host.menuAnswer.Empty();
        ASSERT_TRUE(PumpUntil([&] { return selection.done; })) << item << ": " << DescribeWindows();
        PumpSettled();
        EXPECT_TRUE(barShown) << item;
        EXPECT_EQ(pageText, each.page) << item;
    }
}

// The user grid opened as a window titled "Dialog" with no owner, so the main window covered it at
// the next click; its menu came only on a row, so a grid without rows offered none; a new user
// could be given a password of any length, though a first or changed one needs 8 characters.
TEST_F(SystemPagesWindowTest, TheUserPageIsNamedOwnedAndRefusesAShortPassword) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* users = OpenUsers();
    ASSERT_NE(users, nullptr);
    wxWindow* page = wxGetTopLevelParent(users);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLabel(), wxString::FromUTF8("用户"));
    EXPECT_EQ(page->GetParent(), main);
    // Chosen again after another page, the tree brings the same page forward.
    const int system = Child(m_tree, 0, L"系统");
    m_tree->SelectItem(Child(m_tree, system, L"角色"));
    PumpSettled();
    m_tree->SelectItem(Child(m_tree, system, L"用户"));
    PumpSettled();
    int pages = 0;
    for (wxWindow* top : wxTopLevelWindows)
        pages += top->IsShown() && top->GetLabel() == wxString::FromUTF8("用户") ? 1 : 0;
    EXPECT_EQ(pages, 1);

    BoxAnswers boxes;
    bool stayedOpen = false;
    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("用户"); },
                     [&](wxDialog* dialog) {
                         std::vector<wxTextCtrl*> edits = Edits(dialog);
                         ASSERT_EQ(edits.size(), 4u);
                         const char* values[] = {"editor2", "编辑二", "short77", "short77"};
                         for (size_t i = 0; i < edits.size(); ++i)
                             Retype(edits[i], wxString::FromUTF8(values[i]));
                         Click(FindButton(dialog, wxString::FromUTF8("保存")));
                         stayedOpen = dialog->IsModal();
                     });
    // A right click below the last row.
    m_host.menuAnswer = L"新建用户...";
    wxWindow* rows = users->GetGridWindow();
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    click.SetPosition(wxPoint(10, rows->GetClientSize().GetHeight() - 4));
    click.SetEventObject(rows);
    rows->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    m_host.menuAnswer.Empty();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "密码至少需要 8 个字符");
    EXPECT_TRUE(stayedOpen) << "the card stays for another password";
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSUSER"), "1") << "nobody is registered";
}

// The new sheet and new field cards had no 取消 and stayed open after they made their sheet or
// field, so the user could only make another; the grids behind them did not show what was made;
// the field card answered "没有待创建字段的表单" for every field, without the sheet it was opened for.
TEST_F(SystemPagesWindowTest, ANewSheetAndItsNewFieldFromTheirGridsMenus) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* sheets = OpenSheets();
    ASSERT_NE(sheets, nullptr);

    bool closed = false;
    ASSERT_TRUE(InCardOfMenu(
        sheets, 0, "新建表单...", "新建表单",
        [](wxDialog* dialog) {
            std::vector<wxTextCtrl*> edits = Edits(dialog);
            ASSERT_EQ(edits.size(), 2u);
            Retype(edits[0], "PHOTO");
            Retype(edits[1], wxString::FromUTF8("图片"));
            EXPECT_NE(FindButton(dialog, wxString::FromUTF8("取消")), nullptr);
            Click(FindButton(dialog, wxString::FromUTF8("创建")));
        },
        closed))
        << DescribeWindows();
    EXPECT_TRUE(closed) << "创建 closes the card";
    const std::string sheetId =
        Scalar(AppDbPath(), "SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETNAME = 'PHOTO'");
    ASSERT_FALSE(sheetId.empty());
    int row = -1;
    ASSERT_TRUE(PumpUntil([&] { return (row = RowShowing(sheets, "PHOTO")) >= 0; }))
        << "the grid shows the sheet";

    GridListCtrl::COXGridListCtrl* fields = OpenFields(sheets, row);
    ASSERT_NE(fields, nullptr);
    // The field type is a list of the type names (it was an edit for a bare code 0-4); a field
    // of each kind of list entry: the one shown first, and one chosen.
    // 列表显示 was never stored (NULL), so the sheet's record grid left the new field out: it is
    // ticked as the card opens, and kept as the user leaves it.
    struct NewField {
        const char* name;
        const char* type;  // null: as the card shows it
        const char* column;
        bool untickList;
        const char* listed;
    } newFields[] = {{"CAMERA", nullptr, "VARCHAR(80)", false, "1"},
                     {"SHOTAT", "日期时间型", "DATETIME", true, "0"}};
    for (const NewField& field : newFields) {
        SCOPED_TRACE(field.name);
        wxArrayString typesShown;
        wxString typeShown;
        ASSERT_TRUE(InCardOfMenu(
            fields, 0, "新建字段", "新建字段",
            [&](wxDialog* dialog) {
                std::vector<wxTextCtrl*> edits = Edits(dialog);
                ASSERT_EQ(edits.size(), 3u);
                const char* values[] = {field.name, "相机", "80"};
                for (size_t i = 0; i < edits.size(); ++i)
                    Retype(edits[i], wxString::FromUTF8(values[i]));
                auto* types = FindWindow<wxChoice>(dialog);
                ASSERT_NE(types, nullptr);
                typesShown = types->GetStrings();
                typeShown = types->GetStringSelection();
                if (field.type) {
                    types->SetStringSelection(wxString::FromUTF8(field.type));
                    wxCommandEvent chosen(wxEVT_CHOICE, types->GetId());
                    chosen.SetEventObject(types);
                    chosen.SetInt(types->GetSelection());
                    types->GetEventHandler()->ProcessEvent(chosen);
                }
                auto* listed = FindWindow<wxCheckBox>(dialog);
                ASSERT_NE(listed, nullptr) << "the card offers 列表显示";
                EXPECT_EQ(listed->Get3StateValue(), wxCHK_CHECKED);
                for (const char* button : {"添加", "取消"}) {
                    wxButton* under = FindButton(dialog, wxString::FromUTF8(button));
                    ASSERT_NE(under, nullptr) << button;
                    EXPECT_FALSE(listed->GetRect().Intersects(under->GetRect()))
                        << button << " lies on 列表显示";
                }
                if (field.untickList)
                    Tick(listed, false);
                Screenshot(dialog, L"new-field-card.png");
                Click(FindButton(dialog, wxString::FromUTF8("添加")));
            },
            closed))
            << DescribeWindows();
        EXPECT_TRUE(closed) << "添加 closes the card";
        std::vector<std::string> names;
        for (const wxString& each : typesShown)
            names.push_back(std::string(each.utf8_str()));
        EXPECT_EQ(names, (std::vector<std::string>{"字符型", "日期时间型", "整型", "双精度", "备注型"}));
        EXPECT_EQ(std::string(typeShown.utf8_str()), "字符型");
        EXPECT_EQ(
            Scalar(AppDbPath(), "SELECT type FROM pragma_table_info('PHOTO') WHERE name = ?", {field.name}),
            field.column);
        EXPECT_EQ(
            Scalar(AppDbPath(), "SELECT FIELDTITLE FROM SYSFIELDINFO WHERE SHEETID = ? AND FIELDNAME = ?",
                   {sheetId, field.name}),
            "相机");
        EXPECT_EQ(
            Scalar(AppDbPath(), "SELECT ISCANLIST FROM SYSFIELDINFO WHERE SHEETID = ? AND FIELDNAME = ?",
                   {sheetId, field.name}),
            field.listed);
        // The grid lists the fields by their order: a new one comes last (it came first).
        EXPECT_TRUE(PumpUntil([&] { return RowShowing(fields, field.name) == fields->GetNumberRows() - 1; }))
            << "the field grid shows the field last; at row " << RowShowing(fields, field.name) << " of "
            << fields->GetNumberRows();
    }
}

// Enter in the 新建表单 and 新建字段 cards did nothing: the user had to reach for 创建 or 添加. And the
// field grid showed each field's type as its code (0-4) and 列表显示 as 0 or 1.
TEST_F(SystemPagesWindowTest, EnterMakesTheSheetAndTheFieldAndTheFieldGridNamesTheirTypes) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* sheets = OpenSheets();
    ASSERT_NE(sheets, nullptr);
    // Enter as wx hands it to a dialog, the focus in the card's last edit box.
    auto pressEnter = [](wxDialog* dialog, wxTextCtrl* focus) {
        focus->SetFocus();
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_RETURN;
        key.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(key);
    };
    bool closed = false;
    ASSERT_TRUE(InCardOfMenu(
        sheets, 0, "新建表单...", "新建表单",
        [&](wxDialog* dialog) {
            std::vector<wxTextCtrl*> edits = Edits(dialog);
            ASSERT_EQ(edits.size(), 2u);
            Retype(edits[0], "PHOTO");
            Retype(edits[1], wxString::FromUTF8("图片"));
            pressEnter(dialog, edits[1]);
        },
        closed))
        << DescribeWindows();
    EXPECT_TRUE(closed) << "Enter makes the sheet and closes the card";
    ASSERT_FALSE(Scalar(AppDbPath(), "SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETNAME = 'PHOTO'").empty());
    int row = -1;
    ASSERT_TRUE(PumpUntil([&] { return (row = RowShowing(sheets, "PHOTO")) >= 0; }));

    GridListCtrl::COXGridListCtrl* fields = OpenFields(sheets, row);
    ASSERT_NE(fields, nullptr);
    ASSERT_TRUE(InCardOfMenu(
        fields, 0, "新建字段", "新建字段",
        [&](wxDialog* dialog) {
            std::vector<wxTextCtrl*> edits = Edits(dialog);
            ASSERT_EQ(edits.size(), 3u);
            const char* values[] = {"SHOTAT", "拍摄时间", "30"};
            for (size_t i = 0; i < edits.size(); ++i)
                Retype(edits[i], wxString::FromUTF8(values[i]));
            auto* types = FindWindow<wxChoice>(dialog);
            ASSERT_NE(types, nullptr);
            types->SetStringSelection(wxString::FromUTF8("日期时间型"));
            wxCommandEvent chosen(wxEVT_CHOICE, types->GetId());
            chosen.SetEventObject(types);
            chosen.SetInt(types->GetSelection());
            types->GetEventHandler()->ProcessEvent(chosen);
            pressEnter(dialog, edits[2]);
        },
        closed))
        << DescribeWindows();
    EXPECT_TRUE(closed) << "Enter adds the field and closes the card";
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT type FROM pragma_table_info('PHOTO') WHERE name = 'SHOTAT'"),
              "DATETIME");

    // The field grid names the types and says 是 or 否 for 列表显示.
    const int typeCol = ColumnTitled(fields, "类型"), listCol = ColumnTitled(fields, "列表显示");
    ASSERT_GE(typeCol, 0);
    ASSERT_GE(listCol, 0);
    const struct {
        const char* field;
        const char* type;
        const char* listed;
    } shown[] = {{"RECID", "整型", "否"}, {"URLADDR", "字符型", "是"}, {"SHOTAT", "日期时间型", nullptr}};
    ASSERT_TRUE(PumpUntil([&] { return RowShowing(fields, "SHOTAT") >= 0; }));
    for (const auto& field : shown) {
        SCOPED_TRACE(field.field);
        const int at = RowShowing(fields, field.field);
        ASSERT_GE(at, 0);
        EXPECT_EQ(std::string(fields->GetCellValue(at, typeCol).utf8_str()), field.type);
        if (field.listed) {
            EXPECT_EQ(std::string(fields->GetCellValue(at, listCol).utf8_str()), field.listed);
        }
    }
    Screenshot(main, L"field-grid-type-names.png");
}

// A field could be added but never changed: no card showed a field's title, length or 列表显示, so
// a new field never reached the record list; 表单属性 opened nothing. A double click on a field
// (or 字段属性...) and 表单属性 open their cards on the row, and what they save shows in the grids
// and the record list.
TEST_F(SystemPagesWindowTest, AFieldAndASheetAreChangedFromTheirCards) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* sheets = OpenSheets();
    ASSERT_NE(sheets, nullptr);
    const int news = RowShowing(sheets, "NEWS");
    GridListCtrl::COXGridListCtrl* fields = OpenFields(sheets, news);
    ASSERT_NE(fields, nullptr);

    // The author out of the list and retitled, by a double click; the source longer, by the menu.
    std::vector<std::string> shown;
    bool nameEditable = true, listed = false;
    DriveDialog author([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("字段属性"); },
                       [&](wxDialog* dialog) {
                           std::vector<wxTextCtrl*> edits = Edits(dialog);
                           for (wxTextCtrl* edit : edits)
                               shown.push_back(std::string(edit->GetValue().utf8_str()));
                           ASSERT_EQ(edits.size(), 4u) << "字段名, 标题, 长度, 列宽";
                           nameEditable = edits[0]->IsEditable();
                           auto* list = FindWindow<wxCheckBox>(dialog);
                           ASSERT_NE(list, nullptr);
                           listed = list->GetValue();
                           Tick(list, false);
                           Retype(edits[1], wxString::FromUTF8("撰稿人"));
                           Screenshot(dialog, L"field-card.png");
                           Click(FindButton(dialog, wxString::FromUTF8("保存")));
                       });
    DoubleClickRow(fields, RowShowing(fields, "NEWSAUTHOR"));
    ASSERT_TRUE(PumpUntil([&] { return author.done; })) << DescribeWindows();
    EXPECT_EQ(shown, (std::vector<std::string>{"NEWSAUTHOR", "作者", "100", "100"}));
    EXPECT_FALSE(nameEditable) << "the column's name stays";
    EXPECT_TRUE(listed);
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT FIELDTITLE || '/' || ISCANLIST FROM SYSFIELDINFO WHERE SHEETID = 3001 AND "
                     "FIELDNAME = 'NEWSAUTHOR'"),
              "撰稿人/0");
    EXPECT_TRUE(PumpUntil([&] { return RowShowing(fields, wxString::FromUTF8("撰稿人")) >= 0; }))
        << "the field grid reads again";

    bool closed = false;
    ASSERT_TRUE(InCardOfMenu(
        fields, RowShowing(fields, "NEWSSOURCE"), "字段属性...", "字段属性",
        [](wxDialog* dialog) {
            std::vector<wxTextCtrl*> edits = Edits(dialog);
            ASSERT_EQ(edits.size(), 4u);
            Retype(edits[2], "120");
            Click(FindButton(dialog, wxString::FromUTF8("保存")));
        },
        closed))
        << DescribeWindows();
    EXPECT_TRUE(closed) << "保存 closes the card";
    // SQLite keeps any value in any column: the dictionary takes the new length.
    EXPECT_EQ(
        Scalar(AppDbPath(),
               "SELECT FIELDLENGTH FROM SYSFIELDINFO WHERE SHEETID = 3001 AND FIELDNAME = 'NEWSSOURCE'"),
        "120");
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS WHERE NEWSSOURCE = '本地新闻网'"), "3")
        << "the records keep their values";

    // The record list is built again without the author.
    GridListCtrl::COXGridListCtrl* records = OpenNewsRecords();
    ASSERT_NE(records, nullptr);
    EXPECT_GE(ColumnTitled(records, "标题"), 0);
    EXPECT_EQ(ColumnTitled(records, "作者"), -1);
    EXPECT_EQ(ColumnTitled(records, "撰稿人"), -1);

    // 表单属性: the sheet's title; its table name stays.
    ASSERT_TRUE(InCardOfMenu(
        sheets, news, "表单属性", "表单属性",
        [](wxDialog* dialog) {
            std::vector<wxTextCtrl*> edits = Edits(dialog);
            ASSERT_EQ(edits.size(), 2u);
            EXPECT_EQ(edits[0]->GetValue(), "NEWS");
            EXPECT_FALSE(edits[0]->IsEditable());
            Retype(edits[1], wxString::FromUTF8("新闻稿"));
            Click(FindButton(dialog, wxString::FromUTF8("保存")));
        },
        closed))
        << DescribeWindows();
    EXPECT_TRUE(closed);
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT SHEETTITLE FROM SYSSHEETINFO WHERE SHEETNAME = 'NEWS'"), "新闻稿");
    EXPECT_TRUE(PumpUntil([&] { return RowShowing(sheets, wxString::FromUTF8("新闻稿")) >= 0; }))
        << "the sheet grid reads again";
}

// Which fields make a record a duplicate (查重) could be set only by SQL. 字段属性 ticks it, the field
// grid shows it, and the next record added with a value already stored in that field is refused.
TEST_F(SystemPagesWindowTest, AFieldIsMadeADuplicateCheckFromItsCard) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* sheets = OpenSheets();
    ASSERT_NE(sheets, nullptr);
    GridListCtrl::COXGridListCtrl* fields = OpenFields(sheets, RowShowing(sheets, "NEWS"));
    ASSERT_NE(fields, nullptr);
    const int checkCol = ColumnTitled(fields, "查重");
    ASSERT_GE(checkCol, 0) << "the field grid shows 查重";

    bool closed = false, wasChecked = true;
    ASSERT_TRUE(InCardOfMenu(
        fields, RowShowing(fields, "NEWSSOURCE"), "字段属性...", "字段属性",
        [&](wxDialog* dialog) {
            wxCheckBox* check = nullptr;
            Walk(dialog, [&](wxWindow* window) {
                if (auto* box = dynamic_cast<wxCheckBox*>(window); box && box->GetLabel().StartsWith(L"查重"))
                    check = box;
            });
            ASSERT_NE(check, nullptr) << "the card has 查重";
            wasChecked = check->GetValue();
            Tick(check, true);
            Screenshot(dialog, L"field-card-check.png");
            Click(FindButton(dialog, wxString::FromUTF8("保存")));
        },
        closed))
        << DescribeWindows();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(wasChecked);
    EXPECT_EQ(
        Scalar(AppDbPath(),
               "SELECT CHKEXISTFLAG FROM SYSFIELDINFO WHERE SHEETID = 3001 AND FIELDNAME = 'NEWSSOURCE'"),
        "1");
    EXPECT_TRUE(PumpUntil([&] {
        const int row = RowShowing(fields, "NEWSSOURCE");
        return row >= 0 && fields->GetCellValue(row, checkCol) == wxString::FromUTF8("是");
    })) << "the field grid reads again";

    ISQLClient* client = GetSQLClient();
    ASSERT_NE(client, nullptr);
    const struct {
        const char* source;
        int code;  // fail code: 1 a duplicate, 0 added
    } adds[] = {{"本地新闻网", 1}, {"外地新闻网", 0}};
    int n = 0;
    for (const auto& add : adds) {
        SCOPED_TRACE(add.source);
        ++n;
        COXObject record;
        record.SetAt(L"NEWSTITLE", CString(L"查重之后的新闻") + CString::FromUtf8(std::to_string(n)));
        record.SetAt(L"NEWSSOURCE", CString::FromUtf8(add.source));
        record.SetAt(L"URLADDR",
                     CString(L"http://127.0.0.1/checked/") + CString::FromUtf8(std::to_string(n)));
        int key = 0, code = 0;
        CString error;
        const int added = client->AddNewResTableRecord(3001, &key, &record, 1, 1, &error, &code);
        EXPECT_EQ(added != 0, add.code == 0) << error.ToUtf8().GetString();
        EXPECT_EQ(code, add.code);
    }
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS WHERE NEWSSOURCE = '本地新闻网'"), "3");
}

// An open record page kept its columns after a field was added to its sheet, until it was opened
// again, and kept a deleted field's column; a field named with a reserved word ("order") reached
// the database, whose raw 'near "order": syntax error' was all the user saw.
TEST_F(SystemPagesWindowTest, AnOpenRecordPageFollowsItsSheetsFields) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* records = OpenNewsRecords();
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(ColumnTitled(records, "价格"), -1);
    // The record's fields beside the read view follow too.
    auto* recordFields = FindAnyWindow<RecordEditList::COXRecordEditList>();
    ASSERT_NE(recordFields, nullptr) << DescribeWindows();
    auto hasPriceField = [&] {
        ISysCard* card = recordFields->GetHandler() ? recordFields->GetHandler()->GetCard() : nullptr;
        if (!card)
            return false;
        for (ISysCardField* field : card->GetFields())
            if (field && field->GetFieldName() == L"PRICE")
                return true;
        return false;
    };
    EXPECT_FALSE(hasPriceField());

    GridListCtrl::COXGridListCtrl* sheets = OpenSheets();
    ASSERT_NE(sheets, nullptr);
    const int news = RowShowing(sheets, "NEWS");
    GridListCtrl::COXGridListCtrl* fields = OpenFields(sheets, news);
    ASSERT_NE(fields, nullptr);

    struct NewField {
        const char* name;
        const char* refusal;  // null: added
    } newFields[] = {
        {"order", "名称[order]是数据库的保留字，请换一个名称"},
        {"PRICE", nullptr},
    };
    for (const NewField& field : newFields) {
        SCOPED_TRACE(field.name);
        BoxAnswers boxes;
        bool closed = false;
        ASSERT_TRUE(InCardOfMenu(
            fields, 0, "新建字段", "新建字段",
            [&](wxDialog* dialog) {
                std::vector<wxTextCtrl*> edits = Edits(dialog);
                ASSERT_EQ(edits.size(), 3u);
                Retype(edits[0], field.name);
                Retype(edits[1], wxString::FromUTF8("价格"));
                auto* types = FindWindow<wxChoice>(dialog);
                ASSERT_NE(types, nullptr);
                types->SetStringSelection(wxString::FromUTF8("双精度"));
                wxCommandEvent chosen(wxEVT_CHOICE, types->GetId());
                chosen.SetEventObject(types);
                chosen.SetInt(types->GetSelection());
                types->GetEventHandler()->ProcessEvent(chosen);
                Click(FindButton(dialog, wxString::FromUTF8("添加")));
                if (dialog->IsModal())
                    Click(FindButton(dialog, wxString::FromUTF8("取消")));
            },
            closed))
            << DescribeWindows();
        if (field.refusal) {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], field.refusal);
            EXPECT_EQ(
                Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSFIELDINFO WHERE FIELDNAME = ?", {field.name}),
                "0");
            continue;
        }
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(Scalar(AppDbPath(), "SELECT type FROM pragma_table_info('NEWS') WHERE name = 'PRICE'"),
                  "DOUBLE");
    }
    EXPECT_TRUE(PumpUntil([&] { return ColumnTitled(records, "价格") >= 0; }))
        << "the open record page shows the new field";
    EXPECT_GE(RowShowing(records, wxString::FromUTF8("城市绿道年底全线贯通")), 0) << "with its records";
    EXPECT_TRUE(PumpUntil(hasPriceField)) << "the record's fields show the new field";

    // Deleted from the field grid's menu, the field leaves the open page and the table.
    const int price = RowShowing(fields, "PRICE");
    ASSERT_GE(price, 0);
    {
        QuestionAnswers yes(true);
        Choose(fields, price);
        m_host.menuAnswer = L"删除字段";
        RightClickCell(fields, price, 0);
        m_host.menuAnswer.Empty();
        EXPECT_TRUE(PumpUntil([&] { return ColumnTitled(records, "价格") < 0; }))
            << "the open record page drops the deleted field";
        EXPECT_EQ(yes.texts,
                  std::vector<std::string>{
                      "您确实想要删除表单“新闻”的字段“价格”吗？每条记录中它的值将一并删除，不能恢复。"})
            << "删除字段 asks first";
    }
    EXPECT_TRUE(PumpUntil([&] { return !hasPriceField(); })) << "the record's fields drop it";
    EXPECT_TRUE(PumpUntil([&] { return RowShowing(fields, "PRICE") < 0; })) << "the field grid drops it";
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM pragma_table_info('NEWS') WHERE name = 'PRICE'"),
              "0");
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS WHERE NEWSSOURCE = '本地新闻网'"), "3")
        << "the records keep their other values";
}

// 删除字段, 上移 and 下移 from the field grid's menu changed the sheet, but the grid kept showing the
// removed field and the old order until it was opened again.
TEST_F(SystemPagesWindowTest, TheFieldGridFollowsARemovedAndAMovedField) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* sheets = OpenSheets();
    ASSERT_NE(sheets, nullptr);
    GridListCtrl::COXGridListCtrl* fields = OpenFields(sheets, RowShowing(sheets, "NEWS"));
    ASSERT_NE(fields, nullptr);
    int nameColumn = -1;
    for (int col = 0; col < fields->GetNumberCols() && nameColumn < 0; ++col)
        if (fields->GetCellValue(RowShowing(fields, "URLHASH"), col) == "URLHASH")
            nameColumn = col;
    ASSERT_GE(nameColumn, 0);
    auto shown = [&] {
        std::vector<std::string> names;
        for (int row = 0; row < fields->GetNumberRows(); ++row)
            names.push_back(std::string(fields->GetCellValue(row, nameColumn).utf8_str()));
        return names;
    };
    struct Step {
        const char* item;
        const char* field;
        int toward;  // where the field goes in the list: -1 up, 1 down, 0 out
    } steps[] = {
        {"删除字段", "NEWSSOURCE", 0},
        {"下移", "NEWSTITLE", 1},
        {"上移", "URLADDR", -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item);
        std::vector<std::string> expected = shown();
        const auto at = std::find(expected.begin(), expected.end(), step.field);
        ASSERT_NE(at, expected.end());
        if (step.toward == 0)
            expected.erase(at);
        else
            std::iter_swap(at, at + step.toward);
        const int row = RowShowing(fields, step.field);
        QuestionAnswers yes(true);
        Choose(fields, row);
        m_host.menuAnswer = CString::FromUtf8(step.item);
        RightClickCell(fields, row, 0);
        m_host.menuAnswer.Empty();
        EXPECT_TRUE(PumpUntil([&] { return shown() == expected; }))
            << "the grid shows " << ::testing::PrintToString(shown()) << "\n"
            << LogTail();
    }
}

// 数据 → 新建表单 made the sheet, but an open 表单管理 page kept its old rows: only the same card
// opened from the sheet grid's own menu told the grid.
TEST_F(SystemPagesWindowTest, ASheetFromTheDataMenuShowsInTheOpenSheetGrid) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    RunMenu(main, "数据(&D)", "表单管理(&M)");
    GridListCtrl::COXGridListCtrl* sheets = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (sheets = FindGridShowing("NEWS")) != nullptr; }))
        << DescribeWindows();
    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("新建表单"); },
                     [](wxDialog* dialog) {
                         std::vector<wxTextCtrl*> edits = Edits(dialog);
                         ASSERT_EQ(edits.size(), 2u);
                         Retype(edits[0], "VIDEO");
                         Retype(edits[1], wxString::FromUTF8("视频"));
                         Click(FindButton(dialog, wxString::FromUTF8("创建")));
                     });
    RunMenu(main, "数据(&D)", "新建表单(&N)...");
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    ASSERT_FALSE(Scalar(AppDbPath(), "SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETNAME = 'VIDEO'").empty());
    EXPECT_TRUE(PumpUntil([&] { return RowShowing(sheets, "VIDEO") >= 0; })) << "the grid shows the sheet";
}

// A sheet another user adds or deletes (a client of the same communication server) showed in this
// client's 采集数据 and 表单管理 only after a restart. A timer (on in remote mode) reads 采集数据 again,
// changing only what differs, and 表单管理 reads its sheets again: the new sheet comes, the deleted
// one goes, the news sheet keeps its item.
TEST_F(SystemPagesWindowTest, TheTreeAndTheSheetGridFollowSheetsAnotherUserAddsOrDeletes) {
    // The timer runs here in this client's own database, on a clock of the test.
    SeedConfig("system-pages-1",
               "UPDATE SYSTIMERDEALER SET ENABLEEXPRESS = '1' WHERE DEALERCODE = 'SHEETTREEREFRESH'");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    COXTimerScheduler& timers = main->GetHandler()->GetTimerScheduler();
    int64_t now = timers.Now();
    timers.SetClock([&now] { return now; });
    auto* tree = FindWindow<NaveTreeCtrl::COXNaveTreeCtrl>(main);
    ASSERT_NE(tree, nullptr);
    const int sheetsNode = Child(tree, 0, L"采集数据");
    ASSERT_NE(sheetsNode, 0);
    tree->Expand(sheetsNode);
    ASSERT_TRUE(PumpUntil([&] { return Child(tree, sheetsNode, L"新闻") != 0; }));
    const int news = Child(tree, sheetsNode, L"新闻");
    RunMenu(main, "数据(&D)", "表单管理(&M)");
    GridListCtrl::COXGridListCtrl* sheets = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (sheets = FindGridShowing("NEWS")) != nullptr; }))
        << DescribeWindows();
    now += 5000;  // the start-up timer arms the timers that repeat
    timers.FireDueTimers();
    PumpPending();

    const struct {
        const char* what;
        const char* otherUser;
        bool shown;
    } steps[] = {
        {"a sheet added",
         "INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, SHEETCODE, DEFAULTSHEET) "
         "VALUES(3100, 'NOTICE', '公告', '', 0);"
         "CREATE TABLE NOTICE AS SELECT * FROM NEWS WHERE 0;",
         true},
        {"the sheet deleted", "DELETE FROM SYSSHEETINFO WHERE SHEETID = 3100; DROP TABLE NOTICE;", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db, step.otherUser);
        sqlite3_close(db);
        now += 30000;
        EXPECT_GE(timers.FireDueTimers(), 1);
        PumpSettled();
        EXPECT_TRUE(PumpUntil([&] { return (Child(tree, sheetsNode, L"公告") != 0) == step.shown; }));
        EXPECT_TRUE(PumpUntil([&] { return (RowShowing(sheets, "NOTICE") >= 0) == step.shown; }));
        EXPECT_EQ(Child(tree, sheetsNode, L"新闻"), news) << "the sheet kept is the same item";
        EXPECT_GE(RowShowing(sheets, "NEWS"), 0);
    }
}

// A sheet made from 数据 → 新建表单 showed under 采集数据 in the navigation tree only after a
// restart, and a sheet deleted from the sheet grid's menu stayed in the tree and in the grid.
TEST_F(SystemPagesWindowTest, TheTreeAndTheSheetGridFollowANewAndADeletedSheet) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    auto* tree = FindWindow<NaveTreeCtrl::COXNaveTreeCtrl>(main);
    ASSERT_NE(tree, nullptr);
    const int sheetsNode = Child(tree, 0, L"采集数据");
    ASSERT_NE(sheetsNode, 0);
    tree->Expand(sheetsNode);
    ASSERT_TRUE(PumpUntil([&] { return Child(tree, sheetsNode, L"新闻") != 0; }));
    RunMenu(main, "数据(&D)", "表单管理(&M)");
    GridListCtrl::COXGridListCtrl* sheets = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (sheets = FindGridShowing("NEWS")) != nullptr; }))
        << DescribeWindows();

    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("新建表单"); },
                     [](wxDialog* dialog) {
                         std::vector<wxTextCtrl*> edits = Edits(dialog);
                         ASSERT_EQ(edits.size(), 2u);
                         Retype(edits[0], "AUDIO");
                         Retype(edits[1], wxString::FromUTF8("音频"));
                         Click(FindButton(dialog, wxString::FromUTF8("创建")));
                     });
    RunMenu(main, "数据(&D)", "新建表单(&N)...");
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    EXPECT_TRUE(PumpUntil([&] { return Child(tree, sheetsNode, L"音频") != 0; }))
        << "the tree shows the new sheet at once";
    EXPECT_NE(Child(tree, sheetsNode, L"新闻"), 0);

    int row = -1;
    ASSERT_TRUE(PumpUntil([&] { return (row = RowShowing(sheets, "AUDIO")) >= 0; }));
    // 删除表单 asks first, naming the sheet and its records (it deleted them without a word): No
    // keeps the sheet, Yes deletes it.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db,
             "INSERT INTO AUDIO(RECID, URLADDR) VALUES(1, 'http://127.0.0.1/a'), (2, 'http://127.0.0.1/b')");
        sqlite3_close(db);
    }
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        QuestionAnswers answers(yes);
        Choose(sheets, row);
        m_host.menuAnswer = L"删除表单";
        RightClickCell(sheets, row, 0);
        m_host.menuAnswer.Empty();
        ASSERT_TRUE(PumpUntil([&] { return !answers.texts.empty(); })) << LogTail();
        EXPECT_EQ(answers.texts[0], "您确实想要删除表单“音频”吗？它的 2 条记录将一并删除，不能恢复。");
        PumpSettled();
        if (!yes) {
            EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM AUDIO"), "2");
            EXPECT_GE(RowShowing(sheets, "AUDIO"), 0);
        }
    }
    ASSERT_TRUE(PumpUntil([&] {
        return Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSSHEETINFO WHERE SHEETNAME = 'AUDIO'") == "0";
    })) << LogTail();
    EXPECT_TRUE(PumpUntil([&] { return RowShowing(sheets, "AUDIO") < 0; })) << "the grid drops the sheet";
    EXPECT_TRUE(PumpUntil([&] { return Child(tree, sheetsNode, L"音频") == 0; })) << "the tree drops it";
    EXPECT_NE(Child(tree, sheetsNode, L"新闻"), 0);
}

// The parameter card opened empty from a double click on its row, so 保存 stored whatever was
// retyped, and the grid kept showing the old value.
TEST_F(SystemPagesWindowTest, AParameterCardShowsItsRowAndTheGridItsSavedValue) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* params = OpenParams("RMTCONNECTTIMEOUTMS");
    ASSERT_NE(params, nullptr) << DescribeWindows();
    const int row = RowShowing(params, "RMTCONNECTTIMEOUTMS");
    std::vector<wxString> shown;
    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("系统参数"); },
                     [&](wxDialog* dialog) {
                         std::vector<wxTextCtrl*> edits = Edits(dialog);
                         ASSERT_EQ(edits.size(), 2u);
                         for (wxTextCtrl* edit : edits)
                             shown.push_back(edit->GetValue());
                         Retype(edits[1], "6000");
                         Click(FindButton(dialog, wxString::FromUTF8("保存")));
                     });
    DoubleClickRow(params, row);
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    EXPECT_EQ(shown, (std::vector<wxString>{"RMTCONNECTTIMEOUTMS", "5000"}));
    EXPECT_EQ(
        Scalar(ConfigPath(), "SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME = 'RMTCONNECTTIMEOUTMS'"),
        "6000");
    EXPECT_EQ(
        Scalar(ConfigPath(), "SELECT COUNT(*) FROM SYSAPPPARAM WHERE PARAMNAME = 'RMTCONNECTTIMEOUTMS'"),
        "1");
    EXPECT_TRUE(PumpUntil([&] {
        const int now = RowShowing(params, "RMTCONNECTTIMEOUTMS");
        bool saved = false;
        for (int col = 0; now >= 0 && col < params->GetNumberCols(); ++col)
            saved = saved || params->GetCellValue(now, col) == "6000";
        return saved;
    })) << "the grid shows the saved value";
}

// After 保存 in a parameter's card the grid went back to its first row, so the user lost the place
// of the parameter just changed: the saved row stays chosen, the cursor on it, and in view.
TEST_F(SystemPagesWindowTest, TheSavedParametersRowStaysChosenAndInView) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* params = OpenParams("RMTCONNECTTIMEOUTMS");
    ASSERT_NE(params, nullptr) << DescribeWindows();
    // The grid's window a few rows high, so that the last rows are out of view at the top.
    params->SetSize(wxSize(400, 6 * params->GetDefaultRowSize()));
    PumpSettled();
    const wxString name = "RMTCONNECTTIMEOUTMS";
    const int row = RowShowing(params, name);
    ASSERT_GT(row, 10);
    params->MakeCellVisible(row, 0);
    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("系统参数"); },
                     [&](wxDialog* dialog) {
                         std::vector<wxTextCtrl*> edits = Edits(dialog);
                         ASSERT_EQ(edits.size(), 2u);
                         Retype(edits[1], "7000");
                         Click(FindButton(dialog, wxString::FromUTF8("保存")));
                     });
    DoubleClickRow(params, row);
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    ASSERT_TRUE(PumpUntil([&] {
        const int now = RowShowing(params, name);
        return now >= 0 && params->GetCellValue(now, 1) == "7000";
    })) << "the grid shows the saved value";
    PumpSettled();
    const int now = RowShowing(params, name);
    EXPECT_EQ(params->GetGridCursorRow(), now);
    const wxArrayInt chosen = params->GetSelectedRows();
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(chosen.size() == 1 && chosen[0] == now) << "chosen: " << (chosen.empty() ? -1 : chosen[0]);
    EXPECT_TRUE(params->IsVisible(now, 0, false)) << "the row is in view";
}

// 定时采集 needed the user parameter "AUTOSPIDERTIMER" 1, and the parameter card saved the row only,
// so the running program never saw it. Saved on the 系统参数 page, the timer parameters now arm,
// re-time and stop the due-site timer (dealer 1000) at once.
TEST_F(SystemPagesWindowTest, TimedGatheringIsSwitchedOnTheParameterPageWithoutARestart) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* params = OpenParams("AUTOSPIDERTIMER");
    ASSERT_NE(params, nullptr) << DescribeWindows();
    COXTimerScheduler& timers = main->GetHandler()->GetTimerScheduler();
    const UINT dueTimer = 1000;
    EXPECT_FALSE(timers.IsTimerSet(dueTimer));
    struct Step {
        const char* name;
        const char* value;
        int64_t interval;  // 0: the timer is off
    };
    const Step steps[] = {
        {"AUTOSPIDERTIMER", "1", 30 * 60000},
        {"AUTOSPIDERINTERVAL", "5", 5 * 60000},
        {"AUTOSPIDERTIMER", "0", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + "=" + step.value);
        const int row = RowShowing(params, step.name);
        ASSERT_GE(row, 0);
        // The card stays above the page it is opened from: owned by the main window it opened
        // behind the page, where the mouse could not reach it while it held the program modal.
        wxWindow* owner = nullptr;
        params->GetGridWindow()->SetFocus();
        PumpPending();
        DriveDialog card(
            [](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("系统参数"); },
            [&](wxDialog* dialog) {
                owner = dialog->GetParent();
                std::vector<wxTextCtrl*> edits = Edits(dialog);
                ASSERT_EQ(edits.size(), 2u);
                Retype(edits[1], step.value);
                Click(FindButton(dialog, wxString::FromUTF8("保存")));
            });
        DoubleClickRow(params, row);
        ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
        PumpPending();
        EXPECT_EQ(owner, wxGetTopLevelParent(params));
        EXPECT_NE(owner, main);
        EXPECT_EQ(m_app->GetAppUserParam(CString::FromUtf8(step.name), L""), CString::FromUtf8(step.value));
        EXPECT_EQ(timers.IsTimerSet(dueTimer), step.interval != 0);
        if (step.interval) {
            EXPECT_EQ(timers.GetTimerInterval(dueTimer), step.interval);
        }
        // The saved row is what the next start reads.
        EXPECT_EQ(Scalar(ConfigPath(), "SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME = '" +
                                           std::string(step.name) + "'"),
                  step.value);
    }
}

// 采集到期站点 with no site due did nothing the user could see; it now says so in a popup.
TEST_F(SystemPagesWindowTest, DueSitesFromTheGatherMenuSayWhenNoSiteIsDue) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    auto popupText = [main] {
        auto* popup = dynamic_cast<COXPopupWindow*>(main->GetLastPopup());
        wxString text = popup ? popup->GetMessageText() : wxString();
        text.Replace("\n", "");
        return std::string(text.utf8_str());
    };
    RunMenu(main, "采集(&G)", "采集到期站点(&D)");
    EXPECT_TRUE(PumpUntil([&] { return popupText() == "没有到期需要采集的站点"; }))
        << "popup: " << popupText() << "\n"
        << LogTail();
    // No click action is set: no link that leads nowhere ("Click Here to ...").
    auto* popup = dynamic_cast<COXPopupWindow*>(main->GetLastPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(FindWindow<wxHyperlinkCtrl>(popup), nullptr);
}

// 工具 → 文本工具: 加密 encrypted the empty 密文 box and 解密 put its answer nowhere, and 比较 said
// nothing when the texts were the same.
TEST_F(SystemPagesWindowTest, TheTextToolEncryptsDecryptsAndCompares) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    const wxString text = wxString::FromUTF8("hello 中文 & <b>");
    std::string cipher, decrypted, popup;
    BoxAnswers boxes;
    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("文本工具"); },
                     [&](wxDialog* dialog) {
                         std::vector<wxTextCtrl*> edits = Edits(dialog);
                         ASSERT_EQ(edits.size(), 3u) << "文本, 再次输入, 密文";
                         Retype(edits[0], text);
                         Click(FindButton(dialog, wxString::FromUTF8("加密")));
                         cipher = std::string(edits[2]->GetValue().utf8_str());
                         Retype(edits[0], "changed");
                         Click(FindButton(dialog, wxString::FromUTF8("解密")));
                         decrypted = std::string(edits[0]->GetValue().utf8_str());
                         Retype(edits[1], edits[0]->GetValue());
                         Click(FindButton(dialog, wxString::FromUTF8("比较")));
                         PumpUntil([&] {
                             if (auto* shown = dynamic_cast<COXPopupWindow*>(main->GetLastPopup()))
                                 popup = std::string(shown->GetMessageText().utf8_str());
                             return !popup.empty();
                         });
                         Retype(edits[1], "other");
                         Click(FindButton(dialog, wxString::FromUTF8("比较")));
                     });
    RunMenu(main, "工具(&T)", "文本工具(&T)");
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    EXPECT_FALSE(cipher.empty());
    EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos) << cipher;
    EXPECT_EQ(decrypted, std::string(text.utf8_str()));
    EXPECT_EQ(popup, "两次输入的文本相同");
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"两次输入的密码不相符"});
}

// 工具 → 导航窗口 opened the tree modal: a node's page opened behind it, out of reach until it was
// closed. It is a window of its own; its node opens the page and the main window stays usable.
TEST_F(SystemPagesWindowTest, TheNavigationWindowLeavesTheMainWindowUsable) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    DriveDialog modal([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("导航树"); },
                      [](wxDialog*) {});
    RunMenu(main, "工具(&T)", "导航窗口(&V)");
    EXPECT_FALSE(modal.taken) << "opened modal";
    wxTopLevelWindow* window = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* shown = dynamic_cast<wxTopLevelWindow*>(top);
                shown && shown->IsShown() && shown->GetTitle() == wxString::FromUTF8("导航树"))
                window = shown;
        return window != nullptr;
    })) << DescribeWindows();
    EXPECT_TRUE(main->IsEnabled());
    auto* tree = FindWindow<NaveTreeCtrl::COXNaveTreeCtrl>(window);
    ASSERT_NE(tree, nullptr);
    tree->SelectItem(Child(tree, 0, L"附件"));
    // The attachment page's grid, the one with 失败次数.
    EXPECT_TRUE(PumpUntil([] {
        return FindAnyWindow<wxGrid>([](wxGrid* grid) {
                   return grid->IsShownOnScreen() && ColumnTitled(grid, "失败次数") >= 0;
               }) != nullptr;
    })) << DescribeWindows();
    window->Destroy();
}

// 工具 → 清除窗口布局 deleted the stored layouts, but the windows stored theirs again when they
// closed, so the next start looked the same, and nothing was said. Nothing is stored after it.
TEST_F(SystemPagesWindowTest, AClearedLayoutStaysClearedWhenTheProgramCloses) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    RunMenu(main, "工具(&T)", "清除窗口布局(&L)");
    std::string shown;
    EXPECT_TRUE(PumpUntil([&] {
        if (auto* popup = dynamic_cast<COXPopupWindow*>(main->GetLastPopup()))
            shown = std::string(popup->GetMessageText().utf8_str());
        return !shown.empty();
    })) << LogTail();
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown, "窗口布局已清除，程序下次启动时使用默认布局");
    HWND handle = m_app->GetMainWindow();
    main->CloseFrame();
    ASSERT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; }));
    const fs::path userData = m_folder.path() / "appdat" / (ProgramName() + ".dat");
    EXPECT_EQ(Scalar(userData, "SELECT COUNT(*) FROM USRGUICONFIG"), "0");
}

// 采集 → 采集状态 wrote "采集服务未启动" into the status bar whatever the state, also while sites were
// gathered: it says how many are being gathered and queued, or that none is.
TEST_F(SystemPagesWindowTest, TheGatheringStateSaysWhatIsGathered) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    auto statusText = [main] {
        const COXStatusBar::Pane* pane = main->GetOXStatusBar()->GetPane(main->GetPanePosition(1));
        return pane ? std::string(pane->text.ToUtf8().GetString()) : std::string("no pane");
    };
    const struct {
        const char* states;
        std::string said;
    } rows[] = {
        {"1, 2, 2, 3", "正在采集 1 个站点，排队 2 个"},
        {"3, 4, 0", "没有正在采集的站点"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.states);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db, "DELETE FROM SYSSPIDERSITE");
        int id = 0;
        for (const char* state = row.states; *state; ++state)
            if (*state >= '0' && *state <= '9')
                Exec(db, "INSERT INTO SYSSPIDERSITE(SITEID, SITENAME, SPIDERSTATUS, ENABLEFLAG) VALUES(" +
                             std::to_string(++id) + ", 'site', " + std::string(1, *state) + ", 1)");
        sqlite3_close(db);
        RunMenu(main, "采集(&G)", "采集状态(&S)");
        EXPECT_TRUE(PumpUntil([&] { return statusText() == row.said; })) << statusText() << "\n" << LogTail();
    }
}

// 帮助's two items: 关于 said "版本 1.0" whatever the version, and 检查更新 did nothing the user could
// see, as the shipped program has no update address.
TEST_F(SystemPagesWindowTest, TheHelpMenuSaysTheVersionAndWhyNoUpdateIsChecked) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    const std::string version =
        Scalar(ConfigPath(), "SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME = 'APPVERSION'");
    ASSERT_FALSE(version.empty());
    // The texts without line breaks and blanks: the window wraps at them.
    auto popupText = [main] {
        auto* popup = dynamic_cast<COXPopupWindow*>(main->GetLastPopup());
        wxString text = popup ? popup->GetMessageText() : wxString();
        text.Replace("\n", "");
        text.Replace(" ", "");
        return std::string(text.utf8_str());
    };
    RunMenu(main, "帮助(&H)", "关于 OrvoSpider(&A)");
    EXPECT_TRUE(PumpUntil([&] { return popupText() == "OrvoSpider网络信息采集版本" + version; }))
        << "popup: " << popupText();
    if (auto* popup = dynamic_cast<COXPopupWindow*>(main->GetLastPopup()))
        popup->GetCloseTimer().Notify();
    PumpUntil([&] { return main->GetLastPopup() == nullptr; });
    RunMenu(main, "帮助(&H)", "检查更新(&U)");
    EXPECT_TRUE(PumpUntil([&] {
        return popupText() == "没有设置升级地址(系统参数APPUPDATEURL)，无法检查更新";
    })) << "popup: "
        << popupText() << "\n"
        << LogTail();
}
}  // namespace

namespace {

// The role page's menu offered only 授权..., so no role could be made: 新建角色... opens a card whose
// 确定 saves the role and shows it in the grid; a code another role has is refused, the card open.
TEST_F(SystemPagesWindowTest, ANewRoleIsMadeFromTheRolePagesMenu) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    RunActInst(124);  // 角色
    GridListCtrl::COXGridListCtrl* roles = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (roles = FindGridShowing(wxString::FromUTF8("采集员"))) != nullptr; }))
        << DescribeWindows();
    const struct {
        const char* code;
        const char* name;
        std::vector<std::string> boxes;
        bool closed;
    } cases[] = {
        {"editor", "编辑", {}, true},
        {"editor", "编辑二", {"已有代码为“editor”的角色，请换一个代码。"}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        BoxAnswers boxes;
        bool closed = false;
        ASSERT_TRUE(InCardOfMenu(
            roles, 0, "新建角色...", "新建角色",
            [&](wxDialog* dialog) {
                std::vector<wxTextCtrl*> edits = Edits(dialog);
                ASSERT_EQ(edits.size(), 2u) << "代码, 角色";
                Retype(edits[0], wxString::FromUTF8(test.code));
                Retype(edits[1], wxString::FromUTF8(test.name));
                Screenshot(dialog, L"new-role-card.png");
                Click(FindButton(dialog, wxString::FromUTF8("确定")));
            },
            closed))
            << DescribeWindows();
        PumpSettled();
        EXPECT_EQ(closed, test.closed);
        EXPECT_EQ(boxes.texts, test.boxes);
    }
    EXPECT_EQ(
        Scalar(AppDbPath(), "SELECT ROLENAME || '|' || PARENTID FROM SYSROLE WHERE ROLECODE = 'editor'"),
        "编辑|0");
    EXPECT_TRUE(PumpUntil([&] { return RowShowing(roles, wxString::FromUTF8("编辑")) >= 0; }))
        << "the grid shows the new role";
}

// Publishing posts to "POSTPUBLISHURL", which no window showed: the 系统参数 page has it, and a
// value saved there is the address the next publishing reads.
TEST_F(SystemPagesWindowTest, ThePublishingAddressIsSetOnTheParameterPage) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* params = OpenParams("RMTCONNECTTIMEOUTMS");
    ASSERT_NE(params, nullptr) << DescribeWindows();
    ASSERT_TRUE(PumpUntil([&] { return RowShowing(params, "POSTPUBLISHURL") >= 0; })) << "on the first page";
    DriveDialog card([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("系统参数"); },
                     [&](wxDialog* dialog) {
                         std::vector<wxTextCtrl*> edits = Edits(dialog);
                         ASSERT_EQ(edits.size(), 2u);
                         EXPECT_EQ(edits[0]->GetValue(), "POSTPUBLISHURL");
                         Retype(edits[1], "http://127.0.0.1:18501/receive");
                         Click(FindButton(dialog, wxString::FromUTF8("保存")));
                     });
    DoubleClickRow(params, RowShowing(params, "POSTPUBLISHURL"));
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    EXPECT_EQ(Scalar(ConfigPath(), "SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME = 'POSTPUBLISHURL'"),
              "http://127.0.0.1:18501/receive");
    EXPECT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L""), L"http://127.0.0.1:18501/receive");
}

// The account of the publishing address was shown on the parameter page and kept in the clear in
// its row. The grid and the card show its password as ******, and a save that leaves the mask keeps
// the password.
TEST_F(SystemPagesWindowTest, ThePublishingAccountIsNotShownAndASaveKeepsIt) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* params = OpenParams("POSTPUBLISHURL");
    ASSERT_NE(params, nullptr) << DescribeWindows();
    auto save = [&](const char* typed, const char* shown) {
        DriveDialog card(
            [](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("系统参数"); },
            [&](wxDialog* dialog) {
                std::vector<wxTextCtrl*> edits = Edits(dialog);
                ASSERT_EQ(edits.size(), 2u);
                if (shown) {
                    EXPECT_EQ(edits[1]->GetValue(), shown) << "the card shows no password";
                }
                Retype(edits[1], typed);
                Click(FindButton(dialog, wxString::FromUTF8("保存")));
            });
        DoubleClickRow(params, RowShowing(params, "POSTPUBLISHURL"));
        ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    };
    auto gridShows = [&](const char* text) {
        return PumpUntil([&] {
            const int row = RowShowing(params, "POSTPUBLISHURL");
            for (int col = 0; row >= 0 && col < params->GetNumberCols(); ++col)
                if (params->GetCellValue(row, col) == text)
                    return true;
            return false;
        });
    };
    const char* masked = "http://editor:******@127.0.0.1:18501/receive";
    auto storedRow = [&] {
        return Scalar(ConfigPath(), "SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME = 'POSTPUBLISHURL'");
    };
    save("http://editor:s3cret@127.0.0.1:18501/receive", nullptr);
    EXPECT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L""),
              L"http://editor:s3cret@127.0.0.1:18501/receive");
    EXPECT_EQ(storedRow(), masked);
    EXPECT_TRUE(gridShows(masked));
    Screenshot(wxGetTopLevelParent(params), L"publishing-account-masked.png");

    // The path changed, the mask left: the password stays.
    save("http://editor:******@127.0.0.1:18501/other", masked);
    EXPECT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L""), L"http://editor:s3cret@127.0.0.1:18501/other");
    EXPECT_EQ(storedRow(), "http://editor:******@127.0.0.1:18501/other");
}

// The database password showed as an empty text and an empty save kept it, so it could not be
// cleared; and a secret with small letters in its name was not taken for one, so the card's save
// left it in the clear in its row, on the page. Set, it shows as ******: the mask left keeps it,
// the mask deleted clears it.
TEST_F(SystemPagesWindowTest, APlainSecretShowsAMaskAndClearsWhenTheMaskIsDeleted) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* params = OpenParams("DBUserPswd");
    ASSERT_NE(params, nullptr) << DescribeWindows();
    auto storedRow = [&] {
        return Scalar(ConfigPath(), "SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME = 'DBUserPswd'");
    };
    const fs::path ini = m_folder.path() / (ProgramName() + ".ini");
    SaveParam(params, "DBUserPswd", "s3cret", "");
    EXPECT_EQ(m_app->GetAppUserParam(L"DBUserPswd", L""), L"s3cret");
    EXPECT_EQ(storedRow(), "******");
    const std::string sealed =
        DataEncrypt::COXDataEncrypt::EncryptStringByDes(L"s3cret", L"brantelhof").ToUtf8().GetString();
    EXPECT_NE(FileText(ini).find("DBUserPswd=" + sealed), std::string::npos) << "written at once, encrypted";

    SaveParam(params, "DBUserPswd", "******", "******");
    EXPECT_EQ(m_app->GetAppUserParam(L"DBUserPswd", L""), L"s3cret") << "the mask left keeps it";

    SaveParam(params, "DBUserPswd", "", "******");
    EXPECT_EQ(m_app->GetAppUserParam(L"DBUserPswd", L"?"), L"") << "the mask deleted clears it";
    EXPECT_EQ(storedRow(), "");
    EXPECT_EQ(FileText(ini).find(sealed), std::string::npos);
}

// A secret saved while the settings file could not be written was said nothing of: the running
// program used the new value, the file kept the old one and the next start went back to it. The
// save now says so, keeps the old value in use and in the row, and the card keeps what was typed.
TEST_F(SystemPagesWindowTest, ASecretTheSettingsFileCannotTakeIsNotSavedAndSaysSo) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* params = OpenParams("POSTPUBLISHURL");
    ASSERT_NE(params, nullptr) << DescribeWindows();
    const char* old = "http://editor:old@127.0.0.1:18501/receive";
    SaveParam(params, "POSTPUBLISHURL", old, nullptr);
    ASSERT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L""), wxString(old).wc_str());

    // The new file is written beside the old one: a folder in its place makes the write fail.
    const fs::path blocker = m_folder.path() / (ProgramName() + ".ini.new");
    fs::create_directories(blocker / "in-the-way");
    const std::string iniBefore = FileText(m_folder.path() / (ProgramName() + ".ini"));
    const char* typed = "http://editor:n3w@127.0.0.1:18501/other";
    BoxAnswers boxes;
    SaveParam(params, "POSTPUBLISHURL", typed, "http://editor:******@127.0.0.1:18501/receive",
              [&](wxDialog* dialog) {
                  EXPECT_TRUE(dialog->IsModal()) << "the card stays open";
                  EXPECT_EQ(Edits(dialog)[1]->GetValue(), typed);
              });
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              "参数没有保存：设置文件写入失败，仍使用原来的值。请检查程序文件夹及其中的设置文件能否写入。");
    EXPECT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L""), wxString(old).wc_str());
    EXPECT_EQ(Scalar(ConfigPath(), "SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME = 'POSTPUBLISHURL'"),
              "http://editor:******@127.0.0.1:18501/receive");
    EXPECT_EQ(FileText(m_folder.path() / (ProgramName() + ".ini")), iniBefore);

    // Once the file can be written the same save goes through.
    fs::remove_all(blocker);
    SaveParam(params, "POSTPUBLISHURL", typed, nullptr);
    EXPECT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L""), wxString(typed).wc_str());
}

// A publishing address typed on the card, longer than the ini reader took, read back whole.
TEST_F(SystemPagesWindowTest, ALongPublishingAddressIsKept) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* params = OpenParams("POSTPUBLISHURL");
    ASSERT_NE(params, nullptr) << DescribeWindows();
    const std::string address = "http://editor:s3cret@127.0.0.1:18501/receive?token=" + std::string(700, 't');
    SaveParam(params, "POSTPUBLISHURL", wxString::FromUTF8(address), nullptr);
    EXPECT_EQ(std::string(m_app->GetAppUserParam(L"POSTPUBLISHURL", L"").ToUtf8().GetString()), address);
    ASSERT_EQ(m_app->LoadAppConfigParam(), 1);
    EXPECT_EQ(std::string(m_app->GetAppUserParam(L"POSTPUBLISHURL", L"").ToUtf8().GetString()), address);
}

// The 系统 grids read 20 rows a page with no page bar, so the table grid showed 20 of its tables
// and nothing reached the others; the parameter grid listed its rows by id, so POSTPUBLISHURL was
// on a second page no one could open.
TEST_F(SystemPagesWindowTest, TheSystemPagesShowEveryRowAndTheParametersInTheirOrder) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* params = OpenParams("POSTPUBLISHURL");
    ASSERT_NE(params, nullptr) << "POSTPUBLISHURL on the first page; " << DescribeWindows();
    // By the group's order (AppDB, LOG, RMT, SPIDER), then the parameter's own.
    int nameCol = 0;
    while (nameCol < params->GetNumberCols() &&
           params->GetCellValue(RowShowing(params, "POSTPUBLISHURL"), nameCol) != "POSTPUBLISHURL")
        ++nameCol;
    std::string names;
    for (int row = 0; row < params->GetNumberRows(); ++row)
        names += (row ? "|" : "") + std::string(params->GetCellValue(row, nameCol).utf8_str());
    const std::string expected =
        Scalar(ConfigPath(),
               "SELECT group_concat(name, '|') FROM (SELECT p.PARAMNAME AS name FROM "
               "SYSAPPPARAM p JOIN SYSAPPPARAM g ON g.PARAMID = p.PARENTID WHERE "
               "p.PARAMTYPE=1 AND p.GROUPFLAG=0 ORDER BY g.PARAMORDER, g.PARAMID, "
               "p.PARAMORDER, p.PARAMID)");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(
        names.rfind("DatabaseType|DBFilePath|UseConnectionStr|DBConnectionStr|DBHost|DatabasePort|"
                    "DatabaseName|DBUserName|DBUserPswd|DBCharset|AppDBConnMthd|APPLOGLEVEL|RMTSERVERHOST",
                    0),
        0u)
        << names;

    // A page of more rows than one page holds has its bar, whose > shows the rest.
    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    const int system = Child(tree, 0, L"系统");
    ASSERT_NE(system, 0);
    tree->Expand(system);
    int tables = 0;
    ASSERT_TRUE(PumpUntil([&] { return (tables = Child(tree, system, L"数据表")) != 0; }));
    tree->SelectItem(tables);
    GridListCtrl::COXGridListCtrl* grid = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (grid = FindGridShowing("SYSAPPPARAM")) != nullptr; }))
        << DescribeWindows();
    const std::string count = Scalar(ConfigPath(), "SELECT COUNT(*) FROM SYSTABLEDICT");
    ASSERT_GT(std::stoi(count), grid->GetNumberRows()) << "more tables than one page";
    wxButton* next = FindButton(wxGetTopLevelParent(grid), ">");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsShownOnScreen()) << "the page bar is shown";
    const std::string last =
        Scalar(ConfigPath(), "SELECT TABLENAME FROM SYSTABLEDICT ORDER BY SYSTABLEID DESC LIMIT 1");
    Click(next);
    EXPECT_TRUE(PumpUntil([&] { return RowShowing(grid, wxString::FromUTF8(last)) >= 0; }))
        << "the last table on the next page";
    Screenshot(wxGetTopLevelParent(grid), L"system-tables-page.png");
}

// A client of the communication server ("AppDBConnMthd" 1 stored) uses the server's database: its
// 系统参数 listed its own engine, file, host, port, database, user, password and character set
// all the same. They are left out, "AppDBConnMthd" and the remote settings kept.
TEST_F(SystemPagesWindowTest, TheParametersOfARemoteClientLeaveOutItsOwnDatabaseSettings) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    sqlite3* config = nullptr;
    ASSERT_EQ(sqlite3_open(ConfigPath().string().c_str(), &config), SQLITE_OK);
    Exec(config, "UPDATE SYSAPPPARAM SET PARAMVALUE = '1' WHERE PARAMNAME = 'AppDBConnMthd'");
    sqlite3_close(config);
    GridListCtrl::COXGridListCtrl* params = OpenParams("AppDBConnMthd");
    ASSERT_NE(params, nullptr) << DescribeWindows();
    struct Row {
        const char* name;
        bool shown;
    };
    const Row rows[] = {{"AppDBConnMthd", true},     {"RMTSERVERHOST", true},    {"RMTSERVERPORT", true},
                        {"POSTPUBLISHURL", true},    {"DatabaseType", false},    {"DBFilePath", false},
                        {"UseConnectionStr", false}, {"DBConnectionStr", false}, {"DBHost", false},
                        {"DatabasePort", false},     {"DatabaseName", false},    {"DBUserName", false},
                        {"DBUserPswd", false},       {"DBCharset", false}};
    for (const Row& row : rows)
        EXPECT_EQ(RowShowing(params, row.name) >= 0, row.shown) << row.name;
}

// The language package was off, so 视图 had no 语言 and the program could not be switched to English;
// on, the first start still speaks Chinese.
TEST_F(SystemPagesWindowTest, TheViewMenuOffersBothLanguages) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    wxMenuBar* bar = main->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (const char* language : {"简体中文", "English"})
        EXPECT_NE(bar->FindMenuItem(wxString::FromUTF8("视图(&V)"), wxString::FromUTF8(language)),
                  wxNOT_FOUND)
            << language;
    EXPECT_NE(bar->FindMenu(wxString::FromUTF8("数据(&D)")), wxNOT_FOUND) << "the menus speak Chinese";
}

}  // namespace
