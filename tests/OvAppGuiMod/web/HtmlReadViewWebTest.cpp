// The HTML read view on WebKitGTK under Xvfb: scripts of the template and of the record never run,
// a link followed inside the page is vetoed, a selection is copied to the clipboard, a table's caption
// column keeps its width beside content wider than the view (measured on the screen). Every wait is
// for the browser's load event, a count or a measure, bounded only against hangs.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <filesystem>
#include <fstream>

#include "GuiOwner.h"
#include "OrvoPlatform/gui/WindowShot.h"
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
    bool ShowRecord(COXHtmlReadView* view, const wchar_t* recordXml, const char* model = "read.html") {
        int loaded = view->GetLoadedCount();
        CString path = CString::FromUtf8((folder.path() / model).string());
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

// The widest run of pure red in the view as the screen shows it now, 0 when it cannot be read.
int WidestRedRun(wxWindow* window, const std::filesystem::path& shot) {
    PumpSettled();
    window->Update();
    if (!SaveWindowPng(window, CString::FromUtf8(shot.string()).GetString()))
        return 0;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(shot.string()), wxBITMAP_TYPE_PNG))
        return 0;
    int widest = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        int run = 0;
        for (int x = 0; x < image.GetWidth(); ++x) {
            const bool red =
                image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
            run = red ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    return widest;
}

TEST_F(HtmlReadViewWebTest, WideContentLeavesTheCaptionColumnItsWidth) {
    // A sheet's read model: captions in a column of 150 pixels beside the values.
    std::ofstream(folder.path() / "table.html", std::ios::binary)
        << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
           "<body><TABLE width=95% border=1 cellPadding=1 cellSpacing=0 style=\"BORDER-COLLAPSE: collapse\">"
           "<TR><TD width=\"150\" align=\"right\" style=\"background:#ff0000\"><strong>标题:</strong></TD>"
           "<TD id=\"BODY\">&nbsp;</TD></TR></TABLE></body></html>";

    COXHtmlReadViewContainer* container = COXHtmlReadViewContainer::Create(owner, wxID_ANY, Context({}));
    ASSERT_NE(container, nullptr);
    container->SetSize(owner->GetClientSize());
    container->Layout();
    COXHtmlReadView* view = container->GetView();
    ASSERT_NE(view->GetWebView(), nullptr);
    CString longAlt;
    for (int i = 0; i < 3; ++i)
        longAlt +=
            L"In this photo dated Tuesday the rocket booster with the cargo ship is installed on a "
            L"launch pad, just minutes before the launch en route to the space station. ";
    const CString longAddress = L"http://127.0.0.1/" + CString(std::wstring(400, L'a').c_str());
    struct Case {
        const char* what;
        CString body;
    };
    const Case cases[] = {
        // Its alternative text stands on one line in the frame of the picture.
        {"a picture that is not there", L"&lt;div&gt;&lt;p&gt;&lt;img src=\"missing.jpg\" alt=\"" + longAlt +
                                            L"\"&gt;&lt;/p&gt;&lt;/div&gt;"},
        {"a long address", L"&lt;p&gt;" + longAddress + L"&lt;/p&gt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ShowRecord(view, (L"<BODY>" + c.body + L"</BODY>").GetString(), "table.html"));
        int widest = 0;
        EXPECT_TRUE(PumpUntil(
            [&] {
                widest = WidestRedRun(view->GetWebView(), folder.path() / "shot.png");
                return widest >= 140;
            },
            std::chrono::seconds(30)))
            << "the caption column is " << widest << " pixels wide";
    }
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
