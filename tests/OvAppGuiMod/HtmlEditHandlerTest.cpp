// The HTML content editor's handler over a recording surface: the fixed document, one load at a
// time, addresses converted both ways, and only inserted files becoming attachments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "GridListWorld.h"
#include "OvAppGuiMod/pages/OXHtmlEditViewHandler.h"

using HtmlEditView::COXHtmlEditViewHandler;

namespace {

// The tests drive the edit handler through a surface that only stores: documents the handler loads
// pile up in `loads`, and `body` holds what the user is supposed to have edited. SetContent leads
// to LoadDocument, and the tests call OnDocumentLoaded themselves to report that a load has ended.
// GetContent goes the other way, taking the body, converting its addresses and refilling the list
// behind GetNewFiles. The address map has to be loaded, and inserted files registered, before the
// content that depends on them.
class RecordingSurface : public HtmlEditView::IHtmlEditSurface {
public:
    void LoadDocument(const CString& html) override { loads.push_back(html); }
    CString GetBodyHtml() override { return body; }
    std::vector<CString> loads;
    CString body;
};

TEST(HtmlEditDocumentTest, FixedDocumentAndOneLoadAtATime) {
    // Compared character for character, tabs and CR LF included. The empty content set below shows
    // up as the single `&nbsp;` in the body.
    const char* expected =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r\n"
        "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n<html>\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        "<title>text edit</title>\r\n</head>\r\n<style>\r\n.texts {font-size: 12px; \t\t\t\t\t line-height: "
        "16px; "
        "text-indent: 2em; left: 8px; top: auto;\t\t\t\t\t margin-top: 8px; margin-right: 10px; margin-left: "
        "8px;\t\t\t\t\t color: #000000}\r\n</style><body class=\"texts\">\r\n&nbsp;\r\n</body>\r\n</html>";
    RecordingSurface surface;
    COXHtmlEditViewHandler handler;
    handler.CreateHtmlEditHandler(&surface, nullptr, CString());
    handler.SetContent(L"");
    ASSERT_EQ(surface.loads.size(), 1u);
    EXPECT_EQ(Utf8(surface.loads[0]), expected);
    // The first load has not been reported as finished, so both texts are held back and the later
    // one replaces the earlier: the count stays at 1, and the next load carries "third".
    handler.SetContent(L"second");
    handler.SetContent(L"third");
    EXPECT_EQ(surface.loads.size(), 1u);
    handler.OnDocumentLoaded();
    ASSERT_EQ(surface.loads.size(), 2u);
    EXPECT_NE(surface.loads[1].Find(L"third"), -1);
    // Nothing is waiting now, so this second report starts no load and leaves the handler ready.
    handler.OnDocumentLoaded();
    EXPECT_EQ(surface.loads.size(), 2u);
    EXPECT_TRUE(handler.IsReady());
}

class HtmlEditHandlerTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure())
            return;
        // The row ties kept.png to a web address. chosen.png, written below, has no row, so only
        // AddInsertedFile can make it known to the handler.
        Sql(appDb,
            "CREATE TABLE IMAGES(SAVEPATH VARCHAR(100), FILEURL VARCHAR(100), SAVEMODE INT, DOWNLOADFLAG "
            "INT);"
            "INSERT INTO IMAGES VALUES('files/kept.png','http://e.org/kept.png',1,1);");
        std::filesystem::create_directories(m_folder.path() / "files");
        std::ofstream(m_folder.path() / "files" / "kept.png") << "png";
        std::ofstream(m_folder.path() / "chosen.png") << "png";
        AddArticleTemplates();
        ASSERT_EQ(Start(), 1);
        handler.CreateHtmlEditHandler(&surface, nullptr, ContextOf(0));
    }
    // Declared before the handler, which keeps a pointer to it, so that it is destroyed after the
    // handler.
    RecordingSurface surface;
    COXHtmlEditViewHandler handler;
};

TEST_F(HtmlEditHandlerTest, SaveConversionUploadsOnlyInsertedFiles) {
    // The map comes first: the content set next is converted with it, and the web address turns
    // into the path of the local copy.
    ASSERT_TRUE(handler
                    .ActInvoke(L"CallLoadHtmlImageURLMap",
                               ContextOf(0, {{L"PAM_FIXHTMLIMAGESQL", L"SELECT * FROM IMAGES"},
                                             {L"PAM_FIXIMAGESQLEXEPOS", L"1"}}))
                    .IsEmpty());
    handler.SetContent(L"<img src=\"http://e.org/kept.png\">");
    ASSERT_EQ(surface.loads.size(), 1u);
    CString kept = CString::FromUtf8((m_folder.path() / "files" / "kept.png").string());
    EXPECT_NE(surface.loads[0].Find(L"src=\"" + kept + L"\""), -1) << Utf8(surface.loads[0]);
    CString chosen = CString::FromUtf8((m_folder.path() / "chosen.png").string());
    handler.AddInsertedFile(L"file://" + chosen);
    struct Case {
        const char* what;
        CString body;
        CString saved;
        int newFiles;
    };
    // All cases share one map and one inserted file. The mailto link goes in with single quotes
    // and comes out with double ones, so a kept address does not mean untouched markup.
    const Case cases[] = {
        {"http kept", L"<a href=\"http://x.org/a\">a</a>", L"<a href=\"http://x.org/a\">a</a>", 0},
        {"https kept", L"<a href=\"https://x.org/a\">a</a>", L"<a href=\"https://x.org/a\">a</a>", 0},
        {"mailto kept", L"<a href='mailto:a@b'>m</a>", L"<a href=\"mailto:a@b\">m</a>", 0},
        {"a stored URL restored from the map", L"<img src=\"" + kept + L"\">",
         L"<img src=\"http://e.org/kept.png\">", 0},
        {"an inserted file becomes a placeholder", L"<b>x</b><img src=\"file://" + chosen + L"\">",
         L"<b>x</b><img src=\"apptmp\\chosen.png\">", 1},
        {"another local file is kept and not listed", L"<img src=\"file:///etc/passwd\">",
         L"<img src=\"file:///etc/passwd\">", 0},
    };
    for (const Case& c : cases) {
        surface.body = c.body;
        EXPECT_EQ(handler.GetContent(), c.saved) << c.what;
        // The list is rebuilt by each GetContent: it holds one file after the placeholder case and
        // none after the last.
        EXPECT_EQ(handler.GetNewFiles().GetSize(), c.newFiles) << c.what;
    }
}

TEST_F(HtmlEditHandlerTest, SavingNewImagesWithoutFilesOrResourceAnswersEmpty) {
    CString chosen = CString::FromUtf8((m_folder.path() / "chosen.png").string());
    surface.body = L"<img src=\"" + chosen + L"\">";
    // Not inserted here: nothing to store.
    EXPECT_TRUE(
        handler.ActInvoke(L"CallSaveHtmlEditNewImage", ContextOf(0, {{L"PAM_BLOBRESID", L"12"}})).IsEmpty());
    // The same body now counts as holding a new file, so this call gets as far as the resource,
    // and 999 is not one the fixture sets up. The file stays listed and no copy appears in apptmp.
    handler.AddInsertedFile(chosen);
    EXPECT_TRUE(
        handler.ActInvoke(L"CallSaveHtmlEditNewImage", ContextOf(0, {{L"PAM_BLOBRESID", L"999"}})).IsEmpty());
    EXPECT_EQ(handler.GetNewFiles().GetSize(), 1);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "apptmp" / "chosen.png"));
}

TEST_F(HtmlEditHandlerTest, SetContentActionLoadsTheText) {
    handler.ActInvoke(L"CallSetHtmlEditContent", ContextOf(0, {{L"PAM_EDITCONTENT", L"中文 text"}}));
    // No load is running, so the text goes to the surface at once.
    ASSERT_EQ(surface.loads.size(), 1u);
    EXPECT_NE(surface.loads[0].Find(L"中文 text"), -1);
}

}  // namespace
