// CWnd and CFrameWnd: the handle's messages reach WindowProc on the GUI thread; the handle goes
// with the wx window or with the CWnd.
#include <atomic>
#include <future>

#include <wx/frame.h>
#include <wx/panel.h>

#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "WxTestSupport.h"

namespace {

// The smallest concrete frame window: it wraps a plain panel and records what arrives, so the
// tests can see the order, the thread and the context text.
class PanelWindow : public CFrameWnd {
public:
    int CreateInPlace(wxWindow* parent, UINT, const wchar_t*) override {
        // The parent frame owns the panel and deletes it with itself. This class only borrows the
        // pointer and must not delete it.
        m_panel = new wxPanel(parent);
        return 1;
    }
    wxWindow* GetWxWindow() override { return m_panel; }
    void OnInitFromContext(const wchar_t* contextXml) override { context = contextXml; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 0x1500) {
            onGui = IsGuiThread();
            posted.push_back(static_cast<int>(wParam));
            return 1;
        }
        // Everything but 0x1500 has to go on to the base class, which turns
        // kInitFromContextMessage into the OnInitFromContext call. Without this line the context
        // would stay empty.
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

    wxPanel* m_panel = nullptr;
    CString context;
    std::atomic<bool> onGui{false};
    // A plain vector is enough because WindowProc fills it on the GUI thread, the same thread on
    // which the test reads it.
    std::vector<int> posted;
};

class WndTest : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        InstallGuiThreadRunner();
    }
    void TearDown() override { UninstallGuiThreadRunner(); }
};

TEST_F(WndTest, PostedMessagesReachWindowProcInOrderOnTheGuiThread) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wnd");
    PanelWindow window;
    EXPECT_EQ(window.GetSafeHwnd(), nullptr) << "no handle before the wx window exists";
    ASSERT_EQ(window.CreateInPlace(frame, 0, L""), 1);
    HWND handle = window.GetSafeHwnd();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetHandleWindow(handle), window.m_panel);
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            PostMessage(handle, 0x1500, i, 0);
    });
    // Joining before any pumping works only because PostMessage queues and returns at once. With
    // SendMessage the worker would wait for this thread while this thread waits in join. The three
    // messages are delivered by the pump that follows.
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return window.posted.size() == 3; }));
    EXPECT_EQ(window.posted, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(window.onGui);

    // This is sent from the GUI thread itself, so it is answered within the call and the text
    // passed by pointer in lParam needs to live no longer than that.
    EXPECT_EQ(
        SendMessage(handle, CFrameWnd::kInitFromContextMessage, 0, reinterpret_cast<LPARAM>(L"<CONTEXT/>")),
        1);
    EXPECT_EQ(window.context, CString(L"<CONTEXT/>"));

    // Destroying the wx window forgets the handle; the CWnd asks again for nothing.
    frame->Destroy();
    ASSERT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; }));
    // Nothing clears this pointer when the frame deletes its panel. Left as it was, GetWxWindow
    // would hand out a dangling pointer to the next caller.
    window.m_panel = nullptr;
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
    // Posting to a forgotten handle reports FALSE, so a sender can tell that its message was not
    // queued.
    EXPECT_EQ(PostMessage(handle, 0x1500, 9, 0), FALSE);
}

TEST_F(WndTest, ACWndThatGoesFirstTakesItsHandleWithIt) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wnd first");
    // The handle is kept outside the block so that it can be looked up after the CWnd is gone. The
    // frame and its panel are still alive then, which shows that the CWnd's own end removed the
    // handle.
    HWND handle = nullptr;
    {
        PanelWindow window;
        window.CreateInPlace(frame, 0, L"");
        handle = window.GetSafeHwnd();
        ASSERT_NE(handle, nullptr);
    }
    EXPECT_EQ(GetHandleWindow(handle), nullptr);
    EXPECT_EQ(SendMessage(handle, 0x1500, 0, 0), 0);
    delete frame;  // the destroy notice of the panel finds nothing to do
}

}  // namespace
