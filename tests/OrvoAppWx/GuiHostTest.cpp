// The wx GUI host: questions from workers are asked on the GUI thread, answered as the user chose,
// and answered cancelled when their wait is cancelled at exit (also while the box is on screen).
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

#include <wx/generic/msgdlgg.h>

#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WxText.h"
#include "WxTestSupport.h"
#include "common/ScratchFolder.h"

namespace {

// Answers every modal dialog with a fixed id without showing it (wxID_NONE: shows it).
class AnswerHook : public wxModalDialogHook {
public:
    explicit AnswerHook(int answer) : m_answer(answer) { Register(); }
    ~AnswerHook() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        onGui = IsGuiThread();
        ++shown;
        title = dialog->GetTitle();
        return m_answer;
    }
    void Exit(wxDialog*) override {}

    std::atomic<bool> onGui{false};
    std::atomic<int> shown{0};
    wxString title;

private:
    int m_answer;
};

class GuiHostTest : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        ResetGuiWaits();
    }
    void TearDown() override { ResetGuiWaits(); }

    COXWxGuiHost host;
};

TEST_F(GuiHostTest, WorkerQuestionIsAnsweredOnTheGuiThread) {
    struct Row {
        const char* name;
        unsigned int style;
        int choice;
        int expected;
    } rows[] = {
        {"yes/no answered no", MB_YESNO | MB_ICONQUESTION, wxID_NO, IDNO},
        {"yes/no answered yes", MB_YESNO, wxID_YES, IDYES},
        {"yes/no/cancel cancelled", MB_YESNOCANCEL, wxID_CANCEL, IDCANCEL},
        {"ok", MB_OK | MB_ICONERROR, wxID_OK, IDOK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AnswerHook hook(row.choice);
        auto worker = std::async(std::launch::async,
                                 [&] { return host.MessageBox(nullptr, L"继续吗？", L"问题", row.style); });
        ASSERT_TRUE(
            PumpUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(worker.get(), row.expected);
        EXPECT_EQ(hook.shown, 1);
        EXPECT_TRUE(hook.onGui);
        EXPECT_EQ(hook.title, wxString(L"问题"));
    }
}

TEST_F(GuiHostTest, WaitingQuestionIsAnsweredCancelledAtExit) {
    struct Row {
        const char* name;
        unsigned int style;
        int expected;
    } rows[] = {
        {"ok box", MB_OK, IDOK},
        {"ok/cancel box", 1, IDCANCEL},
        {"yes/no box", MB_YESNO, IDNO},
        {"yes/no/cancel box", MB_YESNOCANCEL, IDCANCEL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetGuiWaits();
        AnswerHook hook(wxID_YES);
        std::promise<void> asking;
        // The GUI thread handles no events meanwhile: the question stays queued until the exit.
        auto worker = std::async(std::launch::async, [&] {
            asking.set_value();
            return host.MessageBox(nullptr, L"text", L"caption", row.style);
        });
        asking.get_future().wait();
        CancelAllGuiWaits();
        ASSERT_EQ(worker.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(worker.get(), row.expected);
        PumpPending();
        EXPECT_EQ(hook.shown, 0) << "a question whose wait ended is never shown";
    }
}

TEST_F(GuiHostTest, BoxOnScreenClosesAsCancelledAtExit) {
    AnswerHook hook(wxID_NONE);  // shows the box
    wxTheApp->CallAfter([] { CancelAllGuiWaits(); });
    EXPECT_EQ(host.MessageBox(nullptr, L"text", L"caption", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_GE(hook.shown, 1);  // the generic box enters the hook in its own and its base's ShowModal
}

// The site wizard's 访问测试 and 测试分页 boxes, asked without a caption, showed no title: such a box
// takes the program's name, and a given caption stays.
TEST_F(GuiHostTest, ABoxAskedWithoutACaptionIsTitledWithTheProgramsName) {
    ASSERT_FALSE(wxTheApp->GetAppDisplayName().empty());
    const struct {
        const wchar_t* caption;
        wxString expected;
    } rows[] = {{nullptr, wxTheApp->GetAppDisplayName()},
                {L"", wxTheApp->GetAppDisplayName()},
                {L"问题", wxString::FromUTF8("问题")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption ? CString(row.caption).ToUtf8().GetString() : "null");
        AnswerHook hook(wxID_OK);
        EXPECT_EQ(host.MessageBox(nullptr, L"访问目标站点的指定采集地址测试成功", row.caption, MB_OK), IDOK);
        EXPECT_EQ(hook.title, row.expected);
    }
}

// Escape on a yes/no question closed the box as "OK", which the callers took for yes: pressing
// Escape on "您确实想要删除所有选中的记录吗？" deleted the records. Escape answers no, or cancel
// where the box has a cancel button.
TEST_F(GuiHostTest, EscapeOnAQuestionAnswersNoOrCancel) {
    const struct {
        const char* name;
        unsigned int style;
        int expected;
    } rows[] = {
        {"yes/no", MB_YESNO | MB_ICONQUESTION, IDNO},
        {"yes/no/cancel", MB_YESNOCANCEL, IDCANCEL},
        {"ok/cancel", 1, IDCANCEL},
        {"ok", MB_OK, IDOK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AnswerHook hook(wxID_NONE);  // shows the box
        bool pressed = false;
        wxTimer escape;
        escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* box = dynamic_cast<wxDialog*>(window);
                if (pressed || !box || !box->IsModal())
                    continue;
                // The key as wx hands Escape to a dialog.
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                key.SetEventObject(box);
                box->GetEventHandler()->ProcessEvent(key);
                pressed = true;
            }
        });
        escape.Start(20);
        EXPECT_EQ(host.MessageBox(nullptr, L"继续吗？", L"问题", row.style), row.expected);
        escape.Stop();
        EXPECT_TRUE(pressed);
    }
}

TEST_F(GuiHostTest, CancelledFileQuestionAnswersEmptyText) {
    AnswerHook hook(wxID_CANCEL);
    EXPECT_TRUE(host.ChooseFileToOpen(nullptr, L"Open", L"Text|*.txt||").IsEmpty());
    EXPECT_EQ(hook.shown, 1);
}

TEST_F(GuiHostTest, SaveQuestionAsksBeforeOverwritingAndCancelAnswersZero) {
    struct OverwriteHook : AnswerHook {
        OverwriteHook() : AnswerHook(wxID_CANCEL) {}
        int Enter(wxDialog* dialog) override {
            overwritePrompt = (dialog->GetWindowStyle() & wxFD_OVERWRITE_PROMPT) != 0;
            return AnswerHook::Enter(dialog);
        }
        bool overwritePrompt = false;
    } hook;
    CString path = L"untouched";
    std::thread worker(
        [&] { EXPECT_EQ(host.ChooseFileToSave(L"Save", L"Excel|*.xlsx||", L"a.xlsx", path), 0); });
    ASSERT_TRUE(PumpUntil([&] { return hook.shown.load() == 1; }));
    worker.join();
    EXPECT_TRUE(hook.onGui);
    EXPECT_TRUE(hook.overwritePrompt);
    EXPECT_EQ(path, L"untouched");
}

// A name typed without an extension took the chosen filter's (report -> report.xlsx) after the
// chooser had asked about "report" only, so an existing report.xlsx was replaced without a word. The
// host asks about the name with its extension; No goes back to the chooser.
TEST_F(GuiHostTest, ANameGivenTheFiltersExtensionIsAskedAboutBeforeItIsReplaced) {
    ScratchFolder folder;
    std::ofstream(folder.path() / "report.xlsx") << "kept";
    const wxString typed = wxString::FromUTF8((folder.path() / "report").string());
    struct ReplaceHook : AnswerHook {
        ReplaceHook(wxString typed, int boxAnswer)
            : AnswerHook(wxID_CANCEL), typed(typed), boxAnswer(boxAnswer) {}
        int Enter(wxDialog* dialog) override {
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog)) {
                boxes.push_back(box->GetMessage());
                return boxAnswer;
            }
            auto* chooser = static_cast<wxFileDialog*>(dialog);
            chooser->SetPath(typed);
            // GTK's chooser answers the path once it has read the folder.
            PumpUntil([&] { return !chooser->GetPath().empty(); });
            pathAnswered = chooser->GetPath();
            return ++choosers > 1 ? wxID_CANCEL : wxID_OK;  // the second time the user gives up
        }
        wxString typed;
        int boxAnswer;
        int choosers = 0;
        wxString pathAnswered;
        std::vector<wxString> boxes;
    };
    const struct {
        const char* name;
        int boxAnswer;
        int chosen;
        int choosers;
    } rows[] = {{"no: the chooser again", wxID_NO, 0, 2}, {"yes: replaced", wxID_YES, 1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReplaceHook hook(typed, row.boxAnswer);
        CString path;
        EXPECT_EQ(host.ChooseFileToSave(L"Save", L"Excel|*.xlsx||", L"", path), row.chosen);
        EXPECT_EQ(hook.choosers, row.choosers) << hook.pathAnswered;
        ASSERT_EQ(hook.boxes.size(), 1u);
        EXPECT_NE(hook.boxes[0].Find("report.xlsx"), wxNOT_FOUND) << hook.boxes[0];
        EXPECT_EQ(path, row.chosen ? FromWx(typed) + L".xlsx" : CString());
    }
    // A name that no file has is not asked about.
    ReplaceHook fresh(wxString::FromUTF8((folder.path() / "new").string()), wxID_NO);
    CString path;
    EXPECT_EQ(host.ChooseFileToSave(L"Save", L"Excel|*.xlsx||", L"", path), 1);
    EXPECT_TRUE(fresh.boxes.empty());
    std::ifstream kept(folder.path() / "report.xlsx");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
}

// The file chooser reads the files of the folder it shows, and closing what it read drops the
// process's locks on the program's open databases: the questions open in the user's folders.
TEST_F(GuiHostTest, FileQuestionsOpenOutsideTheProgramsFolder) {
    struct FolderHook : AnswerHook {
        FolderHook() : AnswerHook(wxID_CANCEL) {}
        int Enter(wxDialog* dialog) override {
            if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
                folder = file->GetDirectory();
            return AnswerHook::Enter(dialog);
        }
        wxString folder;
    };
    const struct {
        const char* name;
        std::function<void()> ask;
    } questions[] = {
        {"open", [&] { host.ChooseFileToOpen(nullptr, L"Open", L"Text|*.txt||"); }},
        {"save",
         [&] {
             CString path;
             host.ChooseFileToSave(L"Save", L"Excel|*.xlsx||", L"a.xlsx", path);
         }},
    };
    for (const auto& question : questions) {
        SCOPED_TRACE(question.name);
        FolderHook hook;
        question.ask();
        ASSERT_EQ(hook.shown, 1);
        EXPECT_EQ(hook.folder, host.StartFolder());
        EXPECT_TRUE(wxDirExists(hook.folder));
        EXPECT_NE(hook.folder, wxGetCwd());
    }
}

// The progress windows on screen now.
std::vector<wxProgressDialog*> ProgressWindows() {
    std::vector<wxProgressDialog*> found;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxProgressDialog*>(window); dialog && !window->IsBeingDeleted())
            found.push_back(dialog);
    return found;
}

TEST_F(GuiHostTest, ProgressOfTwoWorkersShowsTheirStepsAndCancelReachesOnlyItsJob) {
    int first = 0, second = 0;
    std::thread worker([&] {
        first = host.BeginProgress(L"Backup", 4);
        second = host.BeginProgress(L"Export", 10);
        EXPECT_TRUE(host.StepProgress(first, 1, L"site 1"));
    });
    worker.join();
    ASSERT_NE(first, 0);
    ASSERT_NE(second, first);
    ASSERT_TRUE(PumpUntil([&] { return ProgressWindows().size() == 2; }));
    wxProgressDialog* backup = nullptr;
    for (wxProgressDialog* dialog : ProgressWindows())
        if (dialog->GetTitle() == "Backup")
            backup = dialog;
    ASSERT_NE(backup, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return backup->GetValue() == 1; }));
    EXPECT_EQ(backup->GetRange(), 4);

    // The Cancel button of the backup's window; its worker learns it at a later step.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(backup);
    backup->GetEventHandler()->ProcessEvent(cancel);
    EXPECT_TRUE(PumpUntil([&] { return !host.StepProgress(first, 2, L"site 2"); }));
    EXPECT_TRUE(host.StepProgress(second, 3, L""));

    host.EndProgress(first);
    host.EndProgress(second);
    EXPECT_TRUE(PumpUntil([&] { return ProgressWindows().empty(); }));
    EXPECT_TRUE(host.StepProgress(first, 3, L"")) << "an ended token cancels nothing";
}

TEST(GuiHostFilterTest, WindowsFiltersBecomeWxWildcards) {
    struct Row {
        const char* name;
        const wchar_t* filter;
        const wchar_t* expected;
    } rows[] = {
        {"trailing pair", L"Text|*.txt|All|*.*||", L"Text|*.txt|All|*.*"},
        {"no trailer", L"Text|*.txt", L"Text|*.txt"},
        {"empty", L"", L"*"},
        {"null", nullptr, L"*"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXWxGuiHost::ToWxFilter(row.filter), CString(row.expected));
    }
}

// A name typed without an extension once became a file without one (an HTML table that nothing
// opened): the chosen pattern's extension is added.
TEST(GuiHostFilterTest, ANameWithoutExtensionTakesTheChosenPatterns) {
    const CString filter = L"Excel工作簿(*.xlsx)|*.xlsx;|Excel文件(*.xls)|*.xls;|所有文件(*.*)|*.*";
    struct Row {
        const char* name;
        const wchar_t* path;
        int index;
        const wchar_t* expected;
    } rows[] = {
        {"first pattern", L"/tmp/out/road", 0, L"/tmp/out/road.xlsx"},
        {"second pattern", L"/tmp/out/road", 1, L"/tmp/out/road.xls"},
        {"every file adds nothing", L"/tmp/out/road", 2, L"/tmp/out/road"},
        {"an extension is kept", L"/tmp/out/road.csv", 0, L"/tmp/out/road.csv"},
        {"a dot in the folder only", L"/tmp/out.d/road", 0, L"/tmp/out.d/road.xlsx"},
        {"no pattern chosen", L"/tmp/out/road", -1, L"/tmp/out/road"},
        {"index past the filter", L"/tmp/out/road", 7, L"/tmp/out/road"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXWxGuiHost::WithFilterExtension(row.path, filter, row.index), CString(row.expected));
    }
}

}  // namespace

// Work the GUI thread waits for runs on a worker while an application-modal window moves (the GUI
// thread stays free to draw it); it returns once the work ended, closes its window and hands a
// failure of the work back. Off the GUI thread the work runs in place.
TEST_F(GuiHostTest, WorkRunWithProgressRunsBesideTheGuiThreadAndLeavesNoWindow) {
    struct Case {
        const char* name;
        bool fails;
    } cases[] = {{"ends", false}, {"throws", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread::id ranOn;
        bool threw = false;
        try {
            host.RunWithProgress(L"Indexing", [&](const IGuiHost::ProgressSay& say) {
                say(L"sheet 1");
                ranOn = std::this_thread::get_id();
                if (c.fails)
                    throw std::runtime_error("failed");
            });
        } catch (const std::runtime_error&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.fails);
        EXPECT_NE(ranOn, std::thread::id());
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_TRUE(ProgressWindows().empty());
    }
    std::thread::id ranOn;
    std::thread worker([&] {
        host.RunWithProgress(L"Indexing",
                             [&](const IGuiHost::ProgressSay&) { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    });
    worker.join();
}
