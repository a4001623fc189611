// Record list benchmark: a grid of 1,000,000 rows x 10 columns (text and integer) in an SQLite
// application database, paged by 1000 ("ShowAsPage" 1, "PageSize" "1000"). Ours is the record
// list handler with the record list model (no window) in a started application whose modules are
// loaded beside the program; each figure runs from the request to the last row in the model:
// the first page, page 2, page 500 and the last page.
//
// The peer is the floor: the SQLite C API running the same "SELECT COUNT(*)" and the same
// statement with "LIMIT/OFFSET" on the same file, every column decoded to CString rows, on one
// thread. The side that reads a page first alternates round by round (the floor runs the statement
// of our first round) and each side's best round counts. Also printed (no ratio): an
// unpaged read of 100,000 rows into the model and every other row of it removed. Then the grid
// sorted by a text column of 28 values (C4, a date), descending, as a header click sorts it: the same
// four pages without an index of the column and with one of the column and the key (as a sheet's
// dates have), ours against the floor running our statement; every page's rows must equal the
// floor's, value by value, and the pages read with the index those read without. Prints the times,
// "sorted ratio: X" (the floor's summed time over ours, with the index); then the grid sorted by C1, a
// text column without an index, whose first sort makes the index of C1 with the key: ours against
// the floor running our statement with and without that index ("text sort ratio"); the peak resident size and
// "ratio: X" last (the peer's summed time over ours of the unsorted pages; higher is better). The
// database is made once in a temporary folder and kept for later runs.
// Usage: bench_record_list_page [rounds] [folder]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/RecordListModel.h"
#include "OvAppGuiMod/pages/ImageSink.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"

#include "BenchSupport.h"
#include "PeakMemory.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRows = 1000000;
constexpr int kPageSize = 1000;

void Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), message ? message : "");
        std::exit(1);
    }
}

// The records: C1-C5 text, C6-C10 integer, ID the key.
void MakeRecords(const fs::path& file) {
    sqlite3* db = nullptr;
    if (fs::exists(file)) {
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* count = nullptr;
        int rows = 0;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM BIG", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        sqlite3_close(db);
        if (rows == kRows)
            return;
        fs::remove(file);
    }
    std::printf("making %d rows in %s\n", kRows, file.c_str());
    sqlite3_open(file.c_str(), &db);
    Exec(db,
         "PRAGMA journal_mode=WAL; CREATE TABLE SYSDBVERSION(ID INT);"
         "CREATE TABLE BIG(ID INTEGER PRIMARY KEY, C1 VARCHAR(40), C2 VARCHAR(40), C3 VARCHAR(40), "
         "C4 VARCHAR(40), C5 VARCHAR(80), C6 INT, C7 INT, C8 INT, C9 INT, C10 INT); BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BIG VALUES(?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    for (int id = 1; id <= kRows; ++id) {
        std::string texts[5] = {"标题 " + std::to_string(id), "author" + std::to_string(id % 977),
                                "source " + std::to_string(id % 131),
                                "2024-05-" + std::to_string(1 + id % 28),
                                "http://news.example.com/a/" + std::to_string(id) + ".html"};
        sqlite3_bind_int(insert, 1, id);
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_text(insert, 2 + c, texts[c].c_str(), -1, SQLITE_TRANSIENT);
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_int(insert, 7 + c, id * (c + 3) % 100003);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

void MakeConfig(const fs::path& file, const fs::path& records) {
    fs::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    std::string fields;
    for (int c = 1; c <= 10; ++c)
        fields += "(" + std::to_string(c) + ",'BIG','C" + std::to_string(c) + "'," + (c <= 5 ? "0" : "2") +
                  "," + std::to_string(c) + ",''),";
    fields += "(11,'BIG','ID',2,11,'')";
    std::string gridFields;
    for (int c = 1; c <= 10; ++c)
        gridFields += std::string(c > 1 ? "," : "") + "(" + std::to_string(100 + c) + ",1,'C" +
                      std::to_string(c) + "',''," + std::to_string(c) +
                      ",'<ROOT><Visible>1</Visible></ROOT>')," + "(" + std::to_string(200 + c) + ",2,'C" +
                      std::to_string(c) + "',''," + std::to_string(c) +
                      ",'<ROOT><Visible>1</Visible></ROOT>')";
    Exec(
        db,
        "CREATE TABLE SYSAPPPARAM(PARAMID INT, PARAMNAME VARCHAR(50), PARAMVALUE VARCHAR(200), PARAMTYPE "
        "INT, "
        "GROUPFLAG INT, PARENTID INT, PARAMORDER INT, PARAMOPEN INT, PARAMPROP TEXT);"
        "CREATE TABLE SYSAPPMODULE(MODULEID INT, DLLNAME VARCHAR(100));"
        "INSERT INTO SYSAPPPARAM VALUES(1,'APPVERSION','1.0',0,0,0,0,0,''),(2,'AppDB','',1,1,0,1,0,''),"
        "(3,'DatabaseType','4',1,0,2,2,0,''),(4,'DBFilePath','" +
            records.string() +
            "',1,0,2,3,0,''),"
            "(5,'LOG','',1,1,0,4,0,''),(6,'APPLOGLEVEL','1',1,0,5,5,0,''),(7,'SQLLOGLEVEL','0',1,0,5,6,0,'');"
            "CREATE TABLE SYSACT(SYSACTID INT, SYSACTNAME VARCHAR(50), ACTTYPE INT, DLLNAME VARCHAR(50), "
            "INTERFACENAME VARCHAR(50), FUNNAME VARCHAR(50), PARAINNAMESTR VARCHAR(200), PUBVARNAMESTR "
            "VARCHAR(200), "
            "PUBACTNAMESTR VARCHAR(200), RESID INT);"
            "CREATE TABLE SYSACTINST(ACTINSID INT, SYSACTID INT, INSTNAME VARCHAR(50), POWERID INT, PARAMSTR "
            "TEXT, "
            "EXECMODE INT);"
            "CREATE TABLE SYSMSGDEALER(MSGDEALERID INT, SRCACTINSID INT, ACTMSGID INT, ACTTYPE INT, "
            "DSTACTINSID INT, "
            "DEALACTINSIDSTR VARCHAR(200), EXEORDER INT);"
            "CREATE TABLE SYSDBGRID(DBGRIDID INT, GRIDNAME VARCHAR(50), GRIDPROP TEXT);"
            "CREATE TABLE SYSDBGRIDFIELD(FIELDID INT, DBGRIDID INT, FIELDNAME VARCHAR(50), DISPFIELDNAME "
            "VARCHAR(50), "
            "DISPORDER INT, FIELDPROP TEXT);"
            "CREATE TABLE SYSRESTEMPL(SYSRESID INT, SYSRESCODE VARCHAR(50), SYSRESNAME VARCHAR(50), "
            "TABLENAME "
            "VARCHAR(50), FILTERSQL TEXT, RESPROP TEXT);"
            "CREATE TABLE SYSTABLEDICT(TABLENAME VARCHAR(50), TABLECHNNAME VARCHAR(50), KEYFIELDNAME "
            "VARCHAR(50), "
            "NAMEFIELDNAME VARCHAR(50));"
            "CREATE TABLE SYSFIELDDICT(FIELDID INT, TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50), FIELDTYPE "
            "INT, "
            "TABLEORDER INT, FIELDPROP TEXT);"
            "CREATE TABLE SYSRESLINK(RESLINKID INT, SYSRESID INT, LINKRESID INT, SYSRESFIELD VARCHAR(50), "
            "LINKRESFIELD VARCHAR(50));"
            "CREATE TABLE SYSAPPFUNC(APPFUNCID INT, APPFUNFIELDNAME VARCHAR(50));"
            "CREATE TABLE SYSAPPFUNCDICT(SYSRESID INT, RESINSID INT, APPFUNCID INT, APPFUNCVAL VARCHAR(50), "
            "APPFUNCRESID INT);"
            "INSERT INTO SYSACT VALUES(1,'grid',0,'','GUID_OVAPPGUIMODULE','CallCreateGridList','','','',0);"
            "INSERT INTO SYSACTINST VALUES(1,1,'paged',0,'<ROOT><DBGRIDID>1</DBGRIDID></ROOT>',0),"
            "(2,1,'all',0,'<ROOT><DBGRIDID>2</DBGRIDID></ROOT>',0);"
            "INSERT INTO SYSDBGRID VALUES(1,'paged','<ROOT><SysResID>12</SysResID><SQLExePos>1</SQLExePos>"
            "<LoadData>0</LoadData><ShowAsPage>1</ShowAsPage><PageSize>1000</PageSize></ROOT>'),"
            "(2,'all','<ROOT><SysResID>12</SysResID><SQLExePos>1</SQLExePos><LoadData>0</LoadData>"
            "<ShowAsPage>0</ShowAsPage><GridSQLWhere>ID&lt;=100000</GridSQLWhere></ROOT>');"
            "INSERT INTO SYSDBGRIDFIELD VALUES" +
            gridFields +
            ";"
            "INSERT INTO SYSRESTEMPL VALUES(12,'RES_BIG','big','BIG','','');"
            "INSERT INTO SYSTABLEDICT VALUES('BIG','big','ID','C1');"
            "INSERT INTO SYSFIELDDICT VALUES" +
            fields + ";");
    sqlite3_close(db);
}

class BenchApp : public COXAppBase {
public:
    BenchApp() {
        m_bCheckSameInstance = 0;
        for (const wchar_t* module : {L"OvAppDBAMod", L"OvComClient", L"OvComServer", L"OvAppGuiMod"})
            m_moduleList.Add(module);
    }
};

// An image list that keeps nothing.
class NullImages : public IImageSink {
public:
    int Add(const COXLegendImage*) override { return -1; }
    bool Replace(int, const COXLegendImage*) override { return false; }
    int AddIcon(HICON) override { return -1; }
    bool ReplaceIcon(int, HICON) override { return false; }
    int AddResourceIcon(int) override { return m_count++; }
    void RemoveAll() override { m_count = 0; }
    int GetCount() const override { return m_count; }

private:
    int m_count = 0;
};

class CountingSink : public GridListCtrl::IRecordListSink {
public:
    void OnRowsAdded() override { ++added; }
    int added = 0;
};

CString ContextOf(COXAppBase& app, int actInstId) {
    ISysActInst* actInst = GetClientObject()->GetSysActInst(actInstId);
    auto* context = dynamic_cast<ISysActInstContext*>(app.CreateRuntimeObj(1020));
    context->SetActInst(actInst);
    CString xml;
    context->BuildCallerContextsXML(xml);
    context->Release();
    return xml;
}

struct OurList {
    GridListCtrl::CRecordListModel model;
    NullImages items, headers;
    CountingSink sink;
    GridListCtrl::COXListHandler handler;
    OurList(COXAppBase& app, int actInstId) {
        model.SetImageSinks(&items, &headers);
        model.SetRecordListSink(&sink);
        model.SetHandler(&handler);
        model.SetContextText(ContextOf(app, actInstId));
        model.CreateBaseListCtrl();
    }
};

// The peer's read: the count (of the statement without its order), then the page, every column as
// CString; the column names into names when given.
size_t PeerRead(sqlite3* db, const std::string& sql, int page, std::vector<std::vector<CString>>& rows,
                std::vector<CString>* names = nullptr) {
    rows.clear();
    sqlite3_stmt* statement = nullptr;
    // The count leaves out the order, which does not change it.
    const size_t order = sql.rfind(" ORDER BY ");
    std::string count = "SELECT COUNT(*) FROM (" + sql.substr(0, order) + ") cnt";
    sqlite3_prepare_v2(db, count.c_str(), -1, &statement, nullptr);
    int total = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    int pages = (total + kPageSize - 1) / kPageSize;
    page = page < 1 ? 1 : (page > pages ? pages : page);
    std::string query = sql + " LIMIT " + std::to_string(kPageSize) + " OFFSET " +
                        std::to_string(static_cast<long long>(page - 1) * kPageSize);
    sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr);
    int columns = sqlite3_column_count(statement);
    if (names) {
        names->clear();
        for (int c = 0; c < columns; ++c)
            names->push_back(CString::FromUtf8(sqlite3_column_name(statement, c)));
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<CString> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row.push_back(CString::FromUtf8(text ? text : ""));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows.size();
}

// Where our page differs from the floor's rows (by the floor's column names); empty when every
// value is the same.
std::string PageDifference(GridListCtrl::COXListHandler& handler, const std::vector<CString>& names,
                           const std::vector<std::vector<CString>>& rows) {
    CArray<COXObject*>& ours = handler.GetGridRowDataColl();
    if (static_cast<size_t>(ours.GetSize()) != rows.size())
        return std::to_string(ours.GetSize()) + " rows against " + std::to_string(rows.size());
    for (size_t row = 0; row < rows.size(); ++row)
        for (size_t c = 0; c < names.size(); ++c)
            if (ours[row]->GetValue(names[c]) != rows[row][c])
                return "row " + std::to_string(row) + " " + names[c].ToUtf8().GetString() + ": " +
                       ours[row]->GetValue(names[c]).ToUtf8().GetString() + " against " +
                       rows[row][c].ToUtf8().GetString();
    return std::string();
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "orvo-bench-record-list";
    fs::create_directories(folder);
    fs::path records = folder / "records.db";
    MakeRecords(records);
    fs::path appFolder = folder / "app";
    fs::remove_all(appFolder);
    fs::create_directories(appFolder);
    fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    for (const char* module : {"OvAppDBAMod.so", "OvComClient.so", "OvComServer.so", "OvAppGuiMod.so"})
        fs::create_symlink(bin / module, appFolder / module);
    setenv("ORVO_APP_DIR", appFolder.c_str(), 1);
    BenchApp app;
    MakeConfig(appFolder / (app.GetAppFileName().ToUtf8().GetString() + std::string(".dll")), records);
    if (!app.InitInstance()) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    sqlite3* peerDb = nullptr;
    sqlite3_open_v2(records.c_str(), &peerDb, SQLITE_OPEN_READONLY, nullptr);

    const int pages[4] = {1, 2, 500, kRows / kPageSize};
    const char* names[4] = {"first page", "page 2", "page 500", "last page"};
    double ours[4] = {1e9, 1e9, 1e9, 1e9}, peer[4] = {1e9, 1e9, 1e9, 1e9};
    // The statement of each page, from our first round: the floor runs it first in the odd rounds,
    // so that the side that warms the file's pages for the other alternates.
    std::string sqls[4];
    for (int round = 0; round < rounds; ++round) {
        OurList list(app, 1);
        for (int i = 0; i < 4; ++i) {
            auto runOurs = [&]() -> double {
                auto start = Clock::now();
                if (i == 0)
                    list.handler.ReadingGridListRecords(0, 1, 0);
                else
                    list.handler.ShowGridListPageNo(pages[i]);
                double seconds = bench::Seconds(Clock::now() - start);
                if (list.model.GetRowCount() != kPageSize || list.handler.GetPageNo() != pages[i]) {
                    std::fprintf(stderr, "our %s has %d rows on page %d\n", names[i],
                                 list.model.GetRowCount(), list.handler.GetPageNo());
                    return -1;
                }
                std::string sql = list.handler.GetLastLoadSQL().text.ToUtf8().GetString();
                if (!sqls[i].empty() && sql != sqls[i]) {
                    std::fprintf(stderr, "our %s's statement changed between rounds\n", names[i]);
                    return -1;
                }
                sqls[i] = sql;
                return seconds;
            };
            auto runPeer = [&]() -> double {
                std::vector<std::vector<CString>> rows;
                auto start = Clock::now();
                size_t peerRows = PeerRead(peerDb, sqls[i], pages[i], rows);
                double seconds = bench::Seconds(Clock::now() - start);
                return peerRows == static_cast<size_t>(kPageSize) ? seconds : -1;
            };
            double ourTime, peerTime;
            if (round % 2 == 0) {
                ourTime = runOurs();
                peerTime = ourTime < 0 ? -1 : runPeer();
            } else {
                peerTime = runPeer();
                ourTime = runOurs();
            }
            if (ourTime < 0 || peerTime < 0)
                return 1;
            ours[i] = std::min(ours[i], ourTime);
            peer[i] = std::min(peer[i], peerTime);
        }
    }
    const std::string& sql = sqls[3];
    std::printf("statement: %s\n", sql.c_str());
    double ourSum = 0, peerSum = 0;
    for (int i = 0; i < 4; ++i) {
        std::printf("%-10s ours %8.1f ms   floor %8.1f ms\n", names[i], ours[i] * 1000, peer[i] * 1000);
        ourSum += ours[i];
        peerSum += peer[i];
    }
    {
        OurList all(app, 2);
        auto start = Clock::now();
        all.handler.ReadingGridListRecords(0, 0, 0);
        std::printf("unpaged read of %d rows into the model: %.1f ms\n", all.model.GetRowCount(),
                    bench::Seconds(Clock::now() - start) * 1000);
        // Every other row chosen and removed, as the grid does after deleting them.
        const int before = all.model.GetRowCount();
        std::vector<int> chosen;
        for (int row = 0; row < before; row += 2)
            chosen.push_back(row);
        start = Clock::now();
        all.model.SetSelectedRows(chosen);
        const double choice = bench::Seconds(Clock::now() - start) * 1000;
        start = Clock::now();
        all.model.DeleteSelectedListItem();
        const double removal = bench::Seconds(Clock::now() - start) * 1000;
        if (all.model.GetRowCount() != before - static_cast<int>(chosen.size())) {
            std::fprintf(stderr, "the model kept %d rows of %d\n", all.model.GetRowCount(), before);
            return 1;
        }
        std::printf("%zu of %d rows chosen: %.1f ms, then removed from the model: %.1f ms\n", chosen.size(),
                    before, choice, removal);
    }
    // The grid sorted by C4 descending, without the column's index and then with it.
    double sortedOurSum = 0, sortedPeerSum = 0;
    {
        sqlite3* ddl = nullptr;
        sqlite3_open(records.c_str(), &ddl);
        Exec(ddl, "DROP INDEX IF EXISTS BIG_C4IDX");
        std::vector<std::vector<CString>> unindexedPages[4];
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                Exec(ddl, "CREATE INDEX IF NOT EXISTS BIG_C4IDX ON BIG(C4, ID)");
            double sortedOurs[4] = {1e9, 1e9, 1e9, 1e9}, sortedPeer[4] = {1e9, 1e9, 1e9, 1e9};
            for (int round = 0; round < rounds; ++round) {
                OurList list(app, 1);
                list.handler.SetDBGridListSortField(list.handler.GetSysDBGrid()->GetFieldByName(L"C4"), 0);
                for (int i = 0; i < 4; ++i) {
                    std::vector<std::vector<CString>> rows;
                    std::vector<CString> columns;
                    double ourTime = 0, peerTime = 0;
                    auto runOurs = [&] {
                        auto start = Clock::now();
                        list.handler.ShowGridListPageNo(pages[i]);
                        ourTime = bench::Seconds(Clock::now() - start);
                    };
                    auto runPeer = [&](const std::string& sql) {
                        auto start = Clock::now();
                        PeerRead(peerDb, sql, pages[i], rows, &columns);
                        peerTime = bench::Seconds(Clock::now() - start);
                    };
                    if (round % 2 == 0) {
                        runOurs();
                        runPeer(list.handler.GetLastLoadSQL().text.ToUtf8().GetString());
                    } else {
                        // The statement is the one of the sort, the same at every page.
                        list.handler.ShowGridListPageNo(1);
                        runPeer(list.handler.GetLastLoadSQL().text.ToUtf8().GetString());
                        runOurs();
                    }
                    const std::string difference = PageDifference(list.handler, columns, rows);
                    if (list.handler.GetPageNo() != pages[i] ||
                        rows.size() != static_cast<size_t>(kPageSize) || !difference.empty()) {
                        std::fprintf(stderr, "sorted %s, page %d: %s\n", names[i], list.handler.GetPageNo(),
                                     difference.c_str());
                        return 1;
                    }
                    if (pass == 0 && round == 0)
                        unindexedPages[i] = rows;
                    else if (rows != unindexedPages[i]) {
                        std::fprintf(stderr, "sorted %s differs from its read without the index\n", names[i]);
                        return 1;
                    }
                    sortedOurs[i] = std::min(sortedOurs[i], ourTime);
                    sortedPeer[i] = std::min(sortedPeer[i], peerTime);
                }
            }
            std::printf("sorted by C4 descending, %s:\n",
                        pass ? "with the index of C4 and ID" : "no index of C4");
            for (int i = 0; i < 4; ++i) {
                std::printf("%-10s ours %8.1f ms   floor %8.1f ms\n", names[i], sortedOurs[i] * 1000,
                            sortedPeer[i] * 1000);
                if (pass == 1) {
                    sortedOurSum += sortedOurs[i];
                    sortedPeerSum += sortedPeer[i];
                }
            }
        }
        sqlite3_close(ddl);
    }
    std::printf("sorted ratio: %.3f\n", sortedPeerSum / sortedOurSum);
    // The grid sorted by C1, a text column of distinct values without an index, descending: the
    // first sort makes the index of C1 with ID (the grid holds more than kSortIndexRecords rows),
    // and the pages after it read that index. Ours from the header click to the first page's last
    // row (the index made on the way), then page 2, page 500 and the last page; the floor runs our
    // statement with the index and without it, as every page of such a sort read before. Every
    // page must equal the floor's, value by value.
    double textOurSum = 0, textIndexedSum = 0, textBareSum = 0;
    {
        sqlite3* ddl = nullptr;
        sqlite3_open(records.c_str(), &ddl);
        double textOurs[4] = {1e9, 1e9, 1e9, 1e9}, textIndexed[4] = {1e9, 1e9, 1e9, 1e9},
               textBare[4] = {1e9, 1e9, 1e9, 1e9};
        for (int round = 0; round < rounds; ++round) {
            Exec(ddl, "DROP INDEX IF EXISTS BIG_C1IDX");
            OurList list(app, 1);
            list.handler.ReadingGridListRecords(0, 1, 0);
            std::vector<std::vector<CString>> ourPages[4];
            std::vector<CString> columns;
            std::string sql;
            for (int i = 0; i < 4; ++i) {
                auto start = Clock::now();
                if (i == 0)
                    list.handler.SetDBGridListSortField(list.handler.GetSysDBGrid()->GetFieldByName(L"C1"),
                                                        0);
                else
                    list.handler.ShowGridListPageNo(pages[i]);
                textOurs[i] = std::min(textOurs[i], bench::Seconds(Clock::now() - start));
                sql = list.handler.GetLastLoadSQL().text.ToUtf8().GetString();
                std::vector<std::vector<CString>> rows;
                PeerRead(peerDb, sql, pages[i], rows, &columns);
                const std::string difference = PageDifference(list.handler, columns, rows);
                if (list.handler.GetPageNo() != pages[i] || !difference.empty()) {
                    std::fprintf(stderr, "sorted by C1, %s: %s\n", names[i], difference.c_str());
                    return 1;
                }
                ourPages[i] = std::move(rows);
            }
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1)
                    Exec(ddl, "DROP INDEX IF EXISTS BIG_C1IDX");
                for (int i = 0; i < 4; ++i) {
                    std::vector<std::vector<CString>> rows;
                    auto start = Clock::now();
                    PeerRead(peerDb, sql, pages[i], rows);
                    const double seconds = bench::Seconds(Clock::now() - start);
                    if (rows != ourPages[i]) {
                        std::fprintf(stderr, "sorted by C1, %s: the floor read other rows\n", names[i]);
                        return 1;
                    }
                    double& best = pass == 0 ? textIndexed[i] : textBare[i];
                    best = std::min(best, seconds);
                }
            }
        }
        std::printf("sorted by C1 descending, no index of C1 before the first sort:\n");
        for (int i = 0; i < 4; ++i) {
            std::printf("%-10s ours %8.1f ms   floor with the index %8.1f ms   without it %8.1f ms\n",
                        names[i], textOurs[i] * 1000, textIndexed[i] * 1000, textBare[i] * 1000);
            textOurSum += textOurs[i];
            textIndexedSum += textIndexed[i];
            textBareSum += textBare[i];
        }
        Exec(ddl, "DROP INDEX IF EXISTS BIG_C1IDX");
        sqlite3_close(ddl);
    }
    std::printf("text sort ratio: %.3f (without the index: %.3f)\n", textIndexedSum / textOurSum,
                textBareSum / textOurSum);

    std::printf("peak resident size: %.1f MB\n", bench::StatusKb("VmHWM:") / 1024.0);
    sqlite3_close(peerDb);
    app.ExitInstance();
    std::printf("ratio: %.3f\n", peerSum / ourSum);
    return 0;
}
