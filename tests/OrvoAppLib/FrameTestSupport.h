// Shared parts of the frame and task tests: a view that records what the handler asks of it, a
// service that records the act calls it receives and answers per function, and a fixture with an
// application over a fake metadata object serving real acts in a scratch application folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "MetadataStandIn.h"
#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IOXFrameView.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/OXToolBarModel.h"
#include "common/FakeClientServices.h"
#include "common/FakeGuiHost.h"
#include "common/FakeTemplateMetadata.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"

class RecordingView : public IOXFrameView {
public:
    struct Box {
        int kind;
        CString text;
    };

    HWND GetWindowHandle() override { return window; }
    int HasStatusBar() override { return statusBar; }
    int GetPanePosition(int indicatorId) override {
        auto it = panes.find(indicatorId);
        return it == panes.end() ? -1 : it->second;
    }
    void SetPaneText(int position, const wchar_t* text) override { Log(L"text", position, text); }
    void SetPaneColors(int position, COLORREF text, COLORREF background) override {
        Log(L"colors", position,
            FormatText(L"%d,%d", static_cast<int>(text), static_cast<int>(background)).c_str());
    }
    void SetPaneTip(int position, const wchar_t* tip) override { Log(L"tip", position, tip); }
    void StartPaneProgress(int position, int rangeMax, int displayText, COLORREF bar, COLORREF barEnd,
                           COLORREF text) override {
        Log(L"start", position,
            FormatText(L"%d,%d,%d,%d,%d", rangeMax, displayText, static_cast<int>(bar),
                       static_cast<int>(barEnd), static_cast<int>(text))
                .c_str());
    }
    void SetPaneProgress(int position, int value) override {
        Log(L"step", position, FormatText(L"%d", value).c_str());
    }
    void EndPaneProgress(int position) override { Log(L"end", position, L""); }
    int MessageBox(int kind, const wchar_t* text) override {
        boxes.push_back({kind, CString(text)});
        return kind == kQuestionBox ? questionAnswer : 1;
    }
    void ShowPopupMessage(const _tagPopupMessageParam& message) override { popups.push_back(message); }
    void ShowFrame(int how) override { Log(L"show", how, L""); }
    void CloseAllChildFrames() override { Log(L"closeChildren", 0, L""); }
    int CreateToolBarWindow(COXToolBarModel& model, int visible) override {
        Log(L"toolbar", model.GetToolBarID(), visible ? L"shown" : L"hidden");
        return 1;
    }
    void ShowControlBar(int toolBarId, int show) override {
        Log(L"bar", toolBarId, show ? L"shown" : L"hidden");
    }
    void ActivateTab(int index) override { Log(L"tab", index, L""); }
    CPoint GetCursorPosition() override { return CPoint(40, 50); }
    void CloseFrame() override { Log(L"close", 0, L""); }
    LONG_PTR ForwardToActiveChild(UINT message, WPARAM, LPARAM) override {
        Log(L"forward", static_cast<int>(message), L"");
        return 77;
    }

    // "what position text" lines in call order.
    std::vector<CString> calls;
    std::vector<Box> boxes;
    std::vector<_tagPopupMessageParam> popups;
    HWND window = FakeGuiHost::Window(9);
    int statusBar = 1;
    // Indicator id -> pane position.
    std::map<int, int> panes;
    int questionAnswer = 1;

private:
    void Log(const wchar_t* what, int position, const wchar_t* text) {
        calls.push_back(CString(FormatText(L"%s %d %s", what, position, text)).Trim());
    }
};

// The act service: records each call (function, document) and answers from answers[function].
class RecordingService : public CObject, public IActInvokeBase {
public:
    struct Call {
        CString function;
        COXObject context;
    };

    CString ActInvoke(const wchar_t* function, const wchar_t* params) override {
        std::function<void()> before;
        CString answer;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            Call call{CString(function), ContextBag(params)};
            m_calls.push_back(call);
            auto it = answers.find(CString(function));
            answer = it == answers.end() ? CString() : it->second;
            auto found = actions.find(CString(function));
            if (found != actions.end())
                before = found->second;
        }
        // What the act does before it answers (a box of its own), outside the lock.
        if (before)
            before();
        return answer;
    }
    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    std::vector<CString> Functions() const {
        std::vector<CString> names;
        for (const Call& call : Calls())
            names.push_back(call.function);
        return names;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.clear();
    }

    std::map<CString, CString> answers;
    std::map<CString, std::function<void()>> actions;

private:
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

// An application in a scratch folder over a fake metadata object serving real acts: act instance n runs the
// function "Act<n>" of the recording service.
class AppFixture : public ::testing::Test {
protected:
    // The application under test.
    virtual std::unique_ptr<COXAppBase> MakeApp() { return std::make_unique<COXAppBase>(); }
    void SetUp() override {
        app = MakeApp();
        app->SetGuiHost(&host);
        app->RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        app->RegisterInterface(L"GUID_RECORDER", &service);
        app->RegisterRuntimeObj(1020, ContextClass());
    }
    void TearDown() override {
        app.reset();
        ResetServiceCaches();
    }
    // A real act instance id, whose act runs the function "Act<id>" of the recording service,
    // which answers answer.
    ISysActInst& AddActInst(int id, const wchar_t* answer = L"") {
        CString function = FormatText(L"Act%d", id).c_str();
        auto& act = acts[id];
        act = MakeAct(L"", L"GUID_RECORDER", function.GetString());
        auto& inst = insts[id];
        inst = MakeActInst(id, FormatText(L"Inst%d", id).c_str(), act.get());
        metadata.actInsts[id] = inst.get();
        service.answers[function] = answer;
        return *inst;
    }
    void SetSys(const wchar_t* name, const wchar_t* value) { app->GetAppSysParams()->SetAt(name, value); }
    // Waits up to 60 s for done.
    static bool WaitFor(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    ScratchFolder folder;
    ScopedAppDir appDir{folder.path().string()};
    FakeGuiHost host;
    FakeTemplateMetadata metadata;
    RecordingService service;
    std::map<int, ActInstPtr> insts;
    std::map<int, ActPtr> acts;
    std::unique_ptr<COXAppBase> app;
};

// An application with a main-frame handler over a recording view, attached, on a fake clock.
class FrameFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        frame = std::make_unique<COXMainFrameHandler>(app.get(), &view);
        app->AttachMainFrame(frame.get());
        frame->GetTimerScheduler().SetClock([this] { return now; });
    }
    void TearDown() override {
        frame.reset();
        AppFixture::TearDown();
    }
    // Moves the clock to ms and fires what is due; the number of events.
    int AdvanceTo(int64_t ms) {
        now = ms;
        return frame->GetTimerScheduler().FireDueTimers();
    }
    // Runs the frame function with a document of a caller context.
    CString Call(const wchar_t* function, const COXObject& inputs, const COXObject& args = COXObject()) {
        return frame->ActInvoke(function, ContextDoc(inputs, args).GetString());
    }
    static COXObject Bag(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs) {
        COXObject bag;
        for (const auto& [name, value] : pairs)
            bag.SetAt(name, value);
        return bag;
    }

    RecordingView view;
    std::unique_ptr<COXMainFrameHandler> frame;
    int64_t now = 0;
};
