// Excel export benchmark: records of a 12-column template (two status-dictionary fields, one
// reference to another template) exported from a SQLite application database to .xlsx through
// the data-exchange module's job (method "query", pages of 20), against a peer that does the same
// work with the SQLite C API and libxlsxwriter directly: the same statement, the same translated
// texts looked up with one cached query each, the same cells, constant-memory mode, one thread.
//
// The sides take turns round by round (the side that opens a round alternates) and each side's
// median counts; the workbooks of the first round are read back with CAdoExcelFile and must hold
// the same cells, else the first difference is printed and the program fails without a ratio.
// Prints each round, both medians, the statements the job asked of the SQL service in a round
// (page reads and look-ups), the peak resident size at 10,000, 50,000 and 100,000 records (it
// should stay flat), and "ratio: X" last: the peer's median time over ours (higher is better).
// Usage: bench_datxch_export [records] [rounds] [folder]; a folder given keeps the database and
// the workbooks, so that two builds' workbooks can be compared.
#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppDBAMod/AdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComServer/OvAppSQLServer.h"
#include "OvComServer/OvPowerServer.h"
#include "OvDatXchMod/IExchangeUi.h"
#include "OvDatXchMod/OXExpExcelCfgModel.h"
#include "OvDatXchMod/OvDatXchModExp.h"
#include "PeakMemory.h"
#include "common/FakeTemplateMetadata.h"

namespace {

using Clock = std::chrono::steady_clock;

// Column order is a contract here: MakeDatabase binds ITEMS by position, and RunPeer reads "SELECT
// *" by index, so a column added or moved must be followed in both. ITEMS.OWNERID points at OWNERS
// by value only; no foreign key is declared.
const char kCreate[] =
    "CREATE TABLE OWNERS (OWNERID INTEGER PRIMARY KEY, ONAME VARCHAR(50));"
    "CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, NAME VARCHAR(50), STATUS INT, KIND INT, OWNERID INT,"
    " C1 VARCHAR(50), C2 VARCHAR(50), C3 VARCHAR(50), C4 VARCHAR(50), PRICE REAL, QTY INT, NOTE TEXT);";
// The header texts of the peer's sheet, in the order of the columns of ITEMS. The loops in RunPeer
// run to a literal 12, which must stay the length of this array.
const char* const kColumns[] = {"ID", "NAME", "STATUS", "KIND",  "OWNERID", "C1",
                                "C2", "C3",   "C4",     "PRICE", "QTY",     "NOTE"};

// Builds the database both sides read. Each step runs only while ok still holds, so the first
// failure skips the rest and falls through to the message and the close.
bool MakeDatabase(const std::string& path, int records) {
    // A folder given on the command line may hold the database of an earlier run, on which CREATE
    // TABLE would fail.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    // The inserts share one transaction; without it SQLite would commit each row by itself, and
    // filling the table would take far longer.
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Owners 1 to 50 cover every value that i % 50 + 1 gives below, so each item's look-up finds a
    // name.
    for (int i = 1; ok && i <= 50; ++i) {
        std::string sql =
            "INSERT INTO OWNERS VALUES (" + std::to_string(i) + ", '所有者" + std::to_string(i) + "')";
        ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO ITEMS VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                                  nullptr) == SQLITE_OK;
    // Record 7, for example, becomes name 条目7, STATUS 2, KIND 2, OWNERID 8, C1 to C4 "text value
    // 49", PRICE 8.75 and QTY 7.
    for (int i = 1; ok && i <= records; ++i) {
        std::string name = "条目" + std::to_string(i), text = "text value " + std::to_string(i * 7);
        sqlite3_bind_int(insert, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, as name and text are rebuilt for each
        // record. The note further down is a literal that outlives the statement, so SQLITE_STATIC
        // spares the copy.
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, i % 3 + 1);
        sqlite3_bind_int(insert, 4, i % 2 + 1);
        sqlite3_bind_int(insert, 5, i % 50 + 1);
        for (int c = 6; c <= 9; ++c)
            sqlite3_bind_text(insert, c, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 10, i * 1.25);
        sqlite3_bind_int(insert, 11, i % 100);
        sqlite3_bind_text(insert, 12, "备注 note", -1, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // A stepped statement must be reset before it can be bound and run again. Bindings survive
        // the reset, but all twelve are set anew for each record.
        sqlite3_reset(insert);
    }
    // Finalizing comes before sqlite3_close, which refuses to close a connection that still has
    // statements. A null statement, left when an earlier step failed, is accepted.
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The message belongs to the connection, so it has to be read before the close.
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

// The SQL service, counting the reads asked of it, with values bound or without.
class CountingSQLServer : public COvAppSQLServer {
public:
    // Like the other overrides, this adds one to the counter and passes its arguments on
    // unchanged. The qualified call is needed: a plain one would come back to this override and
    // never end.
    int ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, int position, CString* error, int serverSide,
                         int execPosition) override {
        // Counted before the call, so a read that fails is counted too.
        ++statements;
        return COvAppSQLServer::ReadQueryRecords(sql, out, position, error, serverSide, execPosition);
    }
    int ReadQueryPageRecords(const wchar_t* sql, COXRecordSet* out, int* pageNo, int pageSize, int* pageCount,
                             int* recordCount, int position, CString* error, int serverSide,
                             int execPosition) override {
        ++statements;
        return COvAppSQLServer::ReadQueryPageRecords(sql, out, pageNo, pageSize, pageCount, recordCount,
                                                     position, error, serverSide, execPosition);
    }
    int ReadQueryRecord(const wchar_t* sql, COXObject* out, int position, CString* error) override {
        ++statements;
        return COvAppSQLServer::ReadQueryRecord(sql, out, position, error);
    }
    int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int position,
                         CString* error) override {
        ++statements;
        return COvAppSQLServer::ReadQueryRecords(sql, values, out, position, error);
    }
    // Counts one per call, however many rows the sink is handed.
    int ReadQueryRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, int position,
                      CString* error) override {
        ++statements;
        return COvAppSQLServer::ReadQueryRows(sql, values, sink, position, error);
    }
    int ReadQueryPageRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int* pageNo,
                             int pageSize, int* pageCount, int* recordCount, int position,
                             CString* error) override {
        ++statements;
        return COvAppSQLServer::ReadQueryPageRecords(sql, values, out, pageNo, pageSize, pageCount,
                                                     recordCount, position, error);
    }
    int ReadQueryRecord(const wchar_t* sql, const CStringArray& values, COXObject* out, int position,
                        CString* error) override {
        ++statements;
        return COvAppSQLServer::ReadQueryRecord(sql, values, out, position, error);
    }
    // Atomic, so that reads made from a job's thread can be counted while main resets and loads
    // the value in runOurs.
    std::atomic<long> statements{0};
};

// Answers the file question; notes the peak resident size at the marks.
class BenchGuiHost : public IGuiHost {
public:
    HWND GetMainWindow() override { return nullptr; }
    int IsWindow(HWND) override { return 0; }
    // Reports OK at once without showing anything, so the run needs nobody at the screen.
    int MessageBox(HWND, const wchar_t*, const wchar_t*, unsigned int) override { return IDOK; }
    // Gives back the path that runOurs sets before each round, and 1 for a file chosen.
    int ChooseFileToSave(const wchar_t*, const wchar_t*, const wchar_t*, CString& chosen) override {
        chosen = path;
        return 1;
    }
    // A mark is noted only when done hits it exactly, so a run of 20,000 records has just the
    // first one. VmHWM is the highest resident size the process has reached. Later rounds store
    // over earlier ones, and the last round's figures are printed.
    BOOL StepProgress(int, int done, const wchar_t*) override {
        if (done == 10000 || done == 50000 || done == 100000)
            peaks[done] = bench::StatusKb("VmHWM:");
        return TRUE;
    }
    CString path;
    std::map<int, long> peaks;
};

// Stands in for the export dialog: the model is left as the module filled it, and the result of
// its own Check is the answer. The message is dropped.
class AllFieldsUi : public DATAEXCHANGE::IExchangeUi {
public:
    int RunExportConfig(DATAEXCHANGE::COXExpExcelCfgModel& model) override {
        CString message;
        return model.Check(message);
    }
    int RunImportConfig(DATAEXCHANGE::COXImpExcelCfgModel&) override { return 0; }
    int OpenDocument(const wchar_t*, int) override { return 0; }
};

// The action instance from which the job gets its parameters: main fills params, and GetParams
// appends them to the caller's object. Release does nothing because the object lives on main's
// stack.
class ContextAct : public ISysActInst {
public:
    int InitProps(COXObject*) override { return 1; }
    void Release() override {}
    CString GetProp(const wchar_t*) override { return CString(); }
    void SetProp(const wchar_t*, const wchar_t*) override {}
    COXObject* GetProps() override { return &m_props; }
    int GetActInsID() override { return 90; }
    ISysAct* GetSysAct() override { return nullptr; }
    void GetParams(COXObject* out) override { out->Append(params); }
    CArray<ISysActDealer*>& GetDealers() override { return m_dealers; }
    COXObject params;

private:
    COXObject m_props;
    CArray<ISysActDealer*> m_dealers;
};

// The peer: the same statement, cached look-ups, the same cells. Not inlined, so that a profile
// can collect it apart (callgrind --toggle-collect).
[[gnu::noinline]] bool RunPeer(const std::string& db, const std::string& out) {
    // SQLite is used directly on the same database file, without the service, so the peer's reads
    // do not enter the statement count.
    sqlite3* handle = nullptr;
    if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK)
        return false;
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and writes earlier ones out.
    // Cells must therefore be written row by row with rising row numbers, as the loops below do; a
    // cell for an earlier row would be lost.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(out.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "EXPORTCONTENT");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    for (int c = 0; c < 12; ++c) {
        worksheet_set_column_pixels(sheet, c, c, 150, nullptr);
        worksheet_write_string(sheet, 0, c, kColumns[c], bold);
    }
    // Codes start at 1, so entry 0 is an empty filler. These texts must match the two
    // AddStatusDict calls in main, or the comparison of the workbooks fails.
    const char* statuses[] = {"", "新建", "处理中", "完成"};
    const char* kinds[] = {"", "甲", "乙"};
    std::map<int, std::string> owners;
    sqlite3_stmt* owner = nullptr;
    // Prepared once and rebound for each new owner; together with the map it makes at most 50
    // look-ups for any number of records.
    sqlite3_prepare_v2(handle, "SELECT ONAME FROM OWNERS WHERE OWNERID=?", -1, &owner, nullptr);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(handle, "SELECT * FROM ITEMS ORDER BY ID", -1, &rows, nullptr);
    lxw_row_t row = 1;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // For record 7 the codes 2, 2 and 8 turn into 处理中, 乙 and 所有者8, while the price is read as
        // the text "8.75" and written as the number 8.75.
        for (int c = 0; c < 12; ++c) {
            // SQLite returns null for a NULL column, which becomes an empty string. The pointer is
            // good only until the next step on this statement, hence the copy into value.
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, c));
            std::string value = text ? text : "";
            if (c == 2)
                value = statuses[std::atoi(value.c_str()) % 4];
            else if (c == 3)
                value = kinds[std::atoi(value.c_str()) % 3];
            else if (c == 4) {
                int id = std::atoi(value.c_str());
                auto found = owners.find(id);
                // An id without an owner is cached as well, with an empty name, so it is not asked
                // for again.
                if (found == owners.end()) {
                    sqlite3_bind_int(owner, 1, id);
                    std::string name;
                    if (sqlite3_step(owner) == SQLITE_ROW)
                        name = reinterpret_cast<const char*>(sqlite3_column_text(owner, 0));
                    // The reset follows the copy into name, since it ends the life of the text
                    // pointer, and it readies the statement for the next id.
                    sqlite3_reset(owner);
                    found = owners.emplace(id, name).first;
                }
                value = found->second;
            }
            // ID, PRICE and QTY go in as numbers, the rest as text. An empty text writes no cell
            // at all.
            if (c == 0 || c == 9 || c == 10)
                worksheet_write_number(sheet, row, c, std::atof(value.c_str()), nullptr);
            else if (!value.empty())
                worksheet_write_string(sheet, row, c, value.c_str(), nullptr);
        }
        ++row;
    }
    // Both statements go before the connection they belong to.
    sqlite3_finalize(rows);
    sqlite3_finalize(owner);
    sqlite3_close(handle);
    // The close is what assembles the .xlsx file and frees the workbook, so its result decides
    // whether the export succeeded.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// The first sheet's cells as text, row by row (the used rows and columns); false when the file
// does not open.
bool ReadCells(const std::string& path, std::vector<std::vector<CString>>& cells) {
    CAdoExcelFile book;
    if (!book.Open(CString::FromUtf8(path), 1, L""))
        return false;
    IAdoExcelSheet* sheet = book.GetSheet(0);
    if (!sheet)
        return false;
    // Sheet cells are numbered from 1 and the vectors from 0, hence the r - 1 and c - 1 below.
    // Every row gets the same number of columns, the sheet's used width.
    const int rows = sheet->GetUsedRowCount(), columns = sheet->GetUsedColumnCount();
    cells.assign(static_cast<size_t>(rows), std::vector<CString>(static_cast<size_t>(columns)));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            cells[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)] = sheet->GetCellValue(r, c);
    return true;
}

// Empty when both workbooks hold the same cells, else the first difference and the number of
// differing cells in each column that has any.
std::string CompareWorkbooks(const std::string& ours, const std::string& peer) {
    // Differing row or column counts end the comparison at once, as cells could no longer be
    // paired. Differing texts do not: the loop goes on, to count them by column.
    std::vector<std::vector<CString>> a, b;
    if (!ReadCells(ours, a))
        return "ours does not open: " + ours;
    if (!ReadCells(peer, b))
        return "the peer's does not open: " + peer;
    if (a.size() != b.size())
        return "rows: ours " + std::to_string(a.size()) + ", peer " + std::to_string(b.size());
    std::string first;
    std::map<size_t, long> byColumn;
    for (size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return "row " + std::to_string(r + 1) + " columns: ours " + std::to_string(a[r].size()) +
                   ", peer " + std::to_string(b[r].size());
        for (size_t c = 0; c < a[r].size(); ++c)
            if (a[r][c] != b[r][c]) {
                // Only the first difference is spelled out. Row and column are given from 1, as in
                // a spreadsheet, so row 1 is the header.
                if (first.empty())
                    first = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                            ": ours \"" + std::string(a[r][c].ToUtf8().GetString()) + "\", peer \"" +
                            std::string(b[r][c].ToUtf8().GetString()) + "\"";
                ++byColumn[c + 1];
            }
    }
    // Appends, say, "; column 3: 5 cells differ". The map is empty whenever first is, so equal
    // workbooks still give an empty string.
    for (const auto& [column, count] : byColumn)
        first += "; column " + std::to_string(column) + ": " + std::to_string(count) + " cells differ";
    return first;
}

// Loads one module and runs its InitApplicationModule, which must return 1. The library is not
// closed afterwards, because the application goes on using its code.
bool LoadModule(COXAppBase& app, const std::string& folder, const char* file) {
    // RTLD_NOW resolves every symbol at load, so one that is not found shows up here and not in
    // the middle of a timed round.
    void* module = dlopen((folder + "/" + file).c_str(), RTLD_NOW);
    auto init =
        module ? reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(module, "InitApplicationModule")) : nullptr;
    if (!init || init(&app, 0) != 1) {
        std::fprintf(stderr, "cannot load %s from %s: %s\n", file, folder.c_str(), dlerror());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    // Text that is not a number gives 0 from atoi and is raised to 1, so there is at least one
    // record and one round, and the medians are not taken of nothing.
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // The process id keeps runs at the same time out of each other's folder.
    std::filesystem::path folder = argc > 3 ? std::filesystem::path(argv[3])
                                            : std::filesystem::temp_directory_path() /
                                                  ("bench_datxch_export_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The modules are loaded from the folder of the executable, whatever the current directory is.
    const std::string programFolder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    const std::string db = (folder / "app.db").string();
    if (!MakeDatabase(db, records))
        return 1;

    COXAppBase app;
    if (!LoadModule(app, programFolder, "OvAppDBAMod.so") ||
        !LoadModule(app, programFolder, "OvComClient.so") ||
        !LoadModule(app, programFolder, "OvDatXchMod.so"))
        return 1;
    FakeTemplateMetadata metadata;
    CountingSQLServer service;
    COvPowerServer power;
    power.EnablePower(0);
    power.EnableDataLog(0);
    BenchGuiHost host;
    app.SetGuiHost(&host);
    app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
    app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &service);
    app.RegisterInterface(L"GUID_SYSPOWERSERVER", &power);
    DBCONNINFO info;
    info.DatabaseType = 4;
    // The service reads the very file that RunPeer opens by itself, so both sides export the same
    // rows.
    info.DBFilePath = CString::FromUtf8(db);
    service.SetAppDBConnInfo(0, &info);

    // Makes one field row of a template with a length of 50; the extra pairs are set last, so they
    // win over what FieldRow put there.
    auto field = [](int id, const wchar_t* name, int type,
                    std::initializer_list<std::pair<const wchar_t*, CString>> more) {
        COXObject row = FieldRow(id, name, type, 50);
        // The caption is the column name itself, as the peer writes kColumns into its header and
        // the comparison takes in that row too.
        row.SetAt(L"FieldChnName", name);
        for (const auto& [key, value] : more)
            row.SetAt(key, value);
        return row;
    };
    // The owners' template names its records by ONAME: the reference column's text.
    metadata.AddTemplate(
        Row({{L"SYSRESID", L"71"}, {L"SYSRESCODE", L"RES_OWNERS"}, {L"TABLENAME", L"OWNERS"}}),
        Row({{L"TABLENAME", L"OWNERS"}, {L"KEYFIELDNAME", L"OWNERID"}, {L"NameFieldName", L"ONAME"}}),
        {field(1, L"OWNERID", 2, {}), field(2, L"ONAME", 0, {})});
    // RefID ties a field to its source: 5 and 6 are the status dictionaries added below, and 71 is
    // the owners' template above. Changing an id on one side only would break the translation.
    metadata.AddTemplate(
        70, L"RES_ITEMS", L"ITEMS", L"ID",
        {field(1, L"ID", 2, {}), field(2, L"NAME", 0, {}),
         field(3, L"STATUS", 2, {{L"RefType", L"1"}, {L"RefID", L"5"}}),
         field(4, L"KIND", 2, {{L"RefType", L"1"}, {L"RefID", L"6"}}),
         field(5, L"OWNERID", 2, {{L"RefType", L"2"}, {L"RefID", L"71"}, {L"RefSQLExePos", L"1"}}),
         field(6, L"C1", 0, {}), field(7, L"C2", 0, {}), field(8, L"C3", 0, {}), field(9, L"C4", 0, {}),
         field(10, L"PRICE", 3, {}), field(11, L"QTY", 2, {}), field(12, L"NOTE", 4, {})});
    metadata.AddStatusDict(5, {{1, L"新建"}, {2, L"处理中"}, {3, L"完成"}});
    metadata.AddStatusDict(6, {{1, L"甲"}, {2, L"乙"}});

    // Null when nothing is registered under this name or the object is of another type; no round
    // can run then.
    auto* exchange = dynamic_cast<COvDatXchModExp*>(app.QueryInterface(L"GUID_OVDATAEXCHANGE"));
    if (!exchange)
        return 1;
    AllFieldsUi ui;
    exchange->SetExchangeUi(&ui);
    ContextAct act;
    // 70 is the id of the ITEMS template added above, and the statement is the same text that
    // RunPeer prepares. The order by ID matters, as the workbooks are compared row by row.
    act.params.SetAt(L"PAM_EXPORT_RESID", L"70");
    act.params.SetAt(L"PAM_EXPORTQUERYMETHOD", L"1");
    act.params.SetAt(L"PAM_EXPORTSQLQUERY", L"SELECT * FROM ITEMS ORDER BY ID");
    // Built once, after the parameters are set, and used for every round; only the target path
    // changes, through the host.
    CString context = app.BuildCurrentContext(nullptr, &act, nullptr, nullptr);

    std::vector<double> ours, peer;
    long statements = 0;
    bool failed = false;
    // Path and counter are set before the clock starts. Success is judged by the file being there,
    // and its contents are checked after the rounds.
    auto runOurs = [&](int round) {
        const std::filesystem::path file = folder / ("ours" + std::to_string(round) + ".xlsx");
        host.path = CString::FromUtf8(file.string());
        service.statements = 0;
        auto start = Clock::now();
        exchange->ActInvoke(L"CallExportRecordsToExcel", context);
        // ActInvoke alone would not do for the timing: the export runs as a job, and the clock may
        // stop only when that job has ended.
        exchange->WaitForJobs(0);
        ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        statements = service.statements.load();
        failed = failed || !std::filesystem::exists(file);
    };
    auto runPeer = [&](int round) {
        auto start = Clock::now();
        // After a failed export by our side the peer is skipped, but a time is still pushed, so
        // back() in the round's message has a value on both sides.
        failed = failed || !RunPeer(db, (folder / ("peer" + std::to_string(round) + ".xlsx")).string());
        peer.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    std::printf("%d records of 12 columns to .xlsx, %d rounds\n", records, rounds);
    // A failure ends the loop after the round it happened in.
    for (int r = 0; r < rounds && !failed; ++r) {
        if (r % 2 == 0) {
            runOurs(r);
            runPeer(r);
        } else {
            runPeer(r);
            runOurs(r);
        }
        std::printf("round %d (%s first): ours %.3f s, peer %.3f s\n", r + 1, r % 2 == 0 ? "ours" : "peer",
                    ours.back(), peer.back());
        std::fflush(stdout);
    }
    // The module holds a pointer to ui, a local of main, so it is taken back before any of the
    // returns below.
    exchange->SetExchangeUi(nullptr);
    if (failed) {
        std::fprintf(stderr, "bench_datxch_export: an export failed\n");
        return 1;
    }
    // Done outside the timed parts, on the files of round 0, which exist whatever the number of
    // rounds.
    const std::string difference =
        CompareWorkbooks((folder / "ours0.xlsx").string(), (folder / "peer0.xlsx").string());
    if (!difference.empty()) {
        std::fprintf(stderr, "bench_datxch_export: the workbooks differ: %s\n", difference.c_str());
        return 1;
    }
    std::printf("the workbooks hold the same cells (%d rows of 12 columns with the header)\n", records + 1);
    const double oursMedian = bench::Median(ours), peerMedian = bench::Median(peer);
    std::printf("ours: %.3f s (%.0f records/s), peer: %.3f s (medians of %d)\n", oursMedian,
                records / oursMedian, peerMedian, rounds);
    // The page count rounds up: 100,000 records make 5,000 pages, and 10,001 make 501. The
    // statement count is that of the last round.
    std::printf("statements asked of the SQL service in a round: %ld (pages of 20: %d)\n", statements,
                (records + 19) / 20);
    for (const auto& [done, kb] : host.peaks)
        std::printf("peak RSS at %d records: %ld kB\n", done, kb);
    std::printf("output sizes: ours %ju bytes, peer %ju bytes\n",
                static_cast<uintmax_t>(std::filesystem::file_size(folder / "ours0.xlsx")),
                static_cast<uintmax_t>(std::filesystem::file_size(folder / "peer0.xlsx")));
    // Only the folder made for this run is deleted, and not before the file sizes above are read.
    // The returns on failure leave it in place.
    if (argc <= 3)
        std::filesystem::remove_all(folder);
    // Peer 3.0 s against ours 2.0 s prints 1.500.
    std::printf("ratio: %.3f\n", peerMedian / oursMedian);
    return 0;
}
