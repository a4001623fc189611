// The world of the data-exchange tests: the record world (an application database in SQLite, the
// SQL service and client, fixture templates) with the module loaded by name and initialised, a
// GUI host that answers the file and progress questions, a scripted window seam, and act
// instances whose acts record the argument bags they receive.
//
// Templates: 70 "RES_ITEMS" over ITEMS (ID key, NAME the name field, STATUS a status dictionary
// of group 5, OWNERID a reference to template 71, TAGS a reference of kind 3) and 71 "RES_OWNERS"
// over OWNERS (OWNERID key, ONAME name field). Act instances: 81 before, 82 after, 83 done.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvDatXchMod/IExchangeUi.h"
#include "OvDatXchMod/OXExpExcelCfgModel.h"
#include "OvDatXchMod/OXImpExcelCfgModel.h"
#include "OvDatXchMod/OvDatXchModExp.h"
#include "OvSpiderSvr/SpiderServerWorld.h"
#include "common/FakeGuiHost.h"

// Answers the export dialog through a script; records the fields it was offered.
class ScriptedExchangeUi : public DATAEXCHANGE::IExchangeUi {
public:
    int RunExportConfig(DATAEXCHANGE::COXExpExcelCfgModel& model) override {
        offered.clear();
        for (int i = 0; i < model.GetFieldCount(); ++i)
            offered.push_back(model.GetCaption(i));
        if (onExport)
            onExport(model);
        CString message;
        if (!model.Check(message)) {
            messages.push_back(message);
            return 0;
        }
        return 1;
    }
    int RunImportConfig(DATAEXCHANGE::COXImpExcelCfgModel& model) override {
        importSheets.clear();
        for (int i = 0; i < model.GetSheetNames().GetCount(); ++i)
            importSheets.push_back(model.GetSheetNames()[i]);
        if (!onImport)
            return 0;
        onImport(model);
        CString message;
        if (!model.Check(message)) {
            messages.push_back(message);
            return 0;
        }
        return 1;
    }
    int OpenDocument(const wchar_t* path, int) override {
        std::lock_guard<std::mutex> lock(m_lock);
        opened.push_back(path);
        return 1;
    }
    std::vector<CString> Opened() {
        std::lock_guard<std::mutex> lock(m_lock);
        return opened;
    }

    // Changes the ticks before the check; null keeps every field ticked.
    std::function<void(DATAEXCHANGE::COXExpExcelCfgModel&)> onExport;
    // Chooses the sheet and columns of the import dialog; null cancels it.
    std::function<void(DATAEXCHANGE::COXImpExcelCfgModel&)> onImport;
    std::vector<CString> importSheets;
    std::vector<CString> offered;
    std::vector<CString> messages;

private:
    std::mutex m_lock;
    std::vector<CString> opened;
};

// Records each call (function and argument bag); a hook runs inside the call.
class BagRecorder : public CObject, public IActInvokeBase {
public:
    struct Call {
        CString function;
        COXObject args;
    };
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override {
        COXObject args;
        if (auto* context = dynamic_cast<ISysActInstContext*>(GetAppInterface()->CreateRuntimeObj(1020))) {
            if (context->InitFromXML(paramsXml))
                for (const wchar_t* key : kKeys) {
                    CString value = context->GetParam(key, 0);
                    if (!value.IsEmpty())
                        args.SetAt(key, value);
                }
            context->Release();
        }
        if (hook)
            hook(function, args);
        std::lock_guard<std::mutex> lock(m_lock);
        calls.push_back({function, args});
        m_changed.notify_all();
        return CString();
    }
    std::vector<Call> Calls(const wchar_t* function) {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.function == function)
                found.push_back(call);
        return found;
    }
    // Waits (bounded against hangs) until some call of the function has been made.
    bool WaitFor(const wchar_t* function) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
            for (const Call& call : calls)
                if (call.function == function)
                    return true;
            return false;
        });
    }

    static constexpr const wchar_t* kKeys[] = {
        L"PAM_EXPORTRESID",  L"PAM_IMPORTRESID", L"PAM_RESPOSITION",       L"PAM_CARDRUNTIMEPROP",
        L"PAM_RESINSTPROPS", L"PAM_RESINSTID",   L"PAM_EXPORTRECORDCOUNT", L"PAM_IMPORTRECORDCOUNT"};
    std::function<void(const CString& function, const COXObject& args)> hook;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Call> calls;
};

class DatXchWorld : public RecordWorld {
protected:
    void SetUp() override {
        RecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetGuiHost(&host);
        m_module = OpenModule("OvDatXchMod.so");
        ASSERT_NE(m_module, nullptr);
        auto init = ModuleExport<InitModuleFunc>(m_module, "InitApplicationModule");
        ASSERT_NE(init, nullptr);
        ASSERT_EQ(init(&app, 0), 1);
        exchange = dynamic_cast<COvDatXchModExp*>(app.QueryInterface(L"GUID_OVDATAEXCHANGE"));
        ASSERT_NE(exchange, nullptr);
        exchange->SetExchangeUi(&ui);
        app.RegisterInterface(L"GUID_TESTACTS", &acts);
        for (auto [id, function] : {std::pair{81, L"Before"}, {82, L"After"}, {83, L"Done"}}) {
            auto inst = std::make_unique<NamedActInst>();
            inst->id = id;
            inst->act.interfaceName = L"GUID_TESTACTS";
            inst->act.function = function;
            metadata.actInsts[id] = inst.get();
            m_insts.push_back(std::move(inst));
        }
        Exec(L"CREATE TABLE OWNERS (OWNERID INT PRIMARY KEY, ONAME VARCHAR(50))");
        metadata.AddTemplate(
            TemplateRow(71, L"RES_OWNERS", L"所有者", L"OWNERS"), DictRow(L"OWNERS", L"OWNERID", L"ONAME"),
            {Field(1, L"OWNERID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"ONAME", 0, 50)});
        Exec(
            L"CREATE TABLE ITEMS (ID INT PRIMARY KEY, NAME VARCHAR(50), STATUS INT, OWNERID INT, TAGS "
            L"VARCHAR(50))");
        metadata.AddTemplate(
            TemplateRow(70, L"RES_ITEMS", L"条目", L"ITEMS"), DictRow(L"ITEMS", L"ID", L"NAME"),
            {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}, {L"FieldChnName", L"编号"}}),
             Field(2, L"NAME", 0, 50, {{L"FieldChnName", L"名称"}, {L"IsNotNull", L"1"}}),
             Field(3, L"STATUS", 2, 0, {{L"FieldChnName", L"状态"}, {L"RefType", L"1"}, {L"RefID", L"5"}}),
             Field(4, L"OWNERID", 2, 0,
                   {{L"FieldChnName", L"所有者"},
                    {L"RefType", L"2"},
                    {L"RefID", L"71"},
                    {L"RefSQLExePos", L"1"}}),
             Field(5, L"TAGS", 0, 50, {{L"FieldChnName", L"标签"}, {L"RefType", L"3"}, {L"RefID", L"4"}})});
        metadata.AddStatusDict(5, {{1, L"open"}, {2, L"closed"}});
    }
    void TearDown() override {
        if (exchange) {
            exchange->WaitForJobs(1);
            exchange->SetExchangeUi(nullptr);
        }
        for (auto& inst : m_insts)
            metadata.actInsts.erase(inst->id);
        RecordWorld::TearDown();
    }

    // Owners 1 "O'Neil" and 2 "李四"; items 1..count: NAME "item<n>", STATUS 1 or 2, OWNERID 1 or 2.
    void AddItems(int count) {
        Exec(L"INSERT INTO OWNERS VALUES (1, 'O''Neil')");
        Exec(L"INSERT INTO OWNERS VALUES (2, '李四')");
        Exec(L"BEGIN");
        for (int i = 1; i <= count; ++i) {
            CString sql;
            sql.Format(L"INSERT INTO ITEMS VALUES (%d, 'item%d', %d, %d, '1,2')", i, i, i % 2 + 1, i % 2 + 1);
            Exec(sql);
        }
        Exec(L"COMMIT");
    }

    // The context document of an act instance with the parameters.
    CString Context(const Params& params) {
        NamedActInst inst;
        inst.id = 90;
        for (const auto& [name, value] : params)
            inst.params.SetAt(name, value);
        return app.BuildCurrentContext(nullptr, &inst, nullptr, nullptr);
    }
    // Runs the action and waits for the job it started.
    CString Export(const Params& params, const wchar_t* action = L"CallExportRecordsToExcel") {
        CString answer = exchange->ActInvoke(action, Context(params));
        exchange->WaitForJobs(0);
        return answer;
    }
    static Params ExportParams(Params more = {}) {
        Params params{{L"PAM_EXPORT_RESID", L"70"},
                      {L"PAM_EXPORTQUERYMETHOD", L"1"},
                      {L"PAM_EXPORTSQLQUERY", L"SELECT * FROM ITEMS ORDER BY ID"},
                      {L"PAM_BEFOREEXPORTACTINSIDS", L"81"},
                      {L"PAM_AFTEREXPORTACTINSIDS", L"82"},
                      {L"PAM_ONEXPORTDONEACTINSIDS", L"83"}};
        params.insert(params.end(), more.begin(), more.end());
        return params;
    }

    // The cells of the first sheet of a workbook, read by class 1040; row 0 is the header.
    std::vector<std::vector<CString>> ReadSheet(const std::filesystem::path& path) {
        std::vector<std::vector<CString>> rows;
        auto* file = dynamic_cast<IAdoExcelFile*>(app.CreateRuntimeObj(1040));
        if (!file)
            return rows;
        CString error;
        if (file->Open(CString::FromUtf8(path.string().c_str()), 1, L"", &error)) {
            if (IAdoExcelSheet* sheet = file->GetSheet(0)) {
                int firstRow = sheet->GetFirstUsedRow(), firstColumn = sheet->GetFirstUsedColumn();
                for (int r = 0; r < sheet->GetUsedRowCount(); ++r) {
                    std::vector<CString> row;
                    for (int c = 0; c < sheet->GetUsedColumnCount(); ++c)
                        row.push_back(sheet->GetCellValue(firstRow + r, firstColumn + c));
                    rows.push_back(row);
                }
            }
            file->Close();
        }
        file->Release();
        return rows;
    }
    std::filesystem::path OutPath(const char* name) const { return m_folder.path() / name; }
    CString Out(const char* name) const { return CString::FromUtf8(OutPath(name).string().c_str()); }

    FakeGuiHost host;
    ScriptedExchangeUi ui;
    BagRecorder acts;
    COvDatXchModExp* exchange = nullptr;

private:
    void* m_module = nullptr;
    std::vector<std::unique_ptr<NamedActInst>> m_insts;
};
