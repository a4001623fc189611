// Window and menu handles: numbers of the message-target registry, decimal text both ways,
// forgotten with their window; messages to a handle reach the window's event handler.
#include <atomic>
#include <future>
#include <memory>

#include <wx/frame.h>
#include <wx/menu.h>

#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowMessage.h"
#include "WxTestSupport.h"

namespace {

class WindowHandlesTest : public WxTest {};

TEST_F(WindowHandlesTest, HandleTextRoundTripAndBadTexts) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "handles");
    // The first call registers the frame and later calls find that entry again, so code may ask as
    // often as it likes and compare handles directly.
    HWND handle = GetWindowHandle(frame);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetWindowHandle(frame), handle) << "one handle per window";
    EXPECT_EQ(GetHandleWindow(handle), frame);
    CString text = HandleToText(handle);
    EXPECT_EQ(HandleFromText(text), handle);
    // Each row must give null, not a partly read number: "12x" is refused whole and does not
    // become handle 12. The last row is well formed and fails only because no window is registered
    // under that number.
    struct Row {
        const char* name;
        const wchar_t* text;
    } bad[] = {{"empty", L""},      {"zero", L"0"},       {"word", L"abc"},
               {"negative", L"-1"}, {"trailing", L"12x"}, {"unknown", L"987654321"}};
    for (const Row& row : bad) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HandleFromText(row.text), nullptr);
    }
    EXPECT_EQ(HandleToText(static_cast<HWND>(nullptr)), CString(L"0"));
    // Destroy on a top-level window only marks it for deletion, which happens once events are
    // handled. The handle may therefore stay valid for a while, and the pump has to run until the
    // lookup gives null.
    frame->Destroy();
    PumpUntil([&] { return GetHandleWindow(handle) == nullptr; });
    EXPECT_EQ(GetHandleWindow(handle), nullptr);
    // The text was taken while the window lived and is still a proper number, so null here shows
    // that the lookup goes by the windows registered now.
    EXPECT_EQ(HandleFromText(text), nullptr);
    EXPECT_EQ(SendMessage(handle, 0x1500, 0, 0), 0);
}

TEST_F(WindowHandlesTest, MessagesReachTheWindowsHandlerAndDroppedPayloadsAreFreed) {
    InstallGuiThreadRunner();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "messages");
    std::atomic<int> seen{0};
    // The handler's result travels back to the sender: 0x1500 sets 77, which SendMessage returns
    // in the worker, and the 5 sent as wParam ends up in seen.
    frame->Bind(wxEVT_OX_WINDOW_MESSAGE, [&](COXWindowMessageEvent& event) {
        seen = static_cast<int>(event.GetWParam());
        event.SetResult(event.GetMessage() == 0x1500 ? 77 : 0);
    });
    HWND handle = GetWindowHandle(frame);
    // SendMessage blocks its thread until the handler has run on this one, so it is sent from a
    // worker while this thread pumps. Calling worker.get() before pumping would leave both threads
    // waiting for each other.
    auto worker = std::async(std::launch::async, [&] { return SendMessage(handle, 0x1500, 5, 0); });
    ASSERT_TRUE(
        PumpUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(worker.get(), 77);
    EXPECT_EQ(seen, 5);

    // A queued event whose window goes before delivery frees its payload.
    static std::atomic<int> released{0};
    // The counter is static so that the release function below can use it without a capture. It
    // therefore keeps its value between runs of the test and is set back to 0 here.
    released = 0;
    auto* payload = new int(3);
    QueueWindowMessage(frame, 0x1501, 0, reinterpret_cast<LPARAM>(payload), [](UINT, WPARAM, LPARAM lParam) {
        delete reinterpret_cast<int*>(lParam);
        ++released;
    });
    // A direct delete, with no pumping since the event was queued, makes sure the event is still
    // undelivered when the window goes. The count of exactly 1 rules out both a leaked payload and
    // one freed twice.
    delete frame;
    EXPECT_EQ(released, 1);
    UninstallGuiThreadRunner();
}

TEST_F(WindowHandlesTest, MenuHandlesRoundTripUntilForgotten) {
    auto menu = std::make_unique<wxMenu>();
    HMENU handle = GetMenuHandle(menu.get());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetMenuHandle(menu.get()), handle);
    EXPECT_EQ(GetHandleMenu(handle), menu.get());
    EXPECT_EQ(MenuHandleFromText(HandleToText(handle)), handle);
    // The menu is still alive at this point, so it is this call that ends the handle and not the
    // menu's destruction. Both ways back, from the number and from its text, must then give null.
    ForgetMenuHandle(menu.get());
    EXPECT_EQ(GetHandleMenu(handle), nullptr);
    EXPECT_EQ(MenuHandleFromText(HandleToText(handle)), nullptr);
}

}  // namespace
