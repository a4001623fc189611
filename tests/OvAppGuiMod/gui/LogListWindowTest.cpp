// The log list window in place on a real frame: with and without its tool bar strip, its handler
// made once by the creation message.
#include <gtest/gtest.h>
#include <wx/toolbar.h>

#include "GuiOwner.h"
#include "OvAppGuiMod/lists/OXLogListWnd.h"

namespace {

// Creates a log list container inside a real frame and checks its tool bar strip, its empty report
// list and its handler. Context turns an act instance and a tool bar id into context XML, which
// goes first to Create and then to the container with message 0x140B. The handler is checked after
// the first message and again after a second one that carries another instance's context.
class LogListWindowTest : public GuiWindowTest {
protected:
    CString Context(int actInstId, const wchar_t* toolBarId) {
        auto* context = dynamic_cast<ISysActInstContext*>(app.CreateRuntimeObj(1020));
        if (!context)
            return CString();
        context->SetActInst(metadata.actInsts[actInstId]);
        context->SetArg(L"PAM_MINITOOLBARID", toolBarId);
        CString xml;
        context->BuildCallerContextsXML(xml);
        context->Release();
        return xml;
    }
};

TEST_F(LogListWindowTest, InPlaceWithAndWithoutItsToolBar) {
    AddActInst(41, L"CallCreateOXLogListCtrl");
    AddActInst(42, L"CallCreateOXLogListCtrl");
    struct Case {
        const char* what;
        int actInst;
        const wchar_t* toolBarId;
        bool toolBar;
    };
    const Case cases[] = {{"tool bar 3", 41, L"3", true}, {"no tool bar", 42, L"0", false}};
    for (const Case& c : cases) {
        CString xml = Context(c.actInst, c.toolBarId);
        auto* container = XLogListCtrl::COXLogListContainer::Create(owner, wxID_ANY, xml);
        ASSERT_NE(container, nullptr) << c.what;
        container->SetSize(owner->GetClientSize());
        container->Layout();
        EXPECT_EQ(container->GetMiniToolBar() != nullptr, c.toolBar) << c.what;
        XLogListCtrl::COXLogListCtrl* list = container->GetListCtrl();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->InReportView());
        EXPECT_EQ(list->GetItemCount(), 0);
        EXPECT_EQ(list->GetColumnCount(), 0);
        // Without a strip nothing shares the container, so the list must fill its client area.
        if (!c.toolBar) {
            EXPECT_EQ(list->GetSize(), container->GetClientSize()) << c.what;
        }
        // The creation message passes through the container; a second one keeps the first handler.
        SendMessage(container->GetSafeHwnd(), 0x140B, 0, reinterpret_cast<LPARAM>(xml.GetString()));
        XLogListCtrl::COXLogListHandler* handler = list->GetHandler();
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->GetActInstID(), c.actInst);
        // In the first case this context names 42 while the handler was made for 41, so a handler
        // rebuilt or updated by the second message would show in the pointer or the id.
        CString other = Context(c.actInst == 41 ? 42 : 41, L"0");
        SendMessage(container->GetSafeHwnd(), 0x140B, 0, reinterpret_cast<LPARAM>(other.GetString()));
        EXPECT_EQ(list->GetHandler(), handler);
        EXPECT_EQ(handler->GetActInstID(), c.actInst);
        // Both cases use the same owner, so this container goes before the next one is made.
        container->Destroy();
        PumpPending();
    }
    // Text that does not parse as a context must give null, not a half-made window.
    EXPECT_EQ(XLogListCtrl::COXLogListContainer::Create(owner, wxID_ANY, L"<not a context"), nullptr);
}

}  // namespace
