// The HTML read view on WebKitGTK under Xvfb: scripts of the template and of the record never run,
// a link followed inside the page is vetoed, a selection is copied to the clipboard. Every wait
// is for the browser's load event or a count, bounded only against hangs.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <filesystem>
#include <fstream>

#include "GuiOwner.h"
#include "OvAppGuiMod/pages/OXHtmlReadView.h"
#include "OvAppGuiMod/pages/OvAppGuiModExp.h"
#include "common/ScratchFolder.h"

using HtmlReadView::COXHtmlReadView;
using HtmlReadView::COXHtmlReadViewContainer;

namespace {

class HtmlReadViewWebTest : public GuiWindowTest {
protected:
    void SetUp() override {
        GuiWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddActInst(51, L"CallCreateHtmlReadView");
        // The template is the author's: its own script is not cleaned, only switched off.
        std::ofstream(folder.path() / "read.html", std::ios::binary)
            << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
               "<title>read</title><script>document.title='ran'</script></head>"
               "<body style=\"margin:0;font-family:sans-serif\"><h1 id=TITLE style=\"color:#800000\">x</h1>"
               "<div id=BODY>x</div>"
               "<a id=GO href=\"other.html\" style=\"display:block;height:260px;background:#ddeeff\">"
               "next page</a></body></html>";
        std::ofstream(folder.path() / "other.html") << "<html><head><title>other</title></head></html>";
    }

    CString Context(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> args) {
        auto* context = dynamic_cast<ISysActInstContext*>(app.CreateRuntimeObj(1020));
        if (!context)
            return CString();
        context->SetActInst(metadata.actInsts[51]);
        for (auto [name, value] : args)
            context->SetArg(name, value);
        CString xml;
        context->BuildCallerContextsXML(xml);
        context->Release();
        return xml;
    }

    // Shows the record in the read model and waits for the page's load event.
    bool ShowRecord(COXHtmlReadView* view, const wchar_t* recordXml) {
        int loaded = view->GetLoadedCount();
        CString path = CString::FromUtf8((folder.path() / "read.html").string());
        view->GetHandler()->ActInvoke(
            L"CallLoadModelAndDispRecord",
            Context({{L"PAM_READMODELURL", path.GetString()}, {L"PAM_READRECORDPROP", recordXml}}));
        return PumpUntil([&] { return view->GetLoadedCount() > loaded; });
    }

    ScratchFolder folder;
};

TEST_F(HtmlReadViewWebTest, ScriptsOffLinksVetoedAndCopy) {
    COXHtmlReadViewContainer* container = COXHtmlReadViewContainer::Create(owner, wxID_ANY, Context({}));
    ASSERT_NE(container, nullptr);
    container->SetSize(owner->GetClientSize());
    container->Layout();
    COXHtmlReadView* view = container->GetView();
    ASSERT_NE(view->GetWebView(), nullptr);
    ASSERT_NE(view->GetHandler(), nullptr);
    ASSERT_TRUE(ShowRecord(view,
                           L"<TITLE>中文标题</TITLE><BODY>&lt;img src=x onerror=\"document.title='ran'\"&gt;"
                           L"&lt;script&gt;document.title='ran'&lt;/script&gt;plain</BODY>"));
    wxWebView* web = view->GetWebView();
    EXPECT_EQ(web->GetCurrentTitle(), wxString("read"));
    EXPECT_EQ(view->GetHandler()->GetPage().Find(L"onerror"), -1);
    EXPECT_NE(view->GetHandler()->GetPage().Find(L"中文标题"), -1);
    GuiWindowTest::Screenshot(container, L"record-read-view.png");

    // A click on the link: the browser asks, the view refuses, the page stays.
    wxString url = web->GetCurrentURL();
    int loaded = view->GetLoadedCount();
    wxUIActionSimulator mouse;
    wxPoint inLink = web->ClientToScreen(wxPoint(web->GetClientSize().x / 2, 160));
    ASSERT_TRUE(PumpUntil(
        [&] {
            mouse.MouseMove(inLink);
            mouse.MouseClick();
            PumpSettled();
            return view->GetHandler()->GetRefusedNavigations() > 0;
        },
        std::chrono::seconds(30)));
    PumpSettled();
    EXPECT_EQ(web->GetCurrentURL(), url);
    EXPECT_EQ(view->GetLoadedCount(), loaded);
    EXPECT_EQ(web->GetCurrentTitle(), wxString("read"));

    // Select all, copy: the record's text reaches the clipboard.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    view->GetHandler()->ActInvoke(L"CallSelectAllHtmlReadText", Context({}));
    PumpSettled();
    view->GetHandler()->ActInvoke(L"CallCopySelectedHtmlReadText", Context({}));
    wxString copied;
    EXPECT_TRUE(PumpUntil(
        [&] {
            if (!wxTheClipboard->Open())
                return false;
            wxTextDataObject text;
            if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
                wxTheClipboard->GetData(text);
            wxTheClipboard->Close();
            copied = text.GetText();
            return copied.Contains(wxString::FromUTF8("中文标题"));
        },
        std::chrono::seconds(30)))
        << copied;
    container->Destroy();
    PumpPending();
}

TEST_F(HtmlReadViewWebTest, ServiceActionMakesTheViewInPlace) {
    COvAppGuiModExp service;
    CString handle =
        service.ActInvoke(L"CallCreateHtmlReadView",
                          Context({{L"PAM_CREATEFLAG", L"64"},
                                   {L"PAM_INPLACEWND", HandleToText(owner->GetSafeHwnd()).GetString()}}));
    auto* container = dynamic_cast<COXHtmlReadViewContainer*>(GetHandleWindow(HandleFromText(handle)));
    ASSERT_NE(container, nullptr) << handle.ToUtf8().GetString();
    EXPECT_EQ(container->GetParent(), owner);
    EXPECT_EQ(container->GetEditMiniTool(), nullptr);
    EXPECT_EQ(container->GetView()->GetHandler()->GetActInstID(), 51);
    // Not in place: nothing is made.
    EXPECT_TRUE(service.ActInvoke(L"CallCreateHtmlReadView", Context({{L"PAM_CREATEFLAG", L"0"}})).IsEmpty());
    container->Destroy();
    PumpPending();
}

}  // namespace
