// The export and import dialogs under a display, driven through their real widgets while they
// run modally through the module's wx window seam, and the progress window of an export job
// whose Cancel stops the job. Error boxes are the wx GUI host's; a modal hook answers them and
// keeps their texts.
#include <gtest/gtest.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
// The generic box needs the message dialog's base first.
#include <wx/generic/msgdlgg.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <xlsxwriter.h>

#include <atomic>
#include <fstream>
#include <string>

#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/pages/IDocumentLauncher.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvDatXchMod/DatXchWorld.h"
#include "OvDatXchMod/ui/ExchangeWxUi.h"
#include "OvDatXchMod/ui/OXExpExcelCfgDlg.h"
#include "OvDatXchMod/ui/OXImpExcelCfgDlg.h"
#include "common/ServiceCaches.h"
#include "common/WxTestSupport.h"

namespace {

using DATAEXCHANGE::COXExpExcelCfgDlg;
using DATAEXCHANGE::COXImpExcelCfgDlg;

// Answers every message box without showing it and keeps its text; other dialogs show.
class BoxAnswers : public wxModalDialogHook {
public:
    // Registered for as long as the object lives. wx keeps a plain pointer to the hook, so the
    // destructor has to take it out again before the memory goes.
    BoxAnswers() { Register(); }
    ~BoxAnswers() override { Unregister(); }
    // The return value decides what ShowModal does: wxID_NONE lets the dialog run as usual, while
    // another value becomes ShowModal's result without a window appearing. The cast picks out wx's
    // generic message box, so the configuration dialogs under test pass through and a box is
    // answered with OK at once. The caller that raised the box continues in the same call.
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        texts.push_back(FromWx(box->GetMessage()));
        return wxID_OK;
    }
    // Pure virtual in wx, so it needs a body. It is called for dialogs that really ran, and
    // nothing has to be undone for those.
    void Exit(wxDialog*) override {}
    std::vector<CString> texts;
};

// The wx host with the save question answered by the test.
class SavingWxHost : public COXWxGuiHost {
public:
    // An empty savePath gives 0, the answer of a question without a chosen file. A test that
    // exports sets savePath before it starts the job.
    int ChooseFileToSave(const wchar_t*, const wchar_t*, const wchar_t*, CString& path) override {
        path = savePath;
        return savePath.IsEmpty() ? 0 : 1;
    }
    CString savePath;
};

// Takes the first top-level window of the type that is visible. A dialog that is built but not
// shown yet, or already ended and hidden, does not count, and then the result is null.
template <class Dialog>
Dialog* ShownDialog() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsShown())
            return dialog;
    return nullptr;
}

// Sends the button's event straight to its handler, without the mouse. The command event climbs
// from the button to the dialog, and its handler has finished when this returns, including a
// message box that the hook answers. The ASSERT leaves only this function, so the caller's steps
// go on after a missing button.
void Click(wxWindow* dialog, int id) {
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Saves the window into the folder of ORVO_SCREENSHOT_DIR when it is set.
void Screenshot(wxWindow* window, const wchar_t* name) {
    const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
    if (!folder || !*folder)
        return;
    // Raised and repainted first, since the picture should show the window uncovered and with its
    // present contents.
    window->Raise();
    window->Refresh();
    // Handling events and painting can queue further layout or paint events, so one round may not
    // be enough.
    for (int round = 0; round < 4; ++round) {
        PumpSettled();
        window->Update();
    }
    CString path = CString::FromUtf8(folder) + L"/" + name;
    EXPECT_TRUE(SaveWindowPng(window, path.GetString())) << path.ToUtf8().GetString();
}

using Sheet = std::vector<std::vector<std::string>>;

// Writes each cell as a string, row 0 being the header row. The sheets are added in the order of
// the vector, so their indexes there are the ones a test expects in the sheet choice.
void WriteWorkbook(const std::filesystem::path& path,
                   const std::vector<std::pair<std::string, Sheet>>& sheets) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    ASSERT_NE(workbook, nullptr);
    for (const auto& [name, rows] : sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                       rows[r][c].c_str(), nullptr);
    }
    // The library assembles the file and frees the workbook on close, so a path that cannot be
    // written shows up here and not at workbook_new.
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

}  // namespace

class ExchangeDialogsWindowTest : public DatXchWorld {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once and keeps gtest from running the test body.
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        ResetGuiWaits();
        DatXchWorld::SetUp();
        // A skip or a fatal failure inside the base's SetUp only ends that function, so it has to
        // be asked for here before the setup goes on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The application gets a pointer to a member of the fixture. The member is still there
        // when TearDown runs, as gtest destroys the fixture after it.
        app.SetGuiHost(&wxHost);
    }
    void TearDown() override {
        DatXchWorld::TearDown();
        ResetGuiWaits();
    }

    // The template's fields of the names, in order.
    std::vector<ISysTableField*> Fields(std::initializer_list<const wchar_t*> names) {
        // The order matters to the callers: the dialogs list the fields as they were added, so
        // {NAME, TAGS} makes NAME row 0 and TAGS row 1. Without the resource the failure is
        // recorded and the vector stays empty.
        std::vector<ISysTableField*> fields;
        IResObject* res = GetClientObject()->GetResObject(70, 0, nullptr);
        EXPECT_NE(res, nullptr);
        if (res)
            for (const wchar_t* name : names)
                fields.push_back(res->GetTableFields()->GetFieldByName(name));
        return fields;
    }

    // Runs the steps once the dialog shows; whatever they leave, the dialog then ends as cancelled.
    template <class Dialog>
    void DriveWhenShown(std::function<void(Dialog*)> steps) {
        // Must be called before the dialog is run: the call only queues the steps, and the modal
        // loop of RunExportConfig or RunImportConfig takes them up. The function object is copied
        // because this method returns long before that. What the steps capture by reference are
        // locals of the test, which stay valid while the test is blocked in the modal run.
        wxTheApp->CallAfter([steps] {
            Dialog* dialog = nullptr;
            // The queued call may come before the dialog is visible, so events are pumped until it
            // is found. If that fails, the failure is recorded and the steps are left out.
            EXPECT_TRUE(PumpUntil([&] { return (dialog = ShownDialog<Dialog>()) != nullptr; }));
            if (!dialog)
                return;
            // A failed ASSERT in the steps returns from their lambda only, so control comes back
            // here and the dialog can still be ended.
            steps(dialog);
            // The steps may have closed the dialog with OK or Cancel. It is therefore looked up
            // again among the shown windows before the pointer is used. Without this EndModal,
            // steps that stop early would leave the modal loop running and the test would hang.
            if (ShownDialog<Dialog>() == dialog && dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        });
    }

    SavingWxHost wxHost;
    DATAEXCHANGE::CExchangeWxUi wxUi;
    // Hooks in with the fixture and out with it. gtest builds a new fixture for each test, so the
    // texts start empty and their indexes count the boxes of one test.
    BoxAnswers boxes;
};

// Goes from all ticked to none, to a refused OK, to all ticked again and an accepted OK. The steps
// run inside RunExportConfig, so the checks after it see the model as the accepted dialog left it.
TEST_P(ExchangeDialogsWindowTest, ExportDialogClearsTicksAndRefusesAnEmptyChoice) {
    EXPECT_EQ(DATAEXCHANGE::GetWxExchangeUi() != nullptr, true) << "a wx application runs";
    DATAEXCHANGE::COXExpExcelCfgModel model;
    for (ISysTableField* field : Fields({L"ID", L"NAME", L"STATUS", L"OWNERID", L"TAGS"}))
        model.AddField(field);
    model.Load();
    // Starts false, so that the test also fails when the steps do not get as far as the refused
    // OK.
    bool stayedOpen = false;
    DriveWhenShown<COXExpExcelCfgDlg>([&](COXExpExcelCfgDlg* dialog) {
        wxCheckListBox* list = dialog->GetFieldList();
        ASSERT_EQ(list->GetCount(), 5u);
        // Index 1 is NAME, the second field added; the list shows its caption and not the field
        // name.
        EXPECT_EQ(FromWx(list->GetString(1)), L"名称");
        for (unsigned int i = 0; i < list->GetCount(); ++i)
            EXPECT_TRUE(list->IsChecked(i)) << i;
        Click(dialog, COXExpExcelCfgDlg::IDC_CLEARALL);
        for (unsigned int i = 0; i < list->GetCount(); ++i)
            EXPECT_FALSE(list->IsChecked(i)) << i;
        Click(dialog, COXExpExcelCfgDlg::IDC_OK);
        // Lets a close that was only queued take effect, otherwise the check for the open dialog
        // could pass too early.
        PumpPending();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], L"至少选择一个字段作导出");
        stayedOpen = ShownDialog<COXExpExcelCfgDlg>() == dialog;
        Click(dialog, COXExpExcelCfgDlg::IDC_TICKALL);
        for (unsigned int i = 0; i < list->GetCount(); ++i)
            EXPECT_TRUE(list->IsChecked(i)) << i;
        Screenshot(dialog, L"export-dialog-base.png");
        Click(dialog, COXExpExcelCfgDlg::IDC_OK);
    });
    EXPECT_EQ(wxUi.RunExportConfig(model), 1);
    EXPECT_TRUE(stayedOpen) << "the refused OK keeps the dialog open";
    // Five fields ticked at the accepted OK give five entries; the earlier clearing leaves no
    // trace in the map.
    EXPECT_EQ(model.GetFieldMap().GetCount(), 5);
    EXPECT_EQ(model.GetFieldMap().GetValue(L"OWNERID"), L"1");
}

// Walks one dialog through a sheet change and back, a column taken away, a refused OK, a resize
// and an accepted OK. The model is read along the way to show that choices reach it at once and
// not only with OK.
TEST_P(ExchangeDialogsWindowTest, ImportDialogSwitchesSheetsAndAsksForRequiredColumns) {
    Sheet first{{"Name", "Tags"}, {"n1", "t1"}, {"n2", "t2"}, {"n3", "t3"}};
    auto path = OutPath("two.xlsx");
    WriteWorkbook(path, {{"first", first}, {"second", {{"Other"}, {"o1"}}}});
    DATAEXCHANGE::COXImpExcelCfgModel model;
    for (ISysTableField* field : Fields({L"NAME", L"TAGS"}))
        model.AddField(field);
    model.SetWorkbookPath(CString::FromUtf8(path.string()));
    ASSERT_EQ(model.Load(), 1);

    // Chooses the column of a field row through the grid's own editor.
    auto chooseColumn = [](wxGrid* grid, int row, const wxString& header) {
        // The edit control opens on the cell of the grid cursor, so the cursor has to be moved
        // first.
        grid->SetGridCursor(row, 1);
        grid->EnableCellEditControl();
        ASSERT_TRUE(grid->IsCellEditControlShown());
        // GetCellEditor hands out a counted reference, which DecRef gives back. The grid keeps its
        // own, so the control stays usable after that.
        wxGridCellEditor* editor = grid->GetCellEditor(row, 1);
        auto* combo = dynamic_cast<wxComboBox*>(editor->GetControl());
        editor->DecRef();
        ASSERT_NE(combo, nullptr);
        // The second argument makes the search case-sensitive: the list has to hold the header
        // exactly as written. An empty header looks for the empty entry, which takes the column
        // back.
        int index = combo->FindString(header, true);
        ASSERT_NE(index, wxNOT_FOUND) << header;
        // SetSelection raises no event. The choice reaches the cell, and through it the model,
        // when the edit control is closed in the next line.
        combo->SetSelection(index);
        grid->DisableCellEditControl();
    };
    bool stayedOpen = false;
    DriveWhenShown<COXImpExcelCfgDlg>([&](COXImpExcelCfgDlg* dialog) {
        wxListCtrl* preview = dialog->GetPreview();
        wxGrid* grid = dialog->GetFieldGrid();
        wxChoice* sheets = dialog->GetSheetChoice();
        // Taken first: under Xvfb without a window manager the screen is not always drawn again
        // after the editors and boxes below (each test runs in a process of its own under ctest).
        Screenshot(dialog, L"import-dialog.png");
        EXPECT_EQ(FromWx(dialog->GetPrompt()->GetLabel()), L"请选择一个需要导入的EXCEL表单:");
        EXPECT_EQ(dialog->GetPrompt()->GetForegroundColour(), wxColour(0, 220, 0));
        ASSERT_EQ(sheets->GetCount(), 2u);
        EXPECT_EQ(sheets->GetSelection(), 0);
        ASSERT_EQ(preview->GetColumnCount(), 2);
        ASSERT_EQ(preview->GetItemCount(), 3);
        // The rows n1, n2, n3 appear as n3, n2, n1, so item 2 is the first data row and its second
        // column holds t1.
        EXPECT_EQ(FromWx(preview->GetItemText(0, 0)), L"n3") << "the last row read is at the top";
        EXPECT_EQ(FromWx(preview->GetItemText(2, 1)), L"t1");
        // The required name row: red on light cyan, its caption bold.
        ASSERT_EQ(grid->GetNumberRows(), 2);
        EXPECT_EQ(FromWx(grid->GetCellValue(0, 0)), L"名称");
        EXPECT_EQ(grid->GetCellTextColour(0, 0), wxColour(255, 0, 0));
        EXPECT_EQ(grid->GetCellBackgroundColour(0, 1), wxColour(204, 247, 247));
        EXPECT_EQ(grid->GetCellFont(0, 0).GetWeight(), wxFONTWEIGHT_BOLD);
        // TAGS may stay empty, so its row must not carry the colour of a required field.
        EXPECT_NE(grid->GetCellTextColour(1, 0), wxColour(255, 0, 0));

        // The second sheet: its preview and its header names as the choices.
        chooseColumn(grid, 1, "Tags");
        // Setting the selection from code sends no wxEVT_CHOICE, so the dialog would not notice.
        // The event is made by hand with the index a user's choice would carry.
        sheets->SetSelection(1);
        wxCommandEvent chosen(wxEVT_CHOICE, sheets->GetId());
        chosen.SetEventObject(sheets);
        chosen.SetInt(1);
        sheets->GetEventHandler()->ProcessEvent(chosen);
        // The second sheet has the header Other and one data row: one column and one item, with
        // nothing left over from the first sheet.
        EXPECT_EQ(preview->GetColumnCount(), 1);
        EXPECT_EQ(preview->GetItemCount(), 1);
        EXPECT_EQ(FromWx(preview->GetItemText(0, 0)), L"o1");
        EXPECT_EQ(FromWx(grid->GetCellValue(1, 1)), L"") << "a new sheet clears the chosen columns";
        EXPECT_EQ(model.GetSheetName(), L"second");
        chooseColumn(grid, 1, "Other");
        EXPECT_EQ(model.GetColumn(1), L"Other");

        sheets->SetSelection(0);
        // The same event object is sent again, so its index has to follow the new selection.
        chosen.SetInt(0);
        sheets->GetEventHandler()->ProcessEvent(chosen);
        EXPECT_EQ(preview->GetItemCount(), 3);
        // Headers equal to the fields' names choose their columns; the name's is taken back.
        EXPECT_EQ(FromWx(grid->GetCellValue(0, 1)), L"Name");
        EXPECT_EQ(FromWx(grid->GetCellValue(1, 1)), L"Tags");
        // NAME loses its column here to prepare the refused OK below, while TAGS keeps one. The
        // box can then only be about NAME.
        chooseColumn(grid, 0, "");
        EXPECT_EQ(model.GetColumn(0), L"");
        chooseColumn(grid, 1, "Tags");
        EXPECT_EQ(model.GetColumn(1), L"Tags");

        // The required field without a column blocks OK with its caption.
        Click(dialog, COXImpExcelCfgDlg::IDC_OK);
        PumpPending();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], L"您必须为字段 名称 选择一个EXCEL字段,该字段不允许为空");
        stayedOpen = ShownDialog<COXImpExcelCfgDlg>() == dialog;
        // With the column back, the OK at the end of the steps is accepted.
        chooseColumn(grid, 0, "Name");

        // A resize: the choice and the grid widen, the preview grows both ways, OK and Cancel keep
        // their distance from the bottom-right corner.
        wxWindow* ok = dialog->FindWindow(COXImpExcelCfgDlg::IDC_OK);
        wxWindow* cancel = dialog->FindWindow(COXImpExcelCfgDlg::IDC_CANCEL);
        // Measures from the button's right and bottom edge to the client area's. With a client
        // width of 500 and a right edge at 479 the distance is 21; after widening by 120 a button
        // that moves along has 620 - 599 = 21 again.
        auto fromCorner = [&](wxWindow* button) {
            wxSize client = dialog->GetClientSize();
            wxRect rect = button->GetRect();
            return wxSize(client.x - rect.GetRight(), client.y - rect.GetBottom());
        };
        wxSize okCorner = fromCorner(ok), cancelCorner = fromCorner(cancel);
        wxSize sheetsSize = sheets->GetSize(), gridSize = grid->GetSize(), previewSize = preview->GetSize();
        wxPoint promptAt = dialog->GetPrompt()->GetPosition();
        // The two amounts differ, so a width applied to a height would show in the checks.
        dialog->SetClientSize(dialog->GetClientSize() + wxSize(120, 90));
        dialog->Layout();
        // The new sizes may arrive only with later events, so the preview's height is awaited
        // before the others are compared.
        EXPECT_TRUE(PumpUntil([&] { return preview->GetSize().y == previewSize.y + 90; }));
        EXPECT_EQ(fromCorner(ok), okCorner);
        EXPECT_EQ(fromCorner(cancel), cancelCorner);
        EXPECT_EQ(sheets->GetSize().x, sheetsSize.x + 120);
        EXPECT_EQ(grid->GetSize().x, gridSize.x + 120);
        // The grid keeps its height; the whole 90 goes to the preview.
        EXPECT_EQ(grid->GetSize().y, gridSize.y);
        EXPECT_EQ(preview->GetSize().x, previewSize.x + 120);
        EXPECT_EQ(dialog->GetPrompt()->GetPosition(), promptAt);

        Click(dialog, COXImpExcelCfgDlg::IDC_OK);
    });
    EXPECT_EQ(wxUi.RunImportConfig(model), 1);
    EXPECT_TRUE(stayedOpen) << "the refused OK keeps the dialog open";
    // Sheet and columns are those chosen last, after the way through the second sheet. The map
    // leads from the field name to the header text.
    EXPECT_EQ(model.GetSheetName(), L"first");
    EXPECT_EQ(model.GetFieldMap().GetCount(), 2);
    EXPECT_EQ(model.GetFieldMap().GetValue(L"NAME"), L"Name");
    EXPECT_EQ(model.GetFieldMap().GetValue(L"TAGS"), L"Tags");
}

// A column name typed into the choice cell and ended with Enter was not taken: the cell's combo
// box took no keys. Typed in another case, the name takes the header's spelling.
TEST_P(ExchangeDialogsWindowTest, ImportDialogTakesATypedColumn) {
    // The headers differ from the field names, so no column is chosen beforehand and what the
    // model holds in the end comes from the typing.
    auto path = OutPath("typed.xlsx");
    WriteWorkbook(path, {{"first", {{"Title", "Labels"}, {"t1", "l1"}}}});
    DATAEXCHANGE::COXImpExcelCfgModel model;
    for (ISysTableField* field : Fields({L"NAME", L"TAGS"}))
        model.AddField(field);
    model.SetWorkbookPath(CString::FromUtf8(path.string()));
    ASSERT_EQ(model.Load(), 1);
    DriveWhenShown<COXImpExcelCfgDlg>([&](COXImpExcelCfgDlg* dialog) {
        wxGrid* grid = dialog->GetFieldGrid();
        // The simulated keys go to whichever window has the focus, so the dialog has to be in
        // front.
        dialog->Raise();
        // The second row is typed as "labels" and has to come out as "Labels", the header's
        // spelling, in the model and in the cell.
        const struct {
            int row;
            const char* typed;
            const wchar_t* taken;
        } rows[] = {{0, "Title", L"Title"}, {1, "labels", L"Labels"}};
        for (const auto& row : rows) {
            SCOPED_TRACE(row.typed);
            grid->SetGridCursor(row.row, 1);
            grid->EnableCellEditControl();
            ASSERT_TRUE(grid->IsCellEditControlShown());
            wxGridCellEditor* editor = grid->GetCellEditor(row.row, 1);
            wxControl* control = editor->GetControl();
            editor->DecRef();
            ASSERT_NE(control, nullptr);
            control->SetFocus();
            // Typing before the focus has arrived would send the keys elsewhere. The focus may sit
            // on the combo box itself or on a text child of it, so both are accepted.
            ASSERT_TRUE(PumpUntil([&] {
                wxWindow* focus = wxWindow::FindFocus();
                return focus && (focus == control || focus->GetParent() == control);
            }));
            wxUIActionSimulator keys;
            keys.Text(row.typed);
            keys.Char(WXK_RETURN);
            // The simulator only puts the keys into the system's input; they come back as events,
            // so the model is polled while events are pumped.
            EXPECT_TRUE(PumpUntil([&] { return model.GetColumn(row.row) == row.taken; }))
                << "column " << model.GetColumn(row.row).ToUtf8().GetString();
            // Enter has to close the editor as well as take the value.
            EXPECT_FALSE(grid->IsCellEditControlShown());
            EXPECT_EQ(FromWx(grid->GetCellValue(row.row, 1)), row.taken);
        }
        Click(dialog, COXImpExcelCfgDlg::IDC_OK);
    });
    EXPECT_EQ(wxUi.RunImportConfig(model), 1);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(model.GetFieldMap().GetValue(L"NAME"), L"Title");
    EXPECT_EQ(model.GetFieldMap().GetValue(L"TAGS"), L"Labels");
}

// A failed Load does not keep the dialog from running. The load error is the first box, OK without
// a sheet brings the second, and Cancel makes the run return 0.
TEST_P(ExchangeDialogsWindowTest, ImportDialogOfAWorkbookThatDoesNotOpen) {
    DATAEXCHANGE::COXImpExcelCfgModel model;
    for (ISysTableField* field : Fields({L"NAME"}))
        model.AddField(field);
    model.SetWorkbookPath(CString::FromUtf8(OutPath("missing.xlsx").string()));
    EXPECT_EQ(model.Load(), 0);
    DriveWhenShown<COXImpExcelCfgDlg>([&](COXImpExcelCfgDlg* dialog) {
        // Waits for the load error first, so that the box raised by OK is surely the one at index
        // 1.
        EXPECT_TRUE(PumpUntil([&] { return boxes.texts.size() == 1; }));
        EXPECT_EQ(dialog->GetSheetChoice()->GetCount(), 0u);
        Click(dialog, COXImpExcelCfgDlg::IDC_OK);
        PumpPending();
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[1], L"请选择一个EXCEL表单");
        Click(dialog, COXImpExcelCfgDlg::IDC_CANCEL);
    });
    EXPECT_EQ(wxUi.RunImportConfig(model), 0);
    ASSERT_FALSE(boxes.texts.empty());
    // Only the start of the text is compared, Find giving 0 for a match at the beginning; the
    // error's own wording follows it.
    EXPECT_EQ(boxes.texts[0].Find(L"打开Excel文件失败,错误:"), 0) << boxes.texts[0].ToUtf8().GetString();
}

// The export runs as a job beside the window thread, while this test pumps the events both need.
// The hook slows the job down so that Cancel is pressed while most of the 200 records are still to
// come.
TEST_P(ExchangeDialogsWindowTest, ProgressWindowCancelStopsTheExport) {
    AddItems(200);
    wxHost.savePath = Out("cancelled.xlsx");
    // The job's second record waits until the test has pressed Cancel; later records go slowly,
    // so that the window's next update (the host sends one per 50 ms at most) meets the job.
    std::atomic<int> before{0};
    // Read by the job in the hook and set by the test, hence atomic.
    std::atomic<bool> cancelled{false};
    acts.hook = [&](const CString& function, const COXObject&) {
        if (function != L"Before")
            return;
        // The first record passes freely. The second waits for at most 6000 * 10 ms, one minute,
        // so a test that fails before Cancel does not block the job for good.
        if (++before == 2) {
            for (int i = 0; i < 6000 && !cancelled; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (before > 2) {
            // The 198 records after the second take about four seconds at 20 ms each. With an
            // update about every 50 ms, Cancel is noticed after a few of them, long before the
            // last.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    // Returns while the job is still at work; the empty answer stands for a job that was started.
    CString answer = exchange->ActInvoke(L"CallExportRecordsToExcel", Context(ExportParams()));
    EXPECT_EQ(answer, L"");
    wxProgressDialog* progress = nullptr;
    // A window already marked for deletion may still be in the list, so it is passed over.
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxProgressDialog*>(window); dialog && !window->IsBeingDeleted())
                progress = dialog;
        return progress != nullptr;
    }));
    EXPECT_EQ(progress->GetRange(), 200);
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(progress);
    progress->GetEventHandler()->ProcessEvent(cancel);
    // Set only after the window has handled Cancel, so the waiting record cannot go on before the
    // wish to stop is known.
    cancelled = true;
    ASSERT_TRUE(PumpUntil([&] { return !acts.Calls(L"Done").empty(); }));
    // The job's end is told on the window thread; the job waits for it.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); }));
    // The hook captures locals of this test by reference and the job calls it, so the job has to
    // be over before the hook is taken away.
    exchange->WaitForJobs(0);
    acts.hook = nullptr;
    auto rows = ReadSheet(OutPath("cancelled.xlsx"));
    // The sheet's first row is the header, so the number told is one less than the rows read: 6
    // rows mean 5 records. The box, the file and the Done parameters have to agree on it.
    EXPECT_EQ(boxes.texts[0],
              CString::FromUtf8("已导出" + std::to_string(rows.size() - 1) + "条记录到文件:") +
                  Out("cancelled.xlsx"));
    ASSERT_GE(rows.size(), 2u);
    // All 200 records and the header would make 201 rows.
    EXPECT_LT(rows.size(), 201u) << "the cancelled job wrote every record";
    EXPECT_EQ(rows[1][1], L"item1");
    EXPECT_EQ(acts.Calls(L"Done")[0].args.GetValue(L"PAM_EXPORTRECORDCOUNT"),
              CString::FromUtf8(std::to_string(rows.size() - 1)));
    // wx deletes top-level windows in a later turn of the event loop, so the end of the progress
    // window is awaited too.
    EXPECT_TRUE(PumpUntil([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<wxProgressDialog*>(window) && !window->IsBeingDeleted())
                return false;
        return true;
    }));
}

// A language package that translates every dialog text into "<control id>:<text>" through the GUI
// host, and the sheet prompt into English.
class MarkingLanguage : public CObject, public ILanguagePackage {
public:
    // Answers with the caller's default except for the sheet prompt, so the English text in the
    // dialog proves that both the id and the section were passed on.
    CString GetLanguageString(const wchar_t* id, const wchar_t* defaultText,
                              const wchar_t* section) override {
        if (CString(id) == L"ID_IMPORTCONFIG_SHEET" && CString(section) == L"DATXCHMODULE_IMPORTCONFIG")
            return L"Choose a sheet:";
        return defaultText;
    }
    void TranslateDialog(HWND dialog, const wchar_t* name, const wchar_t* prefix) override {
        dialogs.push_back(CString(prefix) + L"_" + name);
        // The host calls back once for each text with the control's id, 0 standing for the title.
        // The tick-all button thus becomes "16003:全选", which ties the text to its id.
        GetAppInterface()->GetGuiHost()->TranslateWindow(dialog, [](int id, const CString& text) {
            return id == 0 ? L"title:" + text : FormatText(L"%d:%s", id, text);
        });
    }
    std::vector<CString> dialogs;
};

// The dialogs are built but not shown: their texts are already translated when the constructor
// returns.
TEST_P(ExchangeDialogsWindowTest, DialogTextsAreTranslatedByResourceId) {
    MarkingLanguage language;
    app.RegisterInterface(L"GUID_LANGUAGEPACKAGE", &language);
    // A lookup remembered from before the registration would miss the package, so the caches are
    // emptied first.
    ResetServiceCaches();
    DATAEXCHANGE::COXExpExcelCfgModel exportModel;
    exportModel.AddField(Fields({L"NAME"})[0]);
    exportModel.Load();
    {
        COXExpExcelCfgDlg dialog(nullptr, exportModel);
        EXPECT_EQ(FromWx(dialog.GetTitle()), L"title:导出记录到EXCEL文件");
        EXPECT_EQ(FromWx(dialog.FindWindow(COXExpExcelCfgDlg::IDC_TICKALL)->GetLabel()), L"16003:全选");
        EXPECT_EQ(FromWx(dialog.FindWindow(COXExpExcelCfgDlg::IDC_CLEARALL)->GetLabel()), L"16004:反选");
        EXPECT_EQ(FromWx(dialog.FindWindow(COXExpExcelCfgDlg::IDC_OK)->GetLabel()), L"1:确定");
        EXPECT_EQ(FromWx(dialog.FindWindow(COXExpExcelCfgDlg::IDC_CANCEL)->GetLabel()), L"2:取消");
    }
    DATAEXCHANGE::COXImpExcelCfgModel importModel;
    importModel.AddField(Fields({L"NAME"})[0]);
    {
        COXImpExcelCfgDlg dialog(nullptr, importModel);
        EXPECT_EQ(FromWx(dialog.GetTitle()), L"title:从EXCEL文件导入记录");
        // The prompt carries no id mark: its text is the one from GetLanguageString and not from
        // the callback.
        EXPECT_EQ(FromWx(dialog.GetPrompt()->GetLabel()), L"Choose a sheet:");
        EXPECT_EQ(FromWx(dialog.FindWindow(COXImpExcelCfgDlg::IDC_CANCEL)->GetLabel()), L"2:取消");
    }
    // One entry for each dialog, in the order they were built, shows that each asks for its
    // translation once and under its own name.
    EXPECT_EQ(language.dialogs,
              (std::vector<CString>{L"DATXCHMODULE_EXPORTCONFIG", L"DATXCHMODULE_IMPORTCONFIG"}));
    // The package is a local object, so no cached pointer to it may outlast this test.
    ResetServiceCaches();
}

TEST_P(ExchangeDialogsWindowTest, OnlyAWrittenFileIsHandedToTheLauncher) {
    class RecordingLauncher : public IDocumentLauncher {
    public:
        // Reports success for whatever it gets, so a 0 from OpenDocument means that the path was
        // turned down before the launcher.
        bool Open(const CString& target) override {
            opened.push_back(target);
            return true;
        }
        std::vector<CString> opened;
    } launcher;
    wxUi.SetDocumentLauncher(&launcher);
    std::ofstream(OutPath("report.docx")) << "document";
    std::filesystem::create_directories(OutPath("folder"));
    // The link points to the document that is accepted under its own name, so the refusal can only
    // come from its being a link.
    std::filesystem::create_symlink(OutPath("report.docx"), OutPath("link.docx"));
    struct Case {
        const char* name;
        CString path;
        // Serves as the expected return value and as the number of new launcher calls, 1 or 0.
        int opened;
    } cases[] = {
        {"written file", Out("report.docx"), 1},
        {"folder", Out("folder"), 0},
        {"link", Out("link.docx"), 0},
        {"missing", Out("none.docx"), 0},
        {"address", L"http://127.0.0.1/report.docx", 0},
        {"empty", L"", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        size_t before = launcher.opened.size();
        EXPECT_EQ(wxUi.OpenDocument(row.path.GetString(), 1), row.opened);
        EXPECT_EQ(launcher.opened.size(), before + row.opened);
    }
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], Out("report.docx"));
}

INSTANTIATE_TEST_SUITE_P(SQLite, ExchangeDialogsWindowTest, ::testing::Values(Engine::SQLite), EngineName);
