// Which rows an export takes, and what it tells at its end. An export of chosen ids once took the
// one row a plain click had chosen, silently, into a file named as typed (no extension): now every
// record is proposed unless more than one row was chosen, the workbook's extension is added and
// the end is told in a message box, a failure too.
#include <gtest/gtest.h>

#include "DatXchWorld.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoPlatform/core/Format.h"

namespace {

class ExportRowChoiceTest : public DatXchWorld {};
// The search's condition is read by each engine.
class ExportSearchTest : public DatXchWorld {};

TEST_P(ExportRowChoiceTest, ChosenRowsOrEveryRecord) {
    AddItems(6);
    struct Row {
        const char* name;
        const wchar_t* ids;
        int exportAll;  // -1: the model's proposal
        bool proposedAll;
        size_t written;
        int chosen;  // the rows the dialog offers as chosen
    } rows[] = {
        {"one clicked row proposes every record", L"3", -1, true, 6, 1},
        {"the one row when the user keeps it", L"3", 0, true, 1, 1},
        {"several chosen rows are proposed", L"3,5", -1, false, 2, 2},
        {"every record over chosen rows", L"3,5", 1, false, 6, 2},
        {"no chosen row: every record", L"", -1, true, 6, 0},
        {"a macro left unexpanded chooses no row", L"@SELECTEDINSTIDS@", 0, true, 0, 0},
    };
    int file = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "rows" + std::to_string(++file) + ".xls";
        host.savePath = Out(name.c_str());
        bool proposed = false;
        ui.onExport = [&](DATAEXCHANGE::COXExpExcelCfgModel& model) {
            EXPECT_TRUE(model.IsAllOffered());
            EXPECT_EQ(model.GetChosenRows(), row.chosen);
            proposed = model.GetExportAll();
            if (row.exportAll >= 0)
                model.SetExportAll(row.exportAll == 1);
        };
        Export(
            {{L"PAM_EXPORT_RESID", L"70"}, {L"PAM_EXPORTQUERYMETHOD", L"0"}, {L"PAM_EXPORTINSIDS", row.ids}});
        EXPECT_EQ(proposed, row.proposedAll);
        EXPECT_EQ(ReadSheet(OutPath(name.c_str())).size(), row.written + 1);
    }
}

// 全部记录 while the grid shows a search: the grid hands the condition its rows were read with
// (by registry id, "PAM_EXPORTFILTERID"), and every record the search found is exported, over
// several pages, its values bound. The whole sheet went before. A condition of another
// template's grid or an empty one (the grid after 全部) leaves every record. The export side only of
// a grid of its own statement: the condition in the form the list keeps (the statement, a line
// end, ") q)"), its ORDER BY inside, is read on both engines; which statements get one is the
// list's, tested with the list.
TEST_P(ExportSearchTest, EveryRecordOfTheGridsSearch) {
    AddItems(60);
    COXObject shown;
    const int shownId = COXObjectRegistry::Register(&shown);
    struct Row {
        const char* name;
        const wchar_t* resId;
        const wchar_t* filter;
        std::vector<const wchar_t*> values;
        bool searched;
        std::vector<CString> ids;  // empty: every record
    } rows[] = {
        {"a search with bound values", L"70", L"t.ID > ? AND STATUS = ?", {L"10", L"1"}, true, {}},
        {"a search with no values", L"70", L"ID <= 3", {}, true, {L"1", L"2", L"3"}},
        {"the rows of the grid's own statement",
         L"70",
         L"ID IN (SELECT q.ID FROM (SELECT ID,NAME FROM ITEMS WHERE ID>57 ORDER BY NAME DESC\n) q)",
         {},
         true,
         {L"58", L"59", L"60"}},
        {"another template's grid", L"71", L"ID <= 3", {}, false, {}},
        {"the grid shows every record", L"70", L"", {}, false, {}},
    };
    std::vector<CString> even;  // the search with bound values: STATUS 1 is every even id
    for (int id = 12; id <= 60; id += 2)
        even.push_back(COXStringHelper::toString(id));
    rows[0].ids = even;
    std::vector<CString> every;
    for (int id = 1; id <= 60; ++id)
        every.push_back(COXStringHelper::toString(id));
    int file = 0;
    for (const Row& row : rows) {
        shown.RemoveAll();
        shown.SetAt(L"PAM_RESID", row.resId);
        shown.SetAt(L"PAM_SQLFILTER", row.filter);
        shown.SetAt(L"PAM_SQLFILTERVALUECOUNT",
                    COXStringHelper::toString(static_cast<int>(row.values.size())));
        for (size_t i = 0; i < row.values.size(); ++i)
            shown.SetAt(CString(FormatText(L"PAM_SQLFILTERVALUE%d", static_cast<int>(i) + 1)), row.values[i]);
        // The HTML table reads page by page; the workbook streams the pages after the first.
        for (const char* extension : {".xls", ".xlsx"}) {
            SCOPED_TRACE(std::string(row.name) + extension);
            const std::string name = "searched" + std::to_string(++file) + extension;
            host.savePath = Out(name.c_str());
            bool searched = false;
            ui.onExport = [&](DATAEXCHANGE::COXExpExcelCfgModel& model) {
                searched = model.IsAllSearched();
                model.SetExportAll(true);
            };
            Export({{L"PAM_EXPORT_RESID", L"70"},
                    {L"PAM_EXPORTQUERYMETHOD", L"0"},
                    {L"PAM_EXPORTINSIDS", L"3"},
                    {L"PAM_EXPORTFILTERID", COXStringHelper::toString(shownId)}});
            EXPECT_EQ(searched, row.searched);
            std::vector<std::vector<CString>> sheet = ReadSheet(OutPath(name.c_str()));
            std::vector<CString> ids;
            for (size_t r = 1; r < sheet.size(); ++r)
                ids.push_back(sheet[r].empty() ? CString() : sheet[r][0]);
            EXPECT_EQ(ids, row.ids.empty() ? every : row.ids);
        }
    }
    COXObjectRegistry::Unregister(shownId);
}

TEST_P(ExportRowChoiceTest, TheEndSaysHowManyRecordsWentToWhichFile) {
    AddItems(4);
    // Typed without an extension: the workbook's is added.
    host.savePath = Out("typed");
    Export(ExportParams());
    EXPECT_FALSE(std::filesystem::exists(OutPath("typed")));
    EXPECT_EQ(ReadSheet(OutPath("typed.xlsx")).size(), 5u);
    auto boxes = host.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"已导出4条记录到文件:" + Out("typed.xlsx"));
    EXPECT_EQ(boxes[0].style & MB_ICONERROR, 0u);

    // A file that cannot be made: the failure is told.
    host.savePath = Out("no-such-folder/out.xls");
    Export(ExportParams());
    boxes = host.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, L"导出到Excel文件失败:" + Out("no-such-folder/out.xls"));
    EXPECT_NE(boxes[1].style & MB_ICONERROR, 0u);

    // Texts longer than a workbook cell holds are cut in the file: the end says how many, where it
    // said only that every record was exported. The HTML table holds them whole.
    Exec(L"UPDATE ITEMS SET NAME = printf('%.40000c', 'x') WHERE ID IN (2, 4)");
    const struct {
        const char* file;
        const wchar_t* more;
    } ends[] = {
        {"long.xlsx", L"\n其中2个文本超过单元格上限32767个字符,只导出了前面部分(以…结尾)"},
        {"long.xls", L""},
    };
    for (const auto& end : ends) {
        host.savePath = Out(end.file);
        Export(ExportParams());
        boxes = host.Boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, L"已导出4条记录到文件:" + Out(end.file) + end.more) << end.file;
        EXPECT_EQ(boxes.back().style & MB_ICONERROR, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, ExportRowChoiceTest, ::testing::Values(Engine::SQLite), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, ExportSearchTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
