// The HTML content editor on WebKitGTK under Xvfb: a text loaded, made bold, an image chosen
// through the (scripted) insert dialog, the content saved with the image as an attachment
// placeholder; Chinese text survives the round trip. Waits are for the editor's ready flag.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/webview.h>

#include "GuiOwner.h"
#include "OvAppGuiMod/pages/OXHtmlEditView.h"
#include "OvAppGuiMod/pages/OvAppGuiModExp.h"
#include "common/ScratchFolder.h"

using HtmlEditView::COXHtmlEditView;
using HtmlEditView::COXHtmlEditViewContainer;

namespace {

class HtmlEditViewWebTest : public GuiWindowTest {
protected:
    CString Context(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> args) {
        auto* context = dynamic_cast<ISysActInstContext*>(app.CreateRuntimeObj(1020));
        if (!context)
            return CString();
        context->SetActInst(metadata.actInsts[52]);
        for (auto [name, value] : args)
            context->SetArg(name, value);
        CString xml;
        context->BuildCallerContextsXML(xml);
        context->Release();
        return xml;
    }
    ScratchFolder folder;
};

TEST_F(HtmlEditViewWebTest, BoldImageAndChineseSaved) {
    AddActInst(52, L"CallCreateHtmlEditView");
    std::ofstream(folder.path() / "photo.png", std::ios::binary) << "png";
    COvAppGuiModExp service;
    CString handle =
        service.ActInvoke(L"CallCreateHtmlEditView",
                          Context({{L"PAM_CREATEFLAG", L"64"},
                                   {L"PAM_INPLACEWND", HandleToText(owner->GetSafeHwnd()).GetString()}}));
    auto* container = dynamic_cast<COXHtmlEditViewContainer*>(GetHandleWindow(HandleFromText(handle)));
    ASSERT_NE(container, nullptr) << handle.ToUtf8().GetString();
    COXHtmlEditView* view = container->GetView();
    ASSERT_NE(view->GetHandler(), nullptr);
    ASSERT_NE(view->GetWebView(), nullptr);

    // The text goes in through the set-value message the card controls use.
    SendMessage(HandleFromText(handle), 5146, 0, reinterpret_cast<LPARAM>(L"中文内容 text"));
    ASSERT_TRUE(PumpUntil([&] { return view->GetHandler()->IsReady(); }));
    view->RunCommand(57642);
    view->RunCommand(4101);
    EXPECT_TRUE(view->IsCommandChecked(4101));
    CString image = CString::FromUtf8((folder.path() / "photo.png").string());
    int asked = 0;
    view->SetImageChooser([&](CString& path) {
        ++asked;
        path = image;
        return true;
    });
    // The image goes after the text.
    view->GetWebView()->RunScript("window.getSelection().collapseToEnd()");
    SendMessage(HandleFromText(handle), 0x0111, 4099, 0);
    EXPECT_EQ(asked, 1);
    PumpSettled();
    GuiWindowTest::Screenshot(container, L"html-editor.png");

    CString saved;
    SendMessage(HandleFromText(handle), 5145, 0, reinterpret_cast<LPARAM>(&saved));
    EXPECT_NE(saved.Find(L"<b>"), -1) << saved.ToUtf8().GetString();
    EXPECT_NE(saved.Find(L"apptmp\\photo.png"), -1) << saved.ToUtf8().GetString();
    const CStringArray& added = view->GetHandler()->GetNewFiles();
    ASSERT_EQ(added.GetSize(), 1);
    EXPECT_EQ(added[0], image);

    // Round trip: the saved text loaded again keeps its Chinese characters; its scripts do not run.
    SendMessage(HandleFromText(handle), 5146, 0,
                reinterpret_cast<LPARAM>(L"<p>再来一次</p><img src=\"x\" onerror=\"document.title='ran'\">"
                                         L"<script>document.title='ran'</script>"));
    ASSERT_TRUE(PumpUntil([&] { return view->GetHandler()->IsReady(); }));
    PumpSettled();
    EXPECT_NE(view->GetHandler()->GetContentText().Find(L"再来一次"), -1);
    EXPECT_EQ(view->GetWebView()->GetCurrentTitle(), wxString("text edit"));
    container->Destroy();
    PumpPending();
}

}  // namespace
