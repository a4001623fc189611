// 打开文件 and 另存为... of the attachment grid under Xvfb, in the shipped configuration on a real
// SQLite application database. 打开文件 opened the row's SAVEPATH only, so an attachment kept in
// the database (whose local copy the gathering deletes after storing it) never opened. Each row is
// chosen by a right click on the grid and its menu item; the GUI module's launcher is replaced by
// one that notes what it was handed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppWindowWorld.h"
#include "OvAppGuiMod/pages/IDocumentLauncher.h"
#include "OvAppGuiMod/pages/OvAppGuiModExp.h"

namespace {

using namespace appworld;

class NotingLauncher : public IDocumentLauncher {
public:
    bool Open(const CString& target) override {
        opened.push_back(target);
        return true;
    }
    std::vector<CString> opened;
};

class AttachmentOpenWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SeedConfig("attachment-open-1", kTreeInPlace);
    }
    void TearDown() override {
        if (m_exp)
            m_exp->SetDocumentLauncher(nullptr);
        AppWindowWorld::TearDown();
    }

    // The attachment rows, one per way of keeping the file, in the application database.
    void AddAttachments() {
        const fs::path kept = m_folder.path() / "appdat" / "att";
        fs::create_directories(kept);
        std::ofstream(kept / "notes.txt") << "kept on disk";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        const std::string columns =
            "INSERT INTO SYSATTACHMENT(ATTID, SHEETID, RECORDID, ATTNAME, ATTTYPE, FILENAME, FILEURL, "
            "DOWNLOADFLAG, SAVEMODE, COMPACTFLAG, SAVEPATH, ATTBLOB) VALUES";
        Exec(db,
             columns +
                 "(1, 3001, 1, '入库图', 1, 'map.png', 'http://127.0.0.1/a/map.png', 1, 1, 0, "
                 "'appdat/att/map.png', X'89504E47'),"
                 "(2, 3001, 1, '本地文档', 0, 'notes.txt', 'http://127.0.0.1/a/notes.txt', 1, 0, 0, "
                 "'appdat/att/notes.txt', NULL),"
                 "(3, 3001, 1, '丢失文档', 0, 'gone.txt', 'http://127.0.0.1/a/gone.txt', 1, 0, 0, "
                 "'appdat/att/gone.txt', NULL),"
                 "(4, 3001, 1, '链接附件', 0, 'a.pdf', 'http://127.0.0.1/a/a.pdf', 1, 2, 0, '', NULL),"
                 "(5, 3001, 1, '爬升名称', 0, '../../climb.txt', 'http://127.0.0.1/a/climb.txt', 1, 1, 0, "
                 "'', X'6869'),"
                 "(6, 3001, 1, '未下载', 0, 'later.txt', 'http://127.0.0.1/a/later.txt', 0, 1, 0, '', NULL),"
                 "(7, 3001, 1, '无路径', 0, 'lost.txt', 'http://127.0.0.1/a/lost.txt', 1, 0, 0, '', NULL)");
        sqlite3_close(db);
    }

    // The attachment grid from the tree's 附件, once it shows the rows; null otherwise.
    GridListCtrl::COXGridListCtrl* OpenAttachmentGrid(int rows = 7) {
        NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
        EXPECT_NE(tree, nullptr);
        int node = tree ? Child(tree, 0, L"附件") : 0;
        EXPECT_NE(node, 0);
        if (!node)
            return nullptr;
        tree->SelectItem(node);
        GridListCtrl::COXGridListCtrl* grid = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            grid = FindGridWithRows(rows);
            return grid != nullptr;
        })) << DescribeWindows();
        return grid;
    }

    // Chooses the row named name and its menu item caption by a right click.
    void RunMenuItem(wxGrid* grid, const char* name, const char* caption) {
        int row = RowShowing(grid, wxString::FromUTF8(name));
        ASSERT_GE(row, 0) << name;
        Choose(grid, row);
        PumpSettled();
        m_host.menuAnswer = CString::FromUtf8(caption);
        ClickCell(grid, row, 0, wxMOUSE_BTN_RIGHT);
        m_host.menuAnswer.Empty();
    }

    COvAppGuiModExp* m_exp = nullptr;
    NotingLauncher m_launcher;
};

TEST_F(AttachmentOpenWindowTest, OpenFileWorksForEveryWayOfKeepingTheFile) {
    ASSERT_NE(Start(), nullptr);
    m_exp = dynamic_cast<COvAppGuiModExp*>(m_app->QueryInterface(L"GUID_OVAPPGUIMODULE"));
    ASSERT_NE(m_exp, nullptr);
    m_exp->SetDocumentLauncher(&m_launcher);
    AddAttachments();
    GridListCtrl::COXGridListCtrl* grid = OpenAttachmentGrid();
    ASSERT_NE(grid, nullptr);
    const fs::path apptmp = m_folder.path() / "apptmp";
    auto text = [](const fs::path& path) { return CString::FromUtf8(path.string().c_str()); };

    struct Opens {
        const char* name;
        fs::path file;  // handed to the launcher
        std::string bytes;
    };
    const Opens opens[] = {
        {"入库图", apptmp / "map.png", std::string("\x89PNG", 4)},
        {"本地文档", m_folder.path() / "appdat" / "att" / "notes.txt", "kept on disk"},
        {"爬升名称", apptmp / "climb.txt", "hi"},  // the stored name cannot climb out of apptmp
    };
    for (const Opens& row : opens) {
        SCOPED_TRACE(row.name);
        m_launcher.opened.clear();
        OpenedLog log(m_host);  // a box would be answered, not wait for a hand
        log.Begin();
        RunMenuItem(grid, row.name, "打开文件");
        ASSERT_TRUE(PumpUntil([&] { return !m_launcher.opened.empty(); })) << log.Opened();
        EXPECT_EQ(m_launcher.opened.front(), text(fs::weakly_canonical(row.file)));
        EXPECT_EQ(FileText(row.file), row.bytes);
    }
    EXPECT_FALSE(fs::exists(m_folder.path() / "climb.txt"));

    struct Refused {
        const char* name;
        const char* says;
    };
    const Refused refused[] = {
        {"丢失文档", "附件文件不存在: appdat/att/gone.txt"},
        {"链接附件", "http://127.0.0.1/a/a.pdf"},
        {"未下载", "附件还没有下载: http://127.0.0.1/a/later.txt"},
        // Kept on disk under no path: once "附件文件不存在: " and nothing after it.
        {"无路径", "附件没有保存路径: http://127.0.0.1/a/lost.txt"},
    };
    for (const Refused& row : refused) {
        SCOPED_TRACE(row.name);
        m_launcher.opened.clear();
        OpenedLog log(m_host);
        log.Begin();
        RunMenuItem(grid, row.name, "打开文件");
        const std::string shown = log.Opened();
        EXPECT_NE(shown.find(row.says), std::string::npos) << shown;
        EXPECT_TRUE(m_launcher.opened.empty());
    }
}

TEST_F(AttachmentOpenWindowTest, SaveAsWritesTheStoredFileIntoTheChosenFolder) {
    ASSERT_NE(Start(), nullptr);
    AddAttachments();
    GridListCtrl::COXGridListCtrl* grid = OpenAttachmentGrid();
    ASSERT_NE(grid, nullptr);
    const fs::path chosen = m_folder.path() / "chosen";
    fs::create_directories(chosen);
    m_host.folderAnswer = CString::FromUtf8(chosen.string().c_str());
    OpenedLog log(m_host);
    log.Begin();
    RunMenuItem(grid, "入库图", "另存为...");
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(chosen / "map.png"); })) << log.Opened();
    EXPECT_EQ(FileText(chosen / "map.png"), std::string("\x89PNG", 4));
    m_host.folderAnswer.Empty();
}

// 名称 showed the attachment's note alone, empty for a picture gathered without alternative text: it
// shows the file's name then, and the note stored stays as it was.
TEST_F(AttachmentOpenWindowTest, NameShowsTheFileNameWhereTheNoteIsEmpty) {
    ASSERT_NE(Start(), nullptr);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db,
         "INSERT INTO SYSATTACHMENT(ATTID, SHEETID, RECORDID, ATTNAME, ATTTYPE, FILENAME, FILEURL, "
         "DOWNLOADFLAG, SAVEMODE) VALUES"
         "(1, 3001, 1, '', 1, 'photo.jpg', 'http://127.0.0.1/a/photo.jpg', 1, 0),"
         "(2, 3001, 1, NULL, 1, 'chart.png', 'http://127.0.0.1/a/chart.png', 1, 0),"
         "(3, 3001, 1, '  ', 1, 'scan.gif', 'http://127.0.0.1/a/scan.gif', 1, 0),"
         "(4, 3001, 1, '地图', 1, 'map.png', 'http://127.0.0.1/a/map.png', 1, 0)");
    sqlite3_close(db);
    GridListCtrl::COXGridListCtrl* grid = OpenAttachmentGrid(4);
    ASSERT_NE(grid, nullptr);
    int nameColumn = -1;
    for (int col = 0; col < grid->GetNumberCols(); ++col)
        if (grid->GetColLabelValue(col) == wxString::FromUTF8("名称"))
            nameColumn = col;
    ASSERT_GE(nameColumn, 0);
    std::vector<std::string> shown;
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        shown.push_back(grid->GetCellValue(row, nameColumn).ToStdString(wxConvUTF8));
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"chart.png", "photo.jpg", "scan.gif", "地图"}));
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT GROUP_CONCAT(COALESCE(ATTNAME, 'NULL'), '|') FROM "
                     "(SELECT ATTNAME FROM SYSATTACHMENT ORDER BY ATTID)"),
              "|NULL|  |地图");
}

// 工具 → 应用日志 made an empty log list with no window to hold it: it hands the program's log file
// to the desktop.
TEST_F(AttachmentOpenWindowTest, TheApplicationLogOpensFromTheToolsMenu) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    m_exp = dynamic_cast<COvAppGuiModExp*>(m_app->QueryInterface(L"GUID_OVAPPGUIMODULE"));
    ASSERT_NE(m_exp, nullptr);
    m_exp->SetDocumentLauncher(&m_launcher);
    PumpSettled();
    RunMenu(main, "工具(&T)", "应用日志(&L)");
    ASSERT_TRUE(PumpUntil([&] { return !m_launcher.opened.empty(); })) << LogTail();
    const fs::path log = m_folder.path() / "applog" / (ProgramName() + ".log");
    EXPECT_EQ(fs::weakly_canonical(fs::path(m_launcher.opened[0].ToUtf8().GetString())),
              fs::weakly_canonical(log));
}

}  // namespace
