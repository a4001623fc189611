// The advanced search dialog under Xvfb: opened by a grid's "CallAdvanceSearchRecordDlg", driven
// through its real controls; its bound filter reaches the grid, and a typed condition is checked
// before it is used.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <chrono>

#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXGridListCtrl.h"
#include "OvAppGuiMod/lists/OXSearchRecordDlg.h"
#include "WxTestSupport.h"

using namespace GridListCtrl;

// Drives the advanced search dialog from a live grid and reads back what the search did to the
// rows. SetUp stores five articles, opens the grid inside a frame through action 101 and waits for
// its rows. The tests go through Search, which queues their steps to run inside the dialog's modal
// loop and returns the action's answer once the dialog closes. The steps set up a condition and
// press OK, after which Titles tells which rows the filter left. The grid keeps its filter from
// one Search to the next within a test.
class SearchDialogWindowTest : public GridListWorld {
protected:
    void SetUp() override {
        // The skip leaves SetUp before a window exists, but gtest still calls TearDown, which is
        // why that checks frame for null.
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        GridListWorld::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only, so without this
        // check the steps below would run on a half-built world.
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
        AddArticles(5);
        // Doubled quotes are SQL escapes: row 2 holds a'b and row 4 holds x') OR ('1'='1, the same
        // strings the first test searches for.
        Sql(appDb,
            "UPDATE ARTICLE SET TITLE='a''b' WHERE ID=2; UPDATE ARTICLE SET TITLE='x'') OR (''1''=''1' "
            "WHERE ID=4;");
        Sql(config,
            "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
            "(7,'grid list',0,'','GUID_OVAPPGUIMODULE','CallCreateGridList')");
        AddGrid(1,
                "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><OrderByFields>ID</"
                "OrderByFields>",
                {{"TITLE", ""}, {"ID", ""}});
        AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
        ASSERT_EQ(Start(), 1);
        frame = new wxFrame(nullptr, wxID_ANY, "search", wxDefaultPosition, wxSize(720, 420));
        frame->Show();
        PumpPending();
        // Window handles travel as text: the frame's goes in as PAM_INPLACEWND, and the answer is
        // the container's, turned back into a window below.
        CString parent = HandleToText(GetWindowHandle(frame));
        CString answer = app->ActInvoke(101, ContextOf(101, {{L"PAM_INPLACEWND", parent}}));
        PumpPending();
        container = dynamic_cast<COXGridContainer*>(GetHandleWindow(HandleFromText(answer)));
        ASSERT_NE(container, nullptr);
        // The tests compare exact row lists, so they must not start before the five rows are in.
        ASSERT_TRUE(PumpUntil([&] { return container->GetGridView()->GetNumberRows() == 5; }));
    }
    void TearDown() override {
        // Destroy on a top-level window only schedules its deletion; the pump after it gives the
        // frame the chance to go before the base tears down the world.
        if (frame)
            frame->Destroy();
        PumpPending();
        // These hooks are static, so one left set would carry over into the next test of the
        // process.
        COXListHandler::SetSearchDialogRunner(nullptr);
        COXListHandler::SetCellTextViewer(nullptr);
        GridListWorld::TearDown();
    }

    // Opens the search from the grid; drive runs once the dialog is up. The action's answer.
    CString Search(const std::function<void(SearchRecord::COXSearchRecordDlg&)>& drive) {
        // Queued before ActInvoke because that call does not return until the dialog closes; the
        // dialog's modal loop is what picks this up.
        wxTheApp->CallAfter([drive] {
            auto* dialog = dynamic_cast<SearchRecord::COXSearchRecordDlg*>(wxWindow::FindWindowById(157));
            if (!dialog)
                return;
            PumpPending();
            drive(*dialog);
            // Steps that leave the dialog open, or stop at a failed ASSERT, would otherwise keep
            // the modal loop running and hang the test. An empty drive therefore means Cancel.
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        });
        COXListHandler* handler = container->GetGridView()->GetHandler();
        return handler->ActInvoke(
            L"CallAdvanceSearchRecordDlg",
            ContextOf(101, {{L"PAM_INITSEARCHRESID", L"12"}, {L"PAM_ONOKCLOSEDIALOG", L"1"}}));
    }
    // The event is handled before Click returns, so callers may read the result on their next
    // line. A failed ASSERT leaves Click alone; the caller's steps go on.
    static void Click(wxWindow& dialog, int id) {
        auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static void TypeValue(wxWindow& dialog, const wchar_t* text) {
        auto* edit = dynamic_cast<SearchRecord::COXStaticRefEdit*>(dialog.FindWindow(1058));
        ASSERT_NE(edit, nullptr);
        edit->SetText(text);
    }
    CString Titles() {
        COXGridListCtrl* grid = container->GetGridView();
        CString out;
        // Column 0 is TITLE, the first column SetUp gives the grid. An empty grid gives an empty
        // string.
        for (int row = 0; row < grid->GetNumberRows(); ++row)
            out += (row ? L"|" : L"") + FromWx(grid->GetCellValue(row, 0));
        return out;
    }

    wxFrame* frame = nullptr;
    COXGridContainer* container = nullptr;
};

TEST_F(SearchDialogWindowTest, FindFiltersTheGridWithBoundValues) {
    struct Case {
        const char* name;
        const wchar_t* value;
        const wchar_t* titles;
    } cases[] = {
        {"a quote inside the value", L"a'b", L"a'b"},
        {"a value that tries to leave its literal", L"x') OR ('1'='1", L"x') OR ('1'='1"},
        {"a plain value", L"t3", L"t3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString shown;
        CString answer = Search([&](SearchRecord::COXSearchRecordDlg& dialog) {
            // The dialog's field order is not the grid's column order: TITLE is 1 here and ID is
            // 0.
            dialog.SelectField(1);  // TITLE
            TypeValue(dialog, c.value);
            Click(dialog, 4026);
            shown = FromWx(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(4032))->GetValue());
            if (std::string(c.name) == "a plain value") {
                const char* source = std::getenv("ORVO_SOURCE_DIR");
                std::string shot = source ? std::string(source) + "/docs/screenshots/search-dialog.png"
                                          : (m_folder.path() / "search-dialog.png").string();
                dialog.Raise();
                EXPECT_TRUE(PumpUntil([&] { return dialog.IsShownOnScreen(); }));
                // The picture only: give the toolkit's frame clock time to paint.
                auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
                // The result is ignored, as only the elapsed time matters.
                PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
                PumpSettled();
                EXPECT_TRUE(SaveWindowPng(&dialog, CString::FromUtf8(shot.c_str())));
            }
            Click(dialog, wxID_OK);
        });
        EXPECT_EQ(answer, L"");
        EXPECT_NE(shown.Find(L"(TITLE = '"), -1) << Utf8(shown);
        // The second value, had it closed its literal, would make the condition true for five rows
        // instead of one. Each round also shows that the new filter replaces the last: a'b and t3
        // together would match nothing.
        EXPECT_EQ(Titles(), c.titles);
    }
    // Cancelled: the answer says so and the rows stay.
    CString answer = Search([](SearchRecord::COXSearchRecordDlg&) {});
    EXPECT_NE(answer.Find(L"<PAM_RESULT>0</PAM_RESULT>"), -1);
    EXPECT_EQ(Titles(), L"t3");
}

TEST_F(SearchDialogWindowTest, TypedConditionIsCheckedFirst) {
    CString answer = Search([&](SearchRecord::COXSearchRecordDlg& dialog) {
        auto* box = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(4032));
        // Not an expression on the table: an error box, the dialog stays open.
        box->SetValue("NOSUCHCOLUMN = 1");
        // Counted just before the click, so boxes from earlier steps do not matter.
        size_t boxes = host.Boxes().size();
        Click(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(host.Boxes().size(), boxes + 1);
        // Two statements are refused.
        box->SetValue("ID = 1; DELETE FROM ARTICLE");
        Click(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        box->SetValue("ID > 3");
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(answer, L"");
    // Of the IDs 1 to 5 only 4 and 5 are above 3, and row 4 carries the quoted title.
    EXPECT_EQ(Titles(), L"x') OR ('1'='1|t5");
    EXPECT_EQ(container->GetGridView()->GetHandler()->GetCurrentFilter().text, L"(ID > 3)");
}

// A number field's value that was no number became the condition "ID > 0" without a word.
TEST_F(SearchDialogWindowTest, NumberFieldTakesOnlyNumbers) {
    struct Case {
        const char* name;
        const wchar_t* value;
        bool added;
        const wchar_t* titles;  // after Find; empty when the Add was refused
    } cases[] = {
        {"letters", L"abc", false, L""},
        {"a number with letters after it", L"3x", false, L""},
        {"a fraction for an integer field", L"3.5", false, L""},
        {"a number with blanks around it", L" 3 ", true, L"x') OR ('1'='1|t5"},
        {"a negative number", L"-1", true, L"t1|a'b|t3|x') OR ('1'='1|t5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t boxes = host.Boxes().size();
        CString shown;
        CString answer = Search([&](SearchRecord::COXSearchRecordDlg& dialog) {
            dialog.SelectField(0);  // ID
            auto* operators = dynamic_cast<wxChoice*>(dialog.FindWindow(1141));
            ASSERT_NE(operators, nullptr);
            // The index chosen next depends on this list; a list of another length stops here
            // instead of testing some other operator.
            ASSERT_EQ(operators->GetCount(), 5u);
            operators->SetSelection(3);  // greater than
            TypeValue(dialog, c.value);
            Click(dialog, 4026);
            shown = FromWx(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(4032))->GetValue());
            // A refused value leaves no condition to run, so OK is not pressed and Search cancels
            // the dialog, which gives the PAM_RESULT 0 checked below.
            if (c.added)
                Click(dialog, wxID_OK);
        });
        EXPECT_EQ(host.Boxes().size(), boxes + (c.added ? 0 : 1));
        if (!c.added) {
            EXPECT_EQ(shown, L"") << "nothing was appended";
            EXPECT_NE(answer.Find(L"<PAM_RESULT>0</PAM_RESULT>"), -1);
            continue;
        }
        EXPECT_EQ(answer, L"");
        // " 3 " filters as ID > 3 and leaves rows 4 and 5; "-1" filters as ID > -1 and brings back
        // the full five.
        EXPECT_EQ(Titles(), c.titles);
    }
}
