// A small site gathered as the news sites are (every field recognised, the body kept with its
// markup and its pictures saved): a list page and three short articles, each with a picture or
// two written as small hand-made pages write them, and lines every article repeats.
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "common/ScratchFolder.h"

namespace {

// One piece of an article's body. SmallPage joins the pieces in order with nothing between them,
// so a paragraph left open in one runs on into the next. A null picture marks a piece that the
// picture checks skip.
struct Part {
    const char* markup;
    const char* picture = nullptr;  // the file the markup's picture is saved as
};

// The parts are what the server sends, and the paragraphs are what the test looks for afterwards.
// Each paragraph text has to stand unbroken in a single part, with no tag inside it, or the search
// in the stored body can't find it.
struct SmallArticle {
    const char* title;
    std::vector<Part> parts;
    std::vector<const char*> paragraphs;  // the texts the stored body holds
};

// An article's position here is its address: entry 1 is served at "/story/1.html". The story
// handler reads a single digit, so ten entries at most can be reached, and the related links in
// SmallPage name entries 0 to 2. Picture names must differ, since the saved files are looked up by
// name in one folder.
const SmallArticle kSmall[] = {
    {"Harbour wall is mended before the storms",
     {{"<p>Workers finished the repairs to the old harbour wall on Friday, two weeks before the winter "
       "storms are due.</p>"},
      {"<p><img src=\"/pics/wall.jpg\" alt=\"\"></p>", "wall.jpg"},
      {"<p>The council paid for the stones from the quarry above the town, and the fishermen helped carry "
       "them.</p>"}},
     {"Workers finished the repairs", "The council paid for the stones"}},
    // Paragraphs a page leaves open, one of them holding a picture beside its text.
    {"Library opens a reading room for children",
     {{"<img src=\"../pics/room.png\"/>", "room.png"},
      {"<p>The town library opened a new reading room for children this week, with low shelves and soft "
       "chairs."},
      {"<p align=\"left\">Volunteers read stories aloud every Saturday morning in the new room. <img "
       "src=\"/pics/shelves.jpg\" alt=\"The shelves\">",
       "shelves.jpg"},
      {"<p>The librarian hopes more families will come in now that the room is warm and bright."}},
     {"The town library opened", "Volunteers read stories aloud", "The librarian hopes"}},
    {"Bakery wins the county prize for its bread",
     {{"<p>The bakery on Mill Street won the county prize for its rye bread at the fair in September.</p>"},
      {"<p><a href=\"/pics/bread.png\"><img src=\"/pics/bread.png\"></a></p>", "bread.png"},
      {"<p>The baker said she learned the recipe from her grandmother.</p>"}},
     {"The bakery on Mill Street", "The baker said"}},
};

std::string SmallPage(const SmallArticle& a) {
    std::string page = std::string("<html><head><meta charset=\"utf-8\"><title>") + a.title +
                       " - Town News</title></head><body><div class=\"top\"><a href=\"/\">Town News</a></div>"
                       "<div class=\"story\"><h1>" +
                       a.title + "</h1>";
    for (const Part& part : a.parts)
        page += part.markup;
    return page +
           "<p>Related: <a href=\"/story/0.html\">the harbour wall</a>, <a href=\"/story/1.html\">the "
           "library</a> and <a href=\"/story/2.html\">the bakery</a>.</p>"
           "<p>Copyright 2011 Town News. More news from the town council and the harbour.</p></div>"
           "<div class=\"foot\">Town News 2011</div></body></html>";
}

}  // namespace

class SmallPagesGatherTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        // The base set-up may have skipped or failed, and a return there doesn't stop this
        // override, so it has to check for itself before using the world.
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetAppRunTimeParam(L"PAM_SPIDER_HASAUTOREG", L"1");
        std::string list = "<html><body><ul>";
        for (size_t n = 0; n < std::size(kSmall); ++n)
            list += "<li><a href=\"" + pages.Url("/story/" + std::to_string(n) + ".html") + "\">" +
                    kSmall[n].title + "</a></li>";
        list += "</ul></body></html>";
        // The list is captured by value because the handler is called after SetUp has returned.
        pages.Pages("list", [list](const std::string&) { return list; });
        pages.Pages("story", [](const std::string& path) {
            // "/story/" is seven characters long, so path[7] is the digit: "/story/2.html" gives
            // 2. A character below '0' wraps to a huge size_t, which the range check on the next
            // line turns into an empty page.
            const size_t n = path.size() > 7 ? static_cast<size_t>(path[7] - '0') : 0;
            return n < std::size(kSmall) ? SmallPage(kSmall[n]) : std::string("<html></html>");
        });
        pages.Handle("pics", [](const httplib::Request& request, httplib::Response& response) {
            // The length is tested first because size() - 4 would wrap on a shorter path and
            // compare would throw.
            const bool gif =
                request.path.size() > 4 && request.path.compare(request.path.size() - 4, 4, ".gif") == 0;
            // The body names its own path, so each picture has different bytes. A .png is sent as
            // image/jpeg too, yet the test expects it saved under its .png name.
            response.set_content("picture of " + request.path, gif ? "image/gif" : "image/jpeg");
        });
    }
};

// Every article is stored whole, each picture saved and shown where the page shows it; a text
// paragraph holding a picture was stored centred as a whole, the picture's paragraph.
TEST_P(SmallPagesGatherTest, EveryArticleIsStoredWholeWithItsPictures) {
    const std::filesystem::path folder = m_folder.path() / "pictures";
    SiteRulePtr site = MakeSite(L"small", pages.WUrl("/list/1"), 50,
                                {{L"UnmatchURLFilterAction", L"1"},
                                 {L"AttFileSaveMode", L"0"},
                                 {L"AttFileSaveFolder", CString::FromUtf8(folder.string().c_str())},
                                 {L"ExtractAttFileMethod", L"0"},
                                 {L"ExtractAttFileParam", L"jpg;gif;bmp;jpeg;png;"}});
    ASSERT_NE(site, nullptr);
    AddURLFilter(site.get(), L"0", L"story", L"2");
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    title->SetExtractFieldMethod(1);
    title->SetExtractParam1(L"TEXTTITLE");
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 0, 50);
    body->SetExtractFieldMethod(1);
    body->SetExtractParam1(L"TEXTCONTENT");
    // The checks below look for "<p" and for picture addresses in the stored body, which are there
    // only if its markup is kept.
    body->SetKeepHtmlTag(1);
    body->SetExtractFieldAtt(1);
    body->SetCombinNextPage(1);
    site->SetSpiderHtmlNextPage(1);
    // The move gives the rule away, so every field and setting has to be in place before this
    // line.
    const int id = Save(std::move(site));
    ASSERT_GT(id, 0);
    ASSERT_TRUE(RunSites({UINT(id)}, 1));

    std::vector<const char*> saved;
    for (size_t n = 0; n < std::size(kSmall); ++n) {
        const SmallArticle& a = kSmall[n];
        SCOPED_TRACE(a.title);
        // The same absolute address that the list page links to, since the record is found by it.
        const CString where =
            L" FROM NEWS WHERE URLADDR='" + pages.WUrl("/story/" + std::to_string(n) + ".html") + L"'";
        EXPECT_EQ(Utf8(Scalar(L"SELECT TITLE" + where)), a.title);
        const std::string stored = Utf8(Scalar(L"SELECT BODY" + where));
        for (const char* paragraph : a.paragraphs) {
            const size_t at = stored.find(paragraph);
            EXPECT_NE(at, std::string::npos) << paragraph << "\n" << stored;
            // A paragraph of text is not centred for the picture it holds.
            const size_t open = stored.rfind("<p", at);
            // When the text is missing, rfind starts from the end of the body and may find an
            // unrelated paragraph, so both positions must be valid before the cut.
            if (at != std::string::npos && open != std::string::npos) {
                // The piece cut out runs from the nearest "<p" up to the text, for instance the
                // opening tag alone, so centring on a neighbouring paragraph doesn't count.
                EXPECT_EQ(stored.substr(open, at - open).find("center"), std::string::npos)
                    << paragraph << "\n"
                    << stored;
            }
        }
        for (const Part& part : a.parts) {
            if (!part.picture)
                continue;
            // The stored address is absolute however the page wrote it: "../pics/room.png" on
            // "/story/1.html" has to become the server's full "/pics/room.png".
            EXPECT_NE(stored.find(pages.Url(std::string("/pics/") + part.picture)), std::string::npos)
                << part.picture << "\n"
                << stored;
            saved.push_back(part.picture);
        }
    }
    // The three articles hold 1, 2 and 1 pictures, so four rows are expected. bread.png is both
    // linked and shown in its paragraph but counts once.
    EXPECT_TRUE(WaitScalar(L"SELECT COUNT(*) FROM NEWSATT WHERE DLFLAG=1",
                           COXStringHelper::toString(static_cast<int>(saved.size()))));
    for (const char* picture : saved)
        EXPECT_TRUE(PathExists(CString::FromUtf8((folder / picture).string().c_str()))) << picture;
}

// The test runs once for each engine, with EngineName supplying the suffix of its name. GoogleTest
// reports a failure for a TEST_P suite that is never instantiated.
INSTANTIATE_TEST_SUITE_P(Engines, SmallPagesGatherTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);
