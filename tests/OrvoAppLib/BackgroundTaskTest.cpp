/*
 * Checks the application's background tasks and the start-up acts, the logon dialog and the splash
 * window. A derived application records each task on its thread and holds it until released, which
 * lets a test look at tasks while they run. The start-up tests set system parameters, call the
 * start-up method and compare its answer with the calls the service recorded. Acts started by a
 * task are counted only after WaitForXLongTasks, since they run on another thread.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "FrameTestSupport.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "common/AppLogCapture.h"

namespace {

// Records each task and holds it until released.
class HeldTaskApp : public COXAppBase {
public:
    struct Task {
        UINT type;
        CString text1, text2;
        std::thread::id thread;
    };
    // Releasing and waiting must happen here: running tasks use this class's mutex and list, which
    // are gone by the time the base destructor runs.
    ~HeldTaskApp() override {
        Release();
        WaitForXLongTasks();
    }
    int DoHandleXLongTask(UINT type, const wchar_t* text1, const wchar_t* text2) override {
        std::unique_lock<std::mutex> lock(m_lock);
        m_tasks.push_back({type, CString(text1), CString(text2), std::this_thread::get_id()});
        m_changed.notify_all();
        // Waiting gives up the lock, so Tasks() can read the list meanwhile. The flag stays set
        // after Release, so a later task passes straight through.
        m_changed.wait(lock, [this] { return m_released; });
        // The lock is held again during the base call, so released tasks do their work one after
        // another; work that called Tasks() or Release() from here would block itself.
        return COXAppBase::DoHandleXLongTask(type, text1, text2);
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    std::vector<Task> Tasks() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_tasks;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    std::vector<Task> m_tasks;
};

class BackgroundTaskTest : public AppFixture {
protected:
    std::unique_ptr<COXAppBase> MakeApp() override { return std::make_unique<HeldTaskApp>(); }
    // The cast holds because MakeApp builds this very type.
    HeldTaskApp& Tasks() { return static_cast<HeldTaskApp&>(*app); }
};

TEST_F(BackgroundTaskTest, TasksRunOnTheirOwnThreadsAndAreWaitedFor) {
    AddActInst(4);
    SetSys(L"APPSPLASHWND", L"4");
    // The first task is held: AssignNewXLongTask answers while it runs.
    EXPECT_EQ(app->AssignNewXLongTask(9, L"first", L"second"), 1);
    EXPECT_EQ(app->AssignNewXLongTask(3, L"", L""), 1);
    ASSERT_TRUE(WaitFor([&] { return Tasks().Tasks().size() == 2; }));
    auto tasks = Tasks().Tasks();
    // The two threads may record themselves in either order, so the task is picked by its type and
    // not by its position.
    auto first = tasks[0].type == 9 ? tasks[0] : tasks[1];
    EXPECT_EQ(first.text1, L"first");
    EXPECT_EQ(first.text2, L"second");
    EXPECT_NE(first.thread, std::this_thread::get_id());
    EXPECT_TRUE(service.Calls().empty());

    Tasks().Release();
    app->WaitForXLongTasks();
    // Type 9 did nothing; type 3 ran the splash act in the application's context.
    ASSERT_EQ(service.Functions(), std::vector<CString>{L"Act4"});
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"CTX"), L"CTX_WinApp");

    // Once exit has begun no task starts.
    app->ExitInstance();
    // The answer 0 and the unchanged count of 2 together show that the task was turned away, not
    // just delayed.
    EXPECT_EQ(app->AssignNewXLongTask(3, L"", L""), 0);
    app->WaitForXLongTasks();
    EXPECT_EQ(Tasks().Tasks().size(), 2u);
}

class StartupActTest : public AppFixture {};

// The answer 1 lets start-up go on. The first row's act would answer PAM_RESULT 0, yet 1 is
// expected, so a switched-off dialog does not ask the act. With the dialog on, only PAM_RESULT 1
// passes; a missing act, an error document, an empty answer or one without that field stops
// start-up.
TEST_F(StartupActTest, LogonActDecidesWhetherStartUpGoesOn) {
    struct Row {
        const char* name;
        const wchar_t* show;
        const wchar_t* id;
        CString answer;
        int expected;
        const wchar_t* errorLine;  // null: none
    } rows[] = {
        {"switched off", L"0", L"5", L"<ROOT><PAM_RESULT>0</PAM_RESULT></ROOT>", 1, nullptr},
        {"empty id", L"1", L"", L"", 0, nullptr},
        {"act instance missing", L"1", L"6", L"", 0, L"ERROR\tCannot Find Act instance ID=6"},
        {"error answer", L"1", L"5", COXXMLReturnError(3, L"denied").GetDoc(), 0, nullptr},
        {"empty answer", L"1", L"5", L"", 0, nullptr},
        {"answer without PAM_RESULT", L"1", L"5", L"<ROOT><USERID>1</USERID></ROOT>", 0, nullptr},
        {"PAM_RESULT 1", L"1", L"5", L"<ROOT><PAM_RESULT>1</PAM_RESULT></ROOT>", 1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AddActInst(5, row.answer.GetString());
        // Cleared for each row, so the calls checked after the loop are those of the last row.
        service.Clear();
        SetSys(L"SHOWLOGONDIALOG", row.show);
        SetSys(L"LOGONDIALOG", row.id);
        AppLogCapture log(1);
        EXPECT_EQ(app->ShowAppLogonDialog(), row.expected);
        auto lines = log.WideLines();
        if (row.errorLine) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], row.errorLine);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    // The act ran with the application's context.
    ASSERT_FALSE(service.Calls().empty());
    EXPECT_EQ(service.Calls().back().context.GetValue(L"CTX"), L"CTX_WinApp");
}

TEST_F(StartupActTest, LogonWithoutMetadataStopsStartUp) {
    app->RegisterInterface(L"GUID_OVAPPCOMMODULE", nullptr);
    // The metadata pointer may already be cached from set-up; without this the unregistered module
    // could still be used.
    ResetServiceCaches();
    SetSys(L"SHOWLOGONDIALOG", L"1");
    SetSys(L"LOGONDIALOG", L"5");
    EXPECT_EQ(app->ShowAppLogonDialog(), 0);
}

TEST_F(StartupActTest, SplashStartsATaskOnlyWithAnId) {
    AddActInst(4);
    struct Row {
        const char* name;
        const wchar_t* show;
        const wchar_t* id;
        size_t calls;
    } rows[] = {
        {"switched off", L"0", L"4", 0},
        {"id 0", L"1", L"0", 0},
        {"splash act", L"1", L"4", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service.Clear();
        SetSys(L"SHOWSPLASHWND", row.show);
        SetSys(L"APPSPLASHWND", row.id);
        // The answer is 1 in all rows, so only the number of calls shows whether a task was
        // started.
        EXPECT_EQ(app->ShowAppSplashWnd(), 1);
        // The act runs on the task's thread; counting before it ends could miss the call.
        app->WaitForXLongTasks();
        EXPECT_EQ(service.Calls().size(), row.calls);
    }
}

}  // namespace
