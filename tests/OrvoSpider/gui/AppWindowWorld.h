// The world of the program's window tests: an application folder laid out as scripts/app lays it
// out (links to the built modules and res/, the shipped scripts under config/cfgdb, the language
// files copied under the program's name), the wx GUI host, and the program's application started
// on the test program's wx application as the program's own start-up does. A test either starts
// on the empty folder (a first start) or seeds the configuration first with the password of
// "admin" set. The helpers find the real windows and save screenshots into ORVO_SCREENSHOT_DIR.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
// After msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>
#include <wx/uiaction.h>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXConfigSeeder.h"
#include "OrvoAppLib/OXMenuBuilder.h"
#include "OrvoAppLib/wx/OXBCGPToolBar.h"
#include "OrvoAppLib/wx/OXMDIFrameWnd.h"
#include "OrvoAppLib/wx/OXWinApp.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXLogText.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoSpider/OrvoSpiderApp.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvAppGuiMod/lists/OXGridListCtrl.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"
#include "common/WxTestSupport.h"

namespace appworld {

namespace fs = std::filesystem;

// Every window under root (root first).
inline void Walk(wxWindow* root, const std::function<void(wxWindow*)>& visit) {
    if (!root)
        return;
    visit(root);
    for (wxWindow* child : root->GetChildren())
        Walk(child, visit);
}

// Every window of every top-level window.
inline void WalkAll(const std::function<void(wxWindow*)>& visit) {
    for (wxWindow* top : wxTopLevelWindows)
        Walk(top, visit);
}

template <class T>
T* FindWindow(wxWindow* root) {
    T* found = nullptr;
    Walk(root, [&](wxWindow* window) {
        if (!found)
            found = dynamic_cast<T*>(window);
    });
    return found;
}

// The first window of the class in any top-level window for which the test holds.
template <class T>
T* FindAnyWindow(const std::function<bool(T*)>& test = nullptr) {
    T* found = nullptr;
    WalkAll([&](wxWindow* window) {
        auto* each = dynamic_cast<T*>(window);
        if (!found && each && (!test || test(each)))
            found = each;
    });
    return found;
}

// Runs steps inside the modal loop of the first dialog of the class that shows and passes the
// test; a dialog they leave open is cancelled, so the road never hangs in a modal loop.
class DriveDialog : public wxModalDialogHook {
public:
    DriveDialog(std::function<bool(wxDialog*)> test, std::function<void(wxDialog*)> steps)
        : m_test(std::move(test)), m_steps(std::move(steps)) {
        Register();
    }
    ~DriveDialog() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        if (taken || !m_test(dialog))
            return wxID_NONE;
        taken = true;
        dialog->CallAfter([this, dialog] {
            m_steps(dialog);
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            done = true;
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    bool taken = false;
    bool done = false;

private:
    std::function<bool(wxDialog*)> m_test;
    std::function<void(wxDialog*)> m_steps;
};

// Answers every message box with OK at once and keeps its text.
class BoxAnswers : public wxModalDialogHook {
public:
    BoxAnswers() { Register(); }
    ~BoxAnswers() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        texts.push_back(std::string(box->GetMessage().utf8_str()));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    std::vector<std::string> texts;
};

// Answers every message box with Yes or No, keeping its text.
class QuestionAnswers : public wxModalDialogHook {
public:
    explicit QuestionAnswers(bool yes) : m_yes(yes) { Register(); }
    ~QuestionAnswers() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        texts.push_back(std::string(box->GetMessage().utf8_str()));
        return m_yes ? wxID_YES : wxID_NO;
    }
    void Exit(wxDialog*) override {}
    std::vector<std::string> texts;

private:
    bool m_yes;
};

// The button labelled `label` under root.
inline wxButton* FindButton(wxWindow* root, const wxString& label) {
    wxButton* found = nullptr;
    Walk(root, [&](wxWindow* window) {
        auto* button = dynamic_cast<wxButton*>(window);
        if (button && !found && button->GetLabel() == label)
            found = button;
    });
    return found;
}

// Runs the item of the main window's menu (labels as shown) as a click does.
inline void RunMenu(wxFrame* main, const char* menu, const char* item) {
    wxMenuBar* bar = main->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const int id = bar->FindMenuItem(wxString::FromUTF8(menu), wxString::FromUTF8(item));
    ASSERT_NE(id, wxNOT_FOUND) << menu << " → " << item;
    wxCommandEvent click(wxEVT_MENU, id);
    click.SetEventObject(main);
    main->GetEventHandler()->ProcessEvent(click);
}

// Presses the button as a click does.
inline void Click(wxButton* button) {
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Ticks or clears a check box as a click does: its value, then its event.
inline void Tick(wxCheckBox* box, bool ticked) {
    ASSERT_NE(box, nullptr);
    box->SetValue(ticked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(ticked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

// The first row of grid with a cell showing text; -1 when none does.
inline int RowShowing(wxGrid* grid, const wxString& text) {
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            if (grid->GetCellValue(row, col) == text)
                return row;
    return -1;
}

// The grid with a cell showing text in any top-level window (the site page's grid is open too).
inline GridListCtrl::COXGridListCtrl* FindGridShowing(const wxString& text) {
    return FindAnyWindow<GridListCtrl::COXGridListCtrl>(
        [&](GridListCtrl::COXGridListCtrl* grid) { return RowShowing(grid, text) >= 0; });
}

// The first grid showing rows rows in any top-level window.
inline GridListCtrl::COXGridListCtrl* FindGridWithRows(int rows) {
    return FindAnyWindow<GridListCtrl::COXGridListCtrl>(
        [&](GridListCtrl::COXGridListCtrl* grid) { return grid->GetNumberRows() == rows; });
}

// The grid's row chosen as a click chooses it.
inline void Choose(wxGrid* grid, int row) {
    grid->SelectRow(row);
    wxGridEvent select(grid->GetId(), wxEVT_GRID_SELECT_CELL, grid, row, 0);
    grid->GetEventHandler()->ProcessEvent(select);
}

// A right click on the grid's cell as the grid reports it.
inline void RightClickCell(wxGrid* grid, int row, int col) {
    wxRect cell = grid->CellToRect(row, col);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
    wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, grid, row, col, x, y);
    grid->GetEventHandler()->ProcessEvent(click);
}

// What a double click on a grid row does: the row chosen, then the cell's double click.
inline void DoubleClickRow(wxGrid* grid, int row) {
    Choose(grid, row);
    wxGridEvent twice(grid->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, grid, row, 0);
    grid->GetEventHandler()->ProcessEvent(twice);
}

// A card's edit box given a new text as a user leaves it: focus in, new text, focus out.
inline void Retype(wxTextCtrl* edit, const wxString& text) {
    wxFocusEvent in(wxEVT_SET_FOCUS, edit->GetId());
    in.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(in);
    edit->SetValue(text);
    wxFocusEvent out(wxEVT_KILL_FOCUS, edit->GetId());
    out.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(out);
}

// Clicks the point of the window (client coordinates) with the mouse button, through the display
// as a real click arrives.
inline void MouseClickAt(wxWindow* window, wxPoint at, int button = wxMOUSE_BTN_LEFT) {
    wxGetTopLevelParent(window)->Raise();
    wxUIActionSimulator mouse;
    mouse.MouseMove(window->ClientToScreen(at));
    PumpSettled();
    mouse.MouseClick(button);
    PumpSettled();
}

// Clicks the grid's cell with the mouse button.
inline void ClickCell(wxGrid* grid, int row, int col, int button = wxMOUSE_BTN_LEFT) {
    grid->MakeCellVisible(row, col);
    PumpSettled();
    wxRect cell = grid->CellToRect(row, col);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
    MouseClickAt(grid->GetGridWindow(), wxPoint(x, y), button);
}

inline std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The windows shown, by class and name, with the grids' sizes: a failure's message.
inline std::string DescribeWindows() {
    std::string text;
    WalkAll([&](wxWindow* window) {
        text += std::string(wxString(window->GetClassInfo()->GetClassName()).utf8_str()) + "(" +
                std::string(window->GetName().utf8_str()) + ") ";
        if (auto* grid = dynamic_cast<wxGrid*>(window))
            text += "[rows " + std::to_string(grid->GetNumberRows()) + " cols " +
                    std::to_string(grid->GetNumberCols()) + " first " +
                    std::string((grid->GetNumberRows() ? grid->GetCellValue(0, 0) : wxString()).utf8_str()) +
                    "] ";
    });
    return text;
}

// The width GTK gave the window's widget at its last allocation (what is drawn, whatever wx
// keeps as its size); -1 without GTK.
inline int GtkAllocatedWidth(wxWindow* window) {
    using WidthFn = int (*)(void*);
    static auto width = reinterpret_cast<WidthFn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    if (!width || !window || !window->GetHandle())
        return -1;
    return width(window->GetHandle());
}

// Saves the window as ORVO_SCREENSHOT_DIR/name once drawn; nothing without that folder.
inline void Screenshot(wxWindow* window, const wchar_t* name) {
    const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
    if (!folder || !*folder || !window)
        return;
    wxGetTopLevelParent(window)->Raise();
    for (int round = 0; round < 25; ++round) {  // GTK draws on its frame clock
        window->Refresh();
        PumpSettled();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CString path = CString::FromUtf8(folder) + L"/" + name;
    EXPECT_TRUE(SaveWindowPng(window, path.GetString())) << path.ToUtf8().GetString();
}

// The wx host with the save, open and folder questions and the popup menus answered by the test
// (GTK's file chooser and a popup menu's loop are no wx windows to drive); without an answer it
// asks as the program does. With refuseFiles set, every file question is answered cancelled and
// noted in asked.
class AppTestHost : public COXWxGuiHost {
public:
    int ChooseFileToSave(const wchar_t* title, const wchar_t* filter, const wchar_t* defaultName,
                         CString& path) override {
        offered.push_back(defaultName ? defaultName : L"");
        filters.push_back(filter ? filter : L"");
        if (refuseFiles) {
            asked.push_back(L"save");
            return 0;
        }
        if (saveAnswer.IsEmpty())
            return COXWxGuiHost::ChooseFileToSave(title, filter, defaultName, path);
        ++saveAsked;
        path = saveAnswer;
        return 1;
    }
    CString ChooseFileToOpen(HWND owner, const wchar_t* caption, const wchar_t* filter) override {
        if (refuseFiles) {
            asked.push_back(L"open");
            return CString();
        }
        return openAnswer.IsEmpty() ? COXWxGuiHost::ChooseFileToOpen(owner, caption, filter) : openAnswer;
    }
    CString ChooseFolder(HWND owner, const wchar_t* title) override {
        if (!folderAnswer.IsEmpty())
            return folderAnswer;
        if (refuseFiles) {
            asked.push_back(L"folder");
            return CString();
        }
        return COXWxGuiHost::ChooseFolder(owner, title);
    }
    // The item captioned menuAnswer at any level (none: nothing chosen); the captions shown are kept.
    UINT TrackPopupMenu(const COXMenuItem& menu, CPoint point, HWND owner) override {
        if (menuAnswer.IsEmpty())
            return COXWxGuiHost::TrackPopupMenu(menu, point, owner);
        menuShown.clear();
        UINT chosen = 0;
        std::function<void(const COXMenuItem&)> walk = [&](const COXMenuItem& item) {
            for (INT_PTR i = 0; i < item.children.GetSize(); ++i) {
                const COXMenuItem& child = item.children[i];
                if (child.nKind == COXMenuItem::kCommand) {
                    menuShown.push_back(child.strText);
                    if (child.strText == menuAnswer)
                        chosen = child.nCmdID;
                }
                walk(child);
            }
        };
        walk(menu);
        return chosen;
    }
    CString saveAnswer;
    int saveAsked = 0;
    std::vector<CString> offered;  // the name each save question offered
    std::vector<CString> filters;  // the file types each save question offered
    CString openAnswer;
    CString folderAnswer;
    CString menuAnswer;
    std::vector<CString> menuShown;
    bool refuseFiles = false;
    std::vector<CString> asked;
};

// What a command opens: modal dialogs (answered cancelled before they show) by title, message
// boxes by text, the host's file questions, and top-level windows that were not there before
// (closed after they are noted).
class OpenedLog : public wxModalDialogHook {
public:
    explicit OpenedLog(AppTestHost& host) : m_host(host) {
        Register();
        m_host.refuseFiles = true;
    }
    ~OpenedLog() override {
        Unregister();
        m_host.refuseFiles = false;
    }
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog))
            m_seen.push_back("box:" + std::string(box->GetMessage().utf8_str()));
        else
            m_seen.push_back("dialog:" + std::string(dialog->GetTitle().utf8_str()));
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    // Starts a new command: what is open now is not its doing.
    void Begin() {
        m_seen.clear();
        m_host.asked.clear();
        m_before.clear();
        for (wxWindow* top : wxTopLevelWindows)
            m_before.insert(top);
    }
    // What the command opened once something shows (bounded), then settled.
    std::string Opened() {
        PumpUntil([&] { return !m_seen.empty() || !m_host.asked.empty() || !NewWindows().empty(); },
                  std::chrono::seconds(30));
        PumpSettled();
        std::string text;
        for (const std::string& each : m_seen)
            text += each + " | ";
        for (const CString& each : m_host.asked)
            text += std::string(each.ToUtf8().GetString()) + " | ";
        for (wxTopLevelWindow* window : NewWindows()) {
            text += "window:" + std::string(window->GetTitle().utf8_str()) + " | ";
            window->Destroy();
        }
        PumpPending();
        return text;
    }

private:
    std::vector<wxTopLevelWindow*> NewWindows() const {
        std::vector<wxTopLevelWindow*> found;
        for (wxWindow* top : wxTopLevelWindows)
            if (!m_before.count(top) && top->IsShown())
                if (auto* window = dynamic_cast<wxTopLevelWindow*>(top))
                    found.push_back(window);
        return found;
    }
    AppTestHost& m_host;
    std::vector<std::string> m_seen;
    std::set<wxWindow*> m_before;
};

// The record grid's menu items and a piece of what each, chosen, shows in an OpenedLog.
struct RecordGridMenuItem {
    const char* item;
    const char* opens;
};
inline constexpr RecordGridMenuItem kRecordGridMenu[] = {
    {"查看记录", "window:采集记录"},
    {"高级查询", "dialog:查找记录"},
    {"导出到 Excel", "save"},
    {"导出 Word 报表", "save"},
    {"打包导出", "save"},
    {"从 Excel 导入", "open"},
    {"删除记录", "box:您确实想要删除所有选中的记录吗？"},
};

// The shown tool bar of that id once it is up (bounded), or null.
inline COXBCGPToolBar* ShownToolBar(int id) {
    COXBCGPToolBar* tools = nullptr;
    PumpUntil([&] {
        tools = FindAnyWindow<COXBCGPToolBar>(
            [id](COXBCGPToolBar* bar) { return bar->GetToolBarID() == id && bar->IsShownOnScreen(); });
        return tools != nullptr;
    });
    return tools;
}

// The bar's button of that label, or null.
inline wxAuiToolBarItem* ToolItem(COXBCGPToolBar* tools, const wxString& label) {
    wxAuiToolBarItem* item = nullptr;
    for (size_t i = 0; i < tools->GetToolCount(); ++i)
        if (wxAuiToolBarItem* each = tools->FindToolByIndex(static_cast<int>(i));
            each && each->GetLabel() == label)
            item = each;
    return item;
}

// A mouse click in the middle of the button.
inline void ClickTool(COXBCGPToolBar* tools, wxAuiToolBarItem* item) {
    const wxRect rect = tools->GetToolRect(item->GetId());
    MouseClickAt(tools, wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

// Each text button of the record tool bar shows its whole text and, clicked by the mouse, opens
// what it names (nothing for 阅读: the read view is in place already, nor for 全部, which reads the
// grid's records again); prepare runs before each click.
inline void ClickRecordToolButtons(AppTestHost& host, COXBCGPToolBar* tools,
                                   const std::function<void()>& prepare) {
    struct Row {
        const char* label;
        const char* opens;
    } rows[] = {
        {"查看", "window:采集记录"},
        {"阅读", ""},
        {"查询", "dialog:查找记录"},
        {"全部", ""},
        {"Excel", "save"},
        {"Word", "save"},
        {"打包", "save"},
        {"导入", "open"},
        {"删除", "box:您确实想要删除所有选中的记录吗？"},
    };
    OpenedLog log(host);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        wxAuiToolBarItem* item = ToolItem(tools, wxString::FromUTF8(row.label));
        ASSERT_NE(item, nullptr);
        EXPECT_GE(tools->GetToolRect(item->GetId()).width, tools->GetTextExtent(item->GetLabel()).x)
            << "the button shows its text";
        prepare();
        log.Begin();
        ClickTool(tools, item);
        if (!*row.opens)
            continue;
        const std::string opened = log.Opened();
        EXPECT_NE(opened.find(row.opens), std::string::npos) << opened;
    }
}

class AppWindowWorld : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        if (IsSkipped())
            return;
        ResetServiceCaches();
        SpiderClient::gSpiderObject = nullptr;
        // An earlier test's exit left the spider module refusing background jobs.
        GetSpiderModExp()->ResumeJobsAfterExit();
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr) << "ORVO_MODULE_DIR must name the folder of the built modules";
        const fs::path bin(modules);
        for (const char* file :
             {"OvAppDBAMod.so", "OvComClient.so", "OvComServer.so", "OvAppGuiMod.so", "OvDatXchMod.so",
              "OvSpiderMod.so", "OvSpiderSvr.so", "OvIceComMod.so", "res"}) {
            std::error_code error;
            fs::create_symlink(bin / file, m_folder.path() / file, error);
            ASSERT_FALSE(error) << file << ": " << error.message();
        }
        const fs::path source(ORVO_SOURCE_DIR);
        fs::create_directories(m_folder.path() / "config");
        fs::create_symlink(source / "config" / "cfgdb", m_folder.path() / "config" / "cfgdb");
        // The language files carry the test program's name, as the configuration database does, and
        // so do their sections named after the program.
        m_programName = COXAppBase().GetAppFileName().ToUtf8().GetString();
        const std::string& name = m_programName;
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fs::create_directories(m_folder.path() / "applan");
        for (const char* language : {"chs", "enu"}) {
            std::string text =
                FileText(source / "config" / "applan" / ("OrvoSpider_" + std::string(language) + ".ini"));
            // The main program's own texts are read from "ORVOSPIDER" whatever the program's name:
            // that section stays as well.
            const size_t own = text.find("\n[ORVOSPIDER]");
            const std::string ownSection =
                own == std::string::npos ? std::string() : text.substr(own, text.find("\n[", own + 1) - own);
            for (const char* head : {"\n[ORVOSPIDER_", "\n[ORVOSPIDER]"}) {
                const std::string from(head);
                const std::string to = "\n[" + upper + from.substr(12);
                for (size_t at = text.find(from); at != std::string::npos;
                     at = text.find(from, at + to.size()))
                    text.replace(at, from.size(), to);
            }
            std::ofstream(m_folder.path() / "applan" / (name + "_" + language + ".ini"), std::ios::binary)
                << text << ownSection;
        }
    }

    void TearDown() override {
        for (wxWindow* window : m_frames)
            window->Destroy();
        m_frames.clear();
        PumpPending();
        if (m_app) {
            if (HWND handle = m_app->GetMainWindow()) {
                if (auto* frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(handle))) {
                    frame->CloseFrame();
                    PumpUntil([&] { return GetHandleWindow(handle) == nullptr; });
                }
            }
            PumpPending();
            if (m_started)
                COXWinApp::StopAppObject(*m_app);
            m_app.reset();
        }
        ResetServiceCaches();
        SpiderClient::gSpiderObject = nullptr;
        ResetGuiWaits();
    }

    // The program's name, as the configuration database and the log carry it; read before the
    // application starts (an application object of its own would take the process's place).
    const std::string& ProgramName() const { return m_programName; }
    fs::path ConfigPath() const { return m_folder.path() / "config" / (ProgramName() + ".dll"); }
    fs::path AppDbPath() const { return m_folder.path() / "appdb.db"; }

    // Stops the application and starts the program again in this process with its arguments, as
    // the program's main does after a restart is asked; returns only when the exec failed.
    void RestartAsTheProgramDoes() {
        COXWinApp::StopAppObject(*m_app);
        m_started = false;
        m_app.reset();
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        for (size_t start = 0, end; start < line.size(); start = end + 1) {
            end = line.find('\0', start);
            if (end == std::string::npos)
                end = line.size();
            args.push_back(line.substr(start, end - start));
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The exec runs no destructor: this start's own scratch folder goes now.
        std::error_code ignored;
        fs::remove_all(m_folder.path(), ignored);
        FAIL() << "the restart failed: " << std::strerror(COXAppBase::RestartProgram(argv.data()));
    }

    // The end of the application log, for a failure's message.
    std::string LogTail() const {
        std::ifstream in(m_folder.path() / "applog" / (ProgramName() + ".log"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string log = ReadLogText(CStringA(bytes.c_str())).ToUtf8().GetString();
        return log.size() > 8000 ? log.substr(log.size() - 8000) : log;
    }

    static void Exec(sqlite3* db, const std::string& sql) {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "") << " in " << sql;
        sqlite3_free(message);
    }

    // The first value of the query on the SQLite file (bound values as text); "" without a row.
    static std::string Scalar(const fs::path& file, const std::string& sql,
                              const std::vector<std::string>& values = {}) {
        sqlite3* db = nullptr;
        std::string value;
        if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
                for (size_t i = 0; i < values.size(); ++i)
                    sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(), -1,
                                      SQLITE_TRANSIENT);
                if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
                    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return value;
    }

    // The configuration database as the first start makes it, with the password of "admin" set, so
    // the one user is logged on without a dialog; then sql on it.
    void SeedConfig(const std::string& password, const std::string& sql = std::string()) {
        CString error;
        ASSERT_EQ(COXConfigSeeder::EnsureConfigDatabase(
                      CString::FromUtf8(ConfigPath().string().c_str()).GetString(),
                      CString::FromUtf8((m_folder.path() / "config" / "cfgdb").string().c_str()).GetString(),
                      &error),
                  1)
            << error.ToUtf8().GetString();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(ConfigPath().string().c_str(), &db), SQLITE_OK);
        const std::string hash =
            DataEncrypt::COXDataEncrypt::EncryptStringByMd5(CString::FromUtf8(password.c_str()).GetString())
                .ToUtf8()
                .GetString();
        Exec(db, "UPDATE SYSUSER SET LOGONPSWD = '" + hash + "' WHERE USERID = 1");
        if (!sql.empty())
            Exec(db, sql);
        sqlite3_close(db);
    }

    // The act instance 100001 that puts navigation tree 1 in place, as the start layout shows it.
    static constexpr const char* kTreeInPlace =
        "INSERT INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) "
        "VALUES(100001, 3003, 'tree', 0, '<PARAMS><PAM_NAVTREEID>1</PAM_NAVTREEID>"
        "<PAM_CREATEFLAG>64</PAM_CREATEFLAG></PARAMS>', 0)";

    // Navigation tree 1 in place in a frame of the test (seeded with kTreeInPlace).
    NaveTreeCtrl::COXNaveTreeCtrl* OpenTree() {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "navigation", wxPoint(0, 0), wxSize(260, 500));
        m_frames.push_back(frame);
        frame->Show();
        PumpUntil([&] { return frame->IsShownOnScreen(); });
        IComClientObject* metadata = GetClientObject();
        auto* context = dynamic_cast<ISysActInstContext*>(m_app->CreateRuntimeObj(1020));
        if (!metadata || !context)
            return nullptr;
        context->SetActInst(metadata->GetSysActInst(100001));
        context->SetContextName(L"CTX_TEST");
        context->SetArg(L"PAM_INPLACEWND", HandleToText(GetWindowHandle(frame)));
        CString xml;
        context->BuildCallerContextsXML(xml);
        context->Release();
        m_app->ActInvoke(100001, xml);
        PumpPending();
        return FindWindow<NaveTreeCtrl::COXNaveTreeCtrl>(frame);
    }

    // Runs the act instance as a command of the main window (or a script's ActInvoke) runs it.
    void RunActInst(int id) {
        IComClientObject* metadata = GetClientObject();
        auto* context = dynamic_cast<ISysActInstContext*>(m_app->CreateRuntimeObj(1020));
        ASSERT_TRUE(metadata && context);
        context->SetActInst(metadata->GetSysActInst(id));
        context->SetContextName(L"CTX_TEST");
        CString xml;
        context->BuildCallerContextsXML(xml);
        context->Release();
        m_app->ActInvoke(id, xml);
        PumpPending();
    }

    static int Child(NaveTreeCtrl::COXNaveTreeCtrl* tree, int parent, const CString& text) {
        for (int child : tree->GetChildren(parent))
            if (tree->GetItemText(child) == text)
                return child;
        return 0;
    }

    // Records written into the application database the start-up made.
    void AddNewsRecords() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        const char* titles[] = {"城市绿道年底全线贯通", "春季农产品价格平稳", "图书馆延长夜间开放时间"};
        for (int i = 0; i < 3; ++i) {
            std::string id = std::to_string(i + 1);
            Exec(db,
                 "INSERT INTO NEWS(RECID, NEWSTITLE, NEWSAUTHOR, NEWSSOURCE, PUBDATETIME, NEWSCONTENT, "
                 "URLADDR, "
                 "ADDDATETIME, SITEID, SHEETID, ATTFILECOUNT) VALUES(" +
                     id + ", '" + titles[i] + "', '记者" + id + "', '本地新闻网', '2026-12-0" + id +
                     " 08:00:00', '正文第" + id + "段。', 'http://127.0.0.1/news/" + id +
                     ".html', '2026-12-13 09:0" + id + ":00', 1, 3001, 0)");
        }
        Exec(db,
             "INSERT INTO SYSATTACHMENT(ATTID, SHEETID, RECORDID, ATTNAME, ATTTYPE, FILENAME, FILEURL, "
             "FILESIZE, "
             "DOWNLOADFLAG, FAILEDCOUNT) VALUES(1, 3001, 1, '绿道示意图', 1, 'map.png', "
             "'http://127.0.0.1/news/map.png', 20480, 1, 0)");
        sqlite3_close(db);
    }

    // The records page of the default sheet "NEWS", opened from its tree node; its grid once it
    // shows the records, or null.
    // dataNode is the tree's 采集数据 node as the language in use names it.
    GridListCtrl::COXGridListCtrl* OpenNewsRecords(const CString& dataNode = L"采集数据") {
        NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return nullptr;
        int records = Child(tree, 0, dataNode);
        EXPECT_NE(records, 0);
        tree->Expand(records);
        int news = 0;
        PumpUntil([&] { return (news = Child(tree, records, L"新闻")) != 0; });
        EXPECT_NE(news, 0) << "the default sheet is a node of 采集数据";
        if (!news)
            return nullptr;
        tree->SelectItem(news);
        GridListCtrl::COXGridListCtrl* grid = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            grid = FindGridShowing(wxString::FromUTF8("城市绿道年底全线贯通"));
            return grid != nullptr;
        })) << DescribeWindows();
        return grid;
    }

    // Starts the program's application on the folder; its main frame once started, or null.
    COXMDIFrameWnd* Start() {
        m_app = std::make_unique<COrvoSpiderApp>();
        m_started = COXWinApp::StartAppObject(*m_app, m_host) != 0;
        if (!m_started)
            return nullptr;
        auto* frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(m_app->GetMainWindow()));
        if (frame)
            PumpUntil([&] { return frame->IsStarted(); });
        return frame;
    }

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    std::string m_programName;
    AppTestHost m_host;
    std::unique_ptr<COrvoSpiderApp> m_app;
    bool m_started = false;
    // Frames of the test, destroyed before the application stops.
    std::vector<wxWindow*> m_frames;
};

}  // namespace appworld
