// Pictures and attachments of a gathered article, from the loopback site to the files on disk, their
// rows and the stored markup: pictures a lazy-loading page names beside a placeholder, pictures
// whose address names no file type, and attachments with Chinese names.
#include <filesystem>
#include <string>

#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "common/ScratchFolder.h"

namespace {

// The markup should yield fourteen files: three pictures without a usable type in their address,
// five named by lazy-loading attributes or JSON, and six linked documents. A picture or link added
// here must also be added to the files list in the test, whose length is the expected count of
// rows and of files on disk.
const char kArticle[] =
    "<html><head><meta charset=\"utf-8\"><title>Pictures</title></head><body>"
    "<div class=\"nav\"><a href=\"/\">Home</a></div>"
    "<h1 class=\"title\">Pictures and files</h1><div class=\"body\">"
    "<p>The report of the council came out this week, and the pictures below show the new bridge, the old "
    "market and the harbour as the photographers of the paper saw them over the last three months.</p>"
    "<p><img src=\"/pic.img?h=200\"> <img src=\"/image?id=3\"> <img src=\"/photo/77\"></p>"
    "<p>The council said the works will go on through the winter, and that the market stays open while the "
    "roof is mended, with the stalls moved to the square beside the church for a few weeks.</p>"
    "<p><img src=\"/static/blank.gif\" data-src=\"/real/lazy1.jpg\">"
    " <img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" data-original=\"/real/lazy2.png\">"
    " <img src=\"/static/blank.gif\" srcset=\"/real/s-320.jpg 320w, /real/s-1024.jpg 1024w\">"
    " <img src=\"/static/blank.gif\" data-src='{\"url\":\"/real/json1.jpg\",\"width\":800}'>"
    " <img src='{\"src\":\"/real/json2.png\",\"w\":640}'></p>"
    "<p>The full report is in <a href=\"/files/年度报告.pdf\">the annual report of the council</a>, with "
    "<a href=\"/files/%E5%AD%A3%E5%BA%A6.pdf\">the quarter's figures</a> and <a "
    "href=\"/files/%D4%C2%B6%C8.doc\">the month's notes</a> beside it, as the clerk wrote them.</p>"
    "<p>Two drafts share a name, <a href=\"/x/同名.pdf\">the first draft of the plan</a> and <a "
    "href=\"/y/同名.pdf\">the second draft of the plan</a>, and the budget is in <a "
    "href=\"/down.php?id=5&amp;t=.xlsx\">the spreadsheet of the budget</a> the treasurer sent.</p>"
    "<p>A spokeswoman for the council said the bridge will open in the spring, when the last of the "
    "railings is in place and the road on the far bank has been resurfaced for the buses.</p>"
    "</div><div class=\"foot\">Footer</div></body></html>";

}  // namespace

class PictureGatherTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        // The base sets up the site and database first. A skip or fatal failure in there ends only
        // the base's SetUp, so the check below has to stop this one before it touches app or
        // pages.
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetAppRunTimeParam(L"PAM_SPIDER_HASAUTOREG", L"1");
        // The list page is built at request time, as its link needs the absolute address of the
        // running loopback site. It is the only way to the article, since the rule starts at
        // /list/1.
        pages.Pages("list", [this](const std::string&) {
            return "<html><body><a href=\"" + pages.Url("/article/1") +
                   "\">Pictures and files</a></body></html>";
        });
        pages.Pages("article", [](const std::string&) { return std::string(kArticle); });
        // Makes a handler that answers with the given type. The lambda keeps just the pointer,
        // which is sound for the string literals passed below, and puts the request path in the
        // body so that different addresses give different content.
        auto picture = [](const char* type) {
            return [type](const httplib::Request& request, httplib::Response& response) {
                response.set_content("picture of " + request.path, type);
            };
        };
        // The answer's type supplies the extension here: /pic.img served as image/jpeg is expected
        // as pic.jpg, /image?id=3 as image.png and /photo/77 as 77.gif.
        pages.Handle("pic.img", picture("image/jpeg"));
        pages.Handle("image", picture("image/png"));
        pages.Handle("photo", picture("image/gif"));
        // Everything under /real is served as image/jpeg, the two .png addresses included. They
        // are still expected as lazy2.png and json2.png, so an extension in the address wins over
        // the answer's type.
        pages.Handle("real", picture("image/jpeg"));
        pages.Handle("static", picture("image/gif"));
        // The type sent for these says nothing of the format, so name and extension must come from
        // the address. Folders x and y both serve 同名.pdf, and the second one saved is expected as
        // 同名_2.pdf.
        for (const char* folder : {"files", "x", "y"})
            pages.Handle(folder, [](const httplib::Request& request, httplib::Response& response) {
                response.set_content("file of " + request.path, "application/octet-stream");
            });
        // The address has only down.php and a query, so the readable name 年度数据.xlsx can come from
        // this header alone. Its value has a charset, a language tag between the quotes, then the
        // escaped GBK bytes.
        pages.Handle("down.php", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition",
                                "attachment; filename*=GBK'zh-cn'%C4%EA%B6%C8%CA%FD%BE%DD.xlsx");
            response.set_content("sheet", "application/octet-stream");
        });
    }
};

// Untyped pictures were not gathered (or kept their ".img"), a lazy picture's placeholder stayed
// in the stored markup and a JSON object was taken for an address; a GBK-escaped name came out
// as U+FFFD marks and a server's name with a language tag was not read.
TEST_P(PictureGatherTest, FilesAreTheRealOnesUnderReadableNames) {
    const std::filesystem::path folder = m_folder.path() / "pictures";
    SiteRulePtr site = MakeSite(L"pg", pages.WUrl("/list/1"), 50,
                                {{L"UnmatchURLFilterAction", L"1"},
                                 {L"AttFileSaveMode", L"0"},
                                 {L"AttFileSaveFolder", CString::FromUtf8(folder.string().c_str())},
                                 {L"ExtractAttFileMethod", L"0"},
                                 {L"ExtractAttFileParam", L"jpg;png;gif;pdf;doc;xlsx"}});
    // The extension list above has no img, so pic.img gets in by its served type and not by its
    // address.
    ASSERT_NE(site, nullptr);
    AddURLFilter(site.get(), L"0", L"article", L"2");
    AddField(site.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    // The body as the news sites take it: recognised, its pictures and links its attachments.
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 0, 50);
    body->SetExtractFieldMethod(1);
    body->SetExtractParam1(L"TEXTCONTENT");
    body->SetKeepHtmlTag(1);
    // Save takes the rule over, so filters and fields have to be added before this line and site
    // must not be used after it.
    const int id = Save(std::move(site));
    ASSERT_GT(id, 0);
    ASSERT_TRUE(RunSites({UINT(id)}, 1));
    const CString stored = Scalar(L"SELECT BODY FROM NEWS WHERE URLADDR='" + pages.WUrl("/article/1") + L"'");
    ASSERT_FALSE(stored.IsEmpty());
    const std::string text = Utf8(stored);
    // The closing quote is part of each text, so a match proves that the whole src value is the
    // real absolute address. Of the two srcset candidates, the 1024w one is expected and not the
    // 320w one.
    for (const char* shown : {"/real/lazy1.jpg\"", "/real/lazy2.png\"", "/real/s-1024.jpg\"",
                              "/real/json1.jpg\"", "/real/json2.png\""})
        EXPECT_NE(text.find(std::string("src=\"") + pages.Url(shown)), std::string::npos) << shown << "\n"
                                                                                          << text;
    EXPECT_EQ(text.find("blank.gif\""), std::string::npos) << text;

    // The names as they must stand on disk, with both escaped links readable: the UTF-8 one as
    // 季度.pdf and the GBK one as 月度.doc.
    const char* const files[] = {"pic.jpg",    "image.png", "77.gif",     "lazy1.jpg",    "lazy2.png",
                                 "s-1024.jpg", "json1.jpg", "json2.png",  "年度报告.pdf", "季度.pdf",
                                 "月度.doc",   "同名.pdf",  "同名_2.pdf", "年度数据.xlsx"};
    // Waits for the count of finished downloads to reach fourteen before looking at the disk, as
    // the files may still be arriving when the run returns.
    EXPECT_TRUE(WaitScalar(L"SELECT COUNT(*) FROM NEWSATT WHERE DLFLAG=1",
                           COXStringHelper::toString(static_cast<int>(std::size(files)))));
    for (const char* file : files)
        EXPECT_TRUE(PathExists(CString::FromUtf8((folder / file).string().c_str()))) << file;
    // The placeholder is not merely dropped from the markup: it must never have been requested.
    EXPECT_EQ(pages.Count("/static/blank.gif"), 0);
    // Counts without the DLFLAG condition, so a row for an unwanted address, such as the 320w
    // picture, fails the test even if its download never finished.
    EXPECT_EQ(COXStringHelper::ParseINT(Scalar(L"SELECT COUNT(*) FROM NEWSATT")),
              static_cast<int>(std::size(files)));
    // Nothing lands outside the folder.
    int onDisk = 0;
    // With the fourteen names already found, an equal total means no extra file lies beside them,
    // such as a second copy or a leftover under another name.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        onDisk += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(onDisk, static_cast<int>(std::size(files)));
}

// Runs the whole gathering once on each database engine, with EngineName labelling the two
// instances.
INSTANTIATE_TEST_SUITE_P(Engines, PictureGatherTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);
