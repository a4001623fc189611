// A small picture site gathered through the network: a few articles with pictures inside and
// between their paragraphs, some in links, GIF, PNG and JPEG with and without sizes. Every article
// is stored whole, each picture kept, whether the files go to a folder or into the attachment rows,
// as on the local road; GIFs and pictures under 150 pixels stay out there as here.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "GatherNetworkWorld.h"
#include "OrvoPlatform/core/Path.h"

namespace {

// One row drives both sides of the test: title and body are served as a page, then title,
// paragraphs, pictures and dropped are checked against the stored record. A picture added to a
// body therefore also belongs in one of the two picture lists.
struct PictureArticle {
    const char* title;
    const char* body;                     // the markup between the title and the foot
    std::vector<const char*> paragraphs;  // texts the stored body holds
    std::vector<const char*> pictures;    // the files under "/img/" the body shows
    std::vector<const char*> dropped;     // small pictures and GIFs: neither shown nor kept
};

// A row's index is its page number, so row 2 is served as "/story/2.html". The page handler reads
// a single digit, which limits the table to ten rows. Picture names must stay unique across rows,
// because attachments are counted together and looked up by file name alone. The rows name six
// pictures, of which four are expected to be kept: 0 + 2 + 2.
const PictureArticle kPictureArticles[] = {
    {"Gulls nest on the lighthouse roof",
     "<p>Gulls have built their nests on the roof of the old lighthouse, the keeper said on Monday.</p>"
     "<p><img src=\"/img/gulls.gif\" width=\"320\" height=\"200\"></p>"
     "<p>The birds will stay until the chicks can fly, late in the summer, and visitors are asked to keep "
     "away from the stairs.</p>",
     {"Gulls have built their nests", "The birds will stay until the chicks"},
     {},
     {"gulls.gif"}},
    {"The ferry gets a new engine",
     "<p>The island ferry is back in service with a new engine. <img src=\"/img/ferry.png\"> The crossing "
     "now takes twenty minutes.</p>"
     "<a href=\"/img/deck.jpg\"><img src=\"/img/deck.jpg\" alt=\"The deck\" width=\"640\"></a>"
     "<p>Tickets cost the same as last year, the shipping company said, and the timetable is unchanged.</p>",
     {"The island ferry is back in service", "Tickets cost the same as last year"},
     {"ferry.png", "deck.jpg"},
     {}},
    {"Orchard opens for the apple harvest",
     "<div><img src=\"/img/apples.jpeg\" height=\"90\"/></div>"
     "<p><img src=\"/img/basket.png\" width=\"480\" height=\"320\"></p>"
     "<p>The orchard on the hill opens its gates this weekend for families who want to pick their own "
     "apples.</p>"
     "<p><a href=\"/img/trees.png\"><img src=\"/img/trees.png\"></a><br>The oldest trees were planted a "
     "hundred years ago by the farmer's great-grandfather.</p>"
     "<p>Baskets are lent at the gate, and the cafe sells cider made from last autumn's fruit.</p>",
     {"The orchard on the hill opens its gates", "The oldest trees were planted",
      "Baskets are lent at the gate"},
     {"basket.png", "trees.png"},
     {"apples.jpeg"}},
};

// The title tag carries a suffix that the h1 lacks, and the stored TITLE is compared with the bare
// title, so a gatherer that copied the whole tag would fail.
std::string ArticlePage(const PictureArticle& a) {
    return std::string("<html><head><meta charset=\"utf-8\"><title>") + a.title +
           " - Coast News</title></head><body><div class=\"top\"><a href=\"/\">Coast News</a></div>"
           "<div class=\"story\"><h1>" +
           a.title + "</h1>" + a.body +
           "<p>Copyright 2012 Coast News. More news from the coast and the islands.</p></div>"
           "<div class=\"foot\">Coast News 2012</div></body></html>";
}

}  // namespace

class PictureNetworkTest : public GatherNetworkWorld {
protected:
    // Gathers the site with its files kept by the mode (AttFileSaveMode: 0 a folder, 1 the
    // attachment rows) and checks the records and the files.
    void GatherKeepingFiles(const wchar_t* mode);
};

// The pages are registered first, then the rule is saved and run, and last the database and the
// files are compared with the table. The ASSERT checks leave this helper only, not the calling
// test, so a test should do nothing after calling it that relies on success.
void PictureNetworkTest::GatherKeepingFiles(const wchar_t* mode) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASAUTOREG", L"1");
    std::string list = "<html><body><ul>";
    for (size_t n = 0; n < std::size(kPictureArticles); ++n)
        list += "<li><a href=\"" + pages.Url("/story/" + std::to_string(n) + ".html") + "\">" +
                kPictureArticles[n].title + "</a></li>";
    list += "</ul></body></html>";
    pages.Pages("list", [list](const std::string&) { return list; });
    pages.Pages("story", [](const std::string& path) {
        // "/story/" is seven characters long, so in "/story/2.html" path[7] is '2' and n becomes
        // 2. A character below '0' turns into a huge unsigned number, which the range check
        // answers with an empty page. A path with nothing after the prefix gets article 0.
        const size_t n = path.size() > 7 ? static_cast<size_t>(path[7] - '0') : 0;
        return n < std::size(kPictureArticles) ? ArticlePage(kPictureArticles[n])
                                               : std::string("<html></html>");
    });
    pages.Handle("img", [](const httplib::Request& request, httplib::Response& response) {
        const std::string& path = request.path;
        const char* type = path.ends_with(".gif")   ? "image/gif"
                           : path.ends_with(".png") ? "image/png"
                                                    : "image/jpeg";
        // The body is plain text naming the path, not image data, so no dimensions can be read
        // from it. It also gives each file distinct content, which the attachment row check
        // compares.
        response.set_content("picture of " + path, type);
    });

    const std::filesystem::path folder = m_folder.path() / "pictures";
    // The extension list includes gif, so the expected absence of gulls.gif has to come from
    // another rule than this list.
    SiteRulePtr site = MakeSite(L"coast", pages.WUrl("/list/1"), 50,
                                {{L"UnmatchURLFilterAction", L"1"},
                                 {L"AttFileSaveMode", mode},
                                 {L"AttFileSaveFolder", CString::FromUtf8(folder.string().c_str())},
                                 {L"ExtractAttFileMethod", L"0"},
                                 {L"ExtractAttFileParam", L"jpg;gif;bmp;jpeg;png;"}});
    ASSERT_NE(site, nullptr);
    AddURLFilter(site.get(), L"0", L"story", L"2");
    // The field pointers come from the site rule and are set up before Save takes the rule over;
    // they must not be used after that move.
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    title->SetExtractFieldMethod(1);
    title->SetExtractParam1(L"TEXTTITLE");
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 0, 50);
    body->SetExtractFieldMethod(1);
    body->SetExtractParam1(L"TEXTCONTENT");
    // The picture checks search the stored BODY for image addresses, which stand only in the
    // markup, so the tags have to be kept.
    body->SetKeepHtmlTag(1);
    body->SetExtractFieldAtt(1);
    const int id = Save(std::move(site));
    ASSERT_GT(id, 0);
    // The cast is needed because a braced list does not accept a narrowing conversion from a
    // non-constant int to UINT.
    ASSERT_TRUE(RunSites({UINT(id)}, 1));

    std::vector<std::string> kept;
    for (size_t n = 0; n < std::size(kPictureArticles); ++n) {
        const PictureArticle& a = kPictureArticles[n];
        SCOPED_TRACE(a.title);
        const CString where =
            L" FROM NEWS WHERE URLADDR='" + pages.WUrl("/story/" + std::to_string(n) + ".html") + L"'";
        EXPECT_EQ(Utf8(Scalar(L"SELECT TITLE" + where)), a.title);
        const std::string stored = Utf8(Scalar(L"SELECT BODY" + where));
        for (const char* paragraph : a.paragraphs)
            EXPECT_NE(stored.find(paragraph), std::string::npos) << paragraph << "\n" << stored;
        // The pages give relative sources such as "/img/ferry.png", while the stored body must
        // hold the full address including the server, so this also checks that addresses are made
        // absolute.
        for (const char* picture : a.pictures) {
            EXPECT_NE(stored.find(pages.Url(std::string("/img/") + picture)), std::string::npos)
                << picture << "\n"
                << stored;
            kept.push_back(picture);
        }
        // The search leaves out the host, so a dropped picture is found whether its address stayed
        // relative or was made absolute.
        for (const char* picture : a.dropped)
            EXPECT_EQ(stored.find(std::string("/img/") + picture), std::string::npos) << picture << "\n"
                                                                                      << stored;
    }
    // Each picture once, fetched and kept where the site keeps its files.
    EXPECT_TRUE(WaitScalar(L"SELECT COUNT(*) FROM NEWSATT WHERE DLFLAG=1",
                           COXStringHelper::toString(static_cast<int>(kept.size()))))
        << Utf8(Scalar(L"SELECT GROUP_CONCAT(FNAME) FROM NEWSATT WHERE DLFLAG=1"));
    // This count ignores DLFLAG. With four pictures kept, a fifth row of any state fails here,
    // such as one for a GIF or a second one for deck.jpg, which its page names in both a link and
    // an image.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWSATT"),
              COXStringHelper::toString(static_cast<int>(kept.size())));
    for (const std::string& picture : kept) {
        const CString name = CString::FromUtf8(picture.c_str());
        // The wstring makes this a comparison of text; comparing the two pointers would compare
        // addresses.
        if (std::wstring(mode) == L"0") {
            EXPECT_TRUE(PathExists(CString::FromUtf8((folder / picture).string().c_str()))) << picture;
        } else {
            EXPECT_EQ(Utf8(Scalar(L"SELECT BLOBDATA FROM NEWSATT WHERE FNAME='" + name + L"'")),
                      "picture of /img/" + picture);
        }
    }
}

TEST_P(PictureNetworkTest, PicturesKeptInAFolder) {
    GatherKeepingFiles(L"0");
}

TEST_P(PictureNetworkTest, PicturesKeptInTheAttachmentRows) {
    GatherKeepingFiles(L"1");
}

INSTANTIATE_TEST_SUITE_P(Engines, PictureNetworkTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);
