// Attachments of a record (names kept inside their folder, save paths, rows and downloads) and
// the gathering of one page outside a run.
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "common/ScratchFolder.h"

namespace {

class RecordAttachTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        item.m_strURL = pages.WUrl("/article/1");
        // A proxy without a port is not used, but its log-on travels with the attachment.
        item.m_strProxyHost = L"127.0.0.1";
        item.m_nProxyPort = 0;
        item.m_strProxyUser = L"user";
        item.m_strProxyPassword = L"secret";
        context.m_pURLItem = &item;
        context.m_pAttachments = &attachments;
        values.SetAt(L"PAM_RESINSTID", L"7");
    }
    std::string AppFolder() const { return std::string(GetAppFolder().ToUtf8().GetString()); }

    CURLItem item;
    COXObject values;
    SpiderObjects::CSysAttachmentArray attachments;
    SpiderObjects::COXExtractContext context;
};

// File names from addresses and rules, and where they are kept.
TEST_P(RecordAttachTest, NamesStayInsideTheirFolder) {
    const std::string folder = (m_folder.path() / "files").string();
    struct Row {
        const char* name;
        const wchar_t* address;
        int rename;
        const wchar_t* rule;
        int mode;
        bool withFolder;
        const char* fileName;              // a regular expression
        const char* path;                  // a regular expression; "@" stands for the folder
        const wchar_t* pageHeaders = L"";  // the response headers of the attachment's page
    };
    const Row rows[] = {
        {"rule with date and sequence", L"http://h/p/pic.jpg", 1, L"%Y%m%d_%C", 0, true,
         R"(\d{8}_\d{2}\.jpg)", R"(@/\d{8}_\d{2}\.jpg)"},
        {"five-letter extension kept by a rule", L"http://h/p/pic.jpeg", 1, L"x", 0, true, R"(x\.jpeg)",
         R"(@/x\.jpeg)"},
        {"five-letter extension kept", L"http://h/p/pic.jpeg", 0, L"", 0, true, R"(pic\.jpeg)",
         R"(@/pic\.jpeg)"},
        {"encoded blank", L"http://h/p/a%20b.pdf", 0, L"", 0, true, R"(a b\.pdf)", R"(@/a b\.pdf)"},
        {"encoded climb", L"http://h/p/..%2F..%2Fx.png", 0, L"", 0, true, R"(x\.png)", R"(@/x\.png)"},
        {"encoded dots", L"http://h/p/%2E%2E", 0, L"", 0, true, "index", "@/index"},
        {"control character", L"http://h/p/a%01b.png", 0, L"", 0, true, R"(index\.png)", R"(@/index\.png)"},
        {"climbing rule", L"http://h/p/pic.png", 1, L"../../@TITLE@", 0, true, R"(up\.png)", R"(@/up\.png)"},
        {"link only", L"http://h/p/pic.png", 0, L"", 2, true, R"(pic\.png)", R"(http://h/p/pic\.png)"},
        {"no folder set", L"http://h/p/pic.png", 0, L"", 0, false, R"(pic\.png)", "APP/spider/pic\\.png"},
        {"query left out", L"http://h/p/photo.jpg?w=800&h=600", 0, L"", 0, true, R"(photo\.jpg)",
         R"(@/photo\.jpg)"},
        // A script's name is no file type: the download's content type gives it.
        {"script's picture", L"http://h/p/image.php?id=3", 0, L"", 0, true, "image", "@/image"},
        {"script's picture by a rule", L"http://h/p/image.php?id=3", 1, L"x", 0, true, "x", "@/x"},
        {"script without a name", L"http://h/p/.php?id=3", 0, L"", 0, true, "index", "@/index"},
        // Escapes were read as UTF-8 whatever the page: a Big5 or GBK name came out as U+FFFD.
        {"UTF-8 escapes", L"http://h/p/%E6%8A%A5%E5%91%8A.pdf", 0, L"", 0, true,
         "\xE6\x8A\xA5\xE5\x91\x8A\\.pdf", "@/\xE6\x8A\xA5\xE5\x91\x8A\\.pdf"},
        {"Big5 escapes of a Big5 page", L"http://h/p/%B3%F8%A7i.pdf", 0, L"", 0, true,
         "\xE5\xA0\xB1\xE5\x91\x8A\\.pdf", "@/\xE5\xA0\xB1\xE5\x91\x8A\\.pdf",
         L"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=big5\r\n\r\n"},
        {"GBK escapes of a page that names no charset", L"http://h/p/%B1%A8%B8%E6.pdf", 0, L"", 0, true,
         "\xE6\x8A\xA5\xE5\x91\x8A\\.pdf", "@/\xE6\x8A\xA5\xE5\x91\x8A\\.pdf"},
    };
    values.SetAt(L"TITLE", L"up");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SiteRulePtr site =
            MakeSite(L"att1", L"http://h/", 50,
                     {{L"AttFileSaveMode", COXStringHelper::toString(row.mode)},
                      {L"AttFileSaveFolder", row.withFolder ? CString::FromUtf8(folder.c_str()) : CString()},
                      {L"RenameAttFile", COXStringHelper::toString(row.rename)},
                      {L"RenameAttFileRule", row.rule}});
        COXHtmlParser page;
        page.Parse(L"<html><head></head><body></body></html>", L"http://h/p/", row.pageHeaders);
        context.m_pHtmlParser = &page;
        attachments.RemoveAllAttachments();
        ISpiderAttachment* attachment = attachments.AddAttachment(row.address);
        ASSERT_NE(attachment, nullptr);
        EXPECT_EQ(spider->DoSetAttachmentSavePath(site.get(), &context, &values), 1);
        const std::string name = attachment->GetFileName().ToUtf8().GetString();
        EXPECT_TRUE(std::regex_match(name, std::regex(row.fileName))) << name;
        std::string pattern = row.path;
        if (pattern[0] == '@')
            pattern = std::regex_replace(folder, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                      pattern.substr(1);
        if (pattern.rfind("APP", 0) == 0)
            pattern = std::regex_replace(AppFolder(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                      pattern.substr(3);
        const std::string path = attachment->GetSavePath().ToUtf8().GetString();
        EXPECT_TRUE(std::regex_match(path, std::regex(pattern))) << path;
        EXPECT_EQ(attachment->GetSaveMethod(), row.mode);
        context.m_pHtmlParser = nullptr;
        // Each row stands for a record whose road ended: its name is free for the next.
        GetWebDownloader()->ReleaseNamedPaths({attachment->GetSavePath()});
    }
}

// Rows and downloads after the store: the row keeps no proxy password; a link-only attachment is
// not fetched; with the module switch off nothing is stored or fetched.
TEST_P(RecordAttachTest, SavedAttachmentsGoToTheirRowsAndTheDownloader) {
    pages.Handle("files", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("picture bytes", "image/png");
    });
    const std::string folder = (m_folder.path() / "files").string();
    struct Row {
        const char* name;
        int mode;
        const wchar_t* hasAtt;
        int rows;
        bool fetched;
    };
    const Row rows[] = {
        {"kept on disk", 0, L"1", 1, true},
        {"link only", 2, L"1", 1, false},
        {"switch off", 0, L"0", 0, false},
    };
    int file = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.SetAppRunTimeParam(L"PAM_SPIDER_HASSPIDERATT", row.hasAtt);
        SiteRulePtr site = MakeSite(L"att2", L"http://h/", 50,
                                    {{L"AttFileSaveMode", COXStringHelper::toString(row.mode)},
                                     {L"AttFileSaveFolder", CString::FromUtf8(folder.c_str())}});
        attachments.RemoveAllAttachments();
        const std::string path = "/files/f" + std::to_string(++file) + ".png";
        ISpiderAttachment* attachment = attachments.AddAttachment(pages.WUrl(path));
        ASSERT_EQ(spider->DoSetAttachmentSavePath(site.get(), &context, &values), 1);
        const int before = COXStringHelper::ParseINT(Scalar(L"SELECT COUNT(*) FROM NEWSATT"));
        spider->DoSaveSpiderAttachment(site.get(), &context, &values);
        EXPECT_EQ(COXStringHelper::ParseINT(Scalar(L"SELECT COUNT(*) FROM NEWSATT")) - before, row.rows);
        EXPECT_TRUE(attachment->GetProxyUserPswd().IsEmpty());
        if (row.rows) {
            EXPECT_EQ(attachment->GetRecordID(), 7);
        }
        if (row.fetched) {
            EXPECT_TRUE(WaitScalar(
                CString(
                    FormatText(L"SELECT DLFLAG FROM NEWSATT WHERE ATTID=%d", attachment->GetAttID()).c_str()),
                L"1"));
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) /
                                                ("f" + std::to_string(file) + ".png")));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(pages.Count(path), 0);
        }
    }
}

// A file kept in the application folder is stored by its path inside it whatever became of its
// download: a failed one kept the absolute path it was named by, where a file stored in the
// database keeps "apptmp/..." and a renamed one its folder's relative path.
TEST_P(RecordAttachTest, AFileOfTheApplicationFolderKeepsItsRelativePathAlsoWhenItsDownloadFails) {
    pages.Handle("files", [](const httplib::Request& request, httplib::Response& response) {
        if (request.path.find("/gone") != std::string::npos) {
            response.status = 404;
            response.set_content("no such file", "text/plain");
            return;
        }
        response.set_content("picture bytes", "image/png");
    });
    struct Row {
        const char* name;
        int mode;
        const char* file;
        const wchar_t* done;  // the column that says how it ended
        const char* folder;   // where the row keeps it, relative to the application folder
    };
    const Row rows[] = {
        {"kept in the site's folder", 0, "kept1.png", L"DLFLAG", "spider/"},
        {"failed in the site's folder", 0, "gone1.png", L"FAILS", "spider/"},
        {"kept in the database", 1, "kept2.png", L"DLFLAG", "apptmp/"},
        {"failed for the database", 1, "gone2.png", L"FAILS", "apptmp/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SiteRulePtr site = MakeSite(
            L"rel1", L"http://h/", 50,
            {{L"AttFileSaveMode", COXStringHelper::toString(row.mode)}, {L"AttFileSaveFolder", L""}});
        attachments.RemoveAllAttachments();
        ISpiderAttachment* attachment =
            attachments.AddAttachment(pages.WUrl(std::string("/files/") + row.file));
        ASSERT_EQ(spider->DoSetAttachmentSavePath(site.get(), &context, &values), 1);
        spider->DoSaveSpiderAttachment(site.get(), &context, &values);
        ASSERT_GT(attachment->GetAttID(), 0);
        const CString where =
            CString(FormatText(L" FROM NEWSATT WHERE ATTID=%d", attachment->GetAttID()).c_str());
        ASSERT_TRUE(WaitScalar(CString(L"SELECT ") + row.done + where, L"1"));
        EXPECT_EQ(Utf8(Scalar(L"SELECT SPATH" + where)), std::string(row.folder) + row.file);
    }
}

// A record's files named like files already in the folder (another record's, or one of its own
// of the same name) get names of their own before their rows are stored: a row left pending by a
// kill before its download took, at the next start, the other record's file as its own download.
TEST_P(RecordAttachTest, FilesNamedLikeFilesOnDiskAreNotTakenForThemAfterAKill) {
    pages.Handle("files", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("bytes of " + request.path, "application/pdf");
    });
    const std::string folder = (m_folder.path() / "named").string();
    const CString kept = CString::FromUtf8((m_folder.path() / "named" / "same.pdf").string().c_str());
    PutBytesMakingFolders(kept, "another record's file");
    SiteRulePtr site =
        MakeSite(L"named1", L"http://h/", 50,
                 {{L"AttFileSaveMode", L"0"}, {L"AttFileSaveFolder", CString::FromUtf8(folder.c_str())}});
    for (const char* address : {"/files/x/same.pdf", "/files/y/same.pdf"})
        attachments.AddAttachment(pages.WUrl(address));
    ASSERT_EQ(spider->DoSetAttachmentSavePath(site.get(), &context, &values), 1);
    // Stored, then the process is killed before the downloads start.
    std::vector<ISpiderAttachment*> stored;
    ASSERT_EQ(spider->DoStoreAttachmentRows(site.get(), &context, &values, stored), 0);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[0]->GetSavePath(), kept);
    EXPECT_NE(stored[0]->GetSavePath(), stored[1]->GetSavePath());
    // Another record named while those files are neither on disk nor queued (a second crawl
    // thread between the first record's naming and its downloads).
    SpiderObjects::CSysAttachmentArray second;
    second.AddAttachment(pages.WUrl("/files/z/same.pdf"));
    SpiderObjects::COXExtractContext secondContext;
    secondContext.m_pURLItem = &item;
    secondContext.m_pAttachments = &second;
    ASSERT_EQ(spider->DoSetAttachmentSavePath(site.get(), &secondContext, &values), 1);
    for (ISpiderAttachment* first : stored)
        EXPECT_NE(second[0]->GetSavePath(), first->GetSavePath());
    std::vector<ISpiderAttachment*> secondStored;
    ASSERT_EQ(spider->DoStoreAttachmentRows(site.get(), &secondContext, &values, secondStored), 0);
    ASSERT_EQ(secondStored.size(), 1u);
    stored.push_back(secondStored[0]);
    const char* addresses[] = {"/files/x/same.pdf", "/files/y/same.pdf", "/files/z/same.pdf"};

    ASSERT_GE(GetWebDownloader()->QueuePendingAttachments(1, 0, 0, CString::FromUtf8(folder.c_str())), 3);
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(addresses[i]);
        const int attId = stored[i]->GetAttID();
        ASSERT_TRUE(WaitScalar(
            CString(FormatText(L"SELECT DLFLAG FROM NEWSATT WHERE ATTID=%d", attId).c_str()), L"1"));
        const CString path =
            Scalar(CString(FormatText(L"SELECT SPATH FROM NEWSATT WHERE ATTID=%d", attId).c_str()));
        EXPECT_EQ(TakeBytes(COXAppUtility::GetAbsoluteFilePath(path)),
                  std::string("bytes of ") + addresses[i]);
        EXPECT_EQ(pages.Count(addresses[i]), 1);
    }
    EXPECT_EQ(TakeBytes(kept), "another record's file");
}

// Addresses in a record's markup hold character references ("&amp;" between query parameters):
// the file is asked for as the page means it, and its row keeps that address, while the stored
// markup stays escaped.
TEST_P(RecordAttachTest, AddressesInMarkupAreReadAsThePageMeansThem) {
    std::mutex mutex;
    std::vector<std::string> asked;
    pages.Handle("get", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(mutex);
        std::string query;
        for (const auto& [name, value] : request.params)
            query += name + "=" + value + ";";
        asked.push_back(query);
        response.set_content("bytes of " + request.get_param_value("f"), "application/octet-stream");
    });
    struct Case {
        const char* markup;
        const char* address;  // the path and query asked for
    };
    const Case cases[] = {
        {"<a href=\"/get?id=1&amp;f=a.zip\">A</a>", "/get?id=1&f=a.zip"},
        {"<a href=\"/get?id=2&#38;f=b.zip\">B</a>", "/get?id=2&f=b.zip"},
        {"<img src=\"/get?id=3&amp;f=c.png\">", "/get?id=3&f=c.png"},
    };
    std::string body;
    for (const Case& one : cases)
        body += std::string("<p>") + one.markup + "</p>";
    pages.Pages("article", [body](const std::string&) {
        return "<html><h1 class=\"title\">Escaped</h1><div class=\"body\">" + body + "</div></html>";
    });
    const std::string folder = (m_folder.path() / "escaped").string();
    SiteRulePtr site = MakeSite(L"escaped1", pages.WUrl("/article/0"), 50,
                                {{L"AttFileSaveMode", L"0"},
                                 {L"AttFileSaveFolder", CString::FromUtf8(folder.c_str())},
                                 {L"ExtractAttFileMethod", L"0"},
                                 {L"ExtractAttFileParam", L"zip;png;"}});
    AddField(site.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    ISpiderSiteField* kept = AddField(site.get(), L"BODY", L"<div class=\"body\">", L"</div>");
    kept->SetExtractFieldAtt(1);
    kept->SetKeepHtmlTag(1);
    ASSERT_EQ(spider->SpiderWebPageRecord(pages.WUrl("/article/1"), L"escaped", site.get(), nullptr), 1);
    ASSERT_TRUE(WaitScalar(L"SELECT COUNT(*) FROM NEWSATT WHERE DLFLAG='1'", L"3"))
        << Scalar(L"SELECT GROUP_CONCAT(FURL, ' ') FROM NEWSATT").ToUtf8().GetString();
    for (const Case& one : cases) {
        SCOPED_TRACE(one.markup);
        const CString address = pages.WUrl(one.address);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWSATT WHERE FURL='" + address + L"'"), L"1");
    }
    {
        std::lock_guard<std::mutex> hold(mutex);
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<std::string>{"f=a.zip;id=1;", "f=b.zip;id=2;", "f=c.png;id=3;"}));
    }
    const CString stored = Scalar(L"SELECT BODY FROM NEWS WHERE TITLE='Escaped'");
    EXPECT_NE(stored.Find(L"id=1&amp;f=a.zip\""), -1) << stored.ToUtf8().GetString();
    EXPECT_EQ(stored.Find(L"id=1&f=a.zip"), -1) << stored.ToUtf8().GetString();
}

// Pictures whose address holds a query stay in the body and are gathered, each file named inside
// its folder (a script's picture by its content type): they were dropped from the body.
TEST_P(RecordAttachTest, PicturesWithQueriesStayInTheBody) {
    pages.Handle("pic", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("picture bytes", "image/png");
    });
    struct Case {
        const char* markup;
        const char* address;  // the path and query asked for
        const char* file;     // the file's name in the folder
    };
    const Case cases[] = {
        {"<img src=\"/pic/photo.jpg?w=800&amp;h=600\">", "/pic/photo.jpg?w=800&h=600", "photo.jpg"},
        {"<img src=\"/pic/image.php?id=3\">", "/pic/image.php?id=3", "image.png"},
        {"<img src=\"/pic/show.aspx?f=..%2F..%2Fup.png\">", "/pic/show.aspx?f=..%2F..%2Fup.png", "show.png"},
    };
    std::string body;
    for (const Case& one : cases)
        body += std::string("<p>") + one.markup + "</p>";
    pages.Pages("article", [body](const std::string&) {
        return "<html><h1 class=\"title\">Pictures</h1><div class=\"body\">" + body + "</div></html>";
    });
    const std::string folder = (m_folder.path() / "pictures").string();
    SiteRulePtr site = MakeSite(L"pictures1", pages.WUrl("/article/0"), 50,
                                {{L"AttFileSaveMode", L"0"},
                                 {L"AttFileSaveFolder", CString::FromUtf8(folder.c_str())},
                                 {L"ExtractAttFileMethod", L"0"},
                                 {L"ExtractAttFileParam", L"jpg;png;"}});
    AddField(site.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    ISpiderSiteField* kept = AddField(site.get(), L"BODY", L"<div class=\"body\">", L"</div>");
    kept->SetExtractFieldAtt(1);
    kept->SetKeepHtmlTag(1);
    ASSERT_EQ(spider->SpiderWebPageRecord(pages.WUrl("/article/1"), L"pictures", site.get(), nullptr), 1);
    ASSERT_TRUE(WaitScalar(L"SELECT COUNT(*) FROM NEWSATT WHERE DLFLAG='1'", L"3"))
        << Scalar(L"SELECT GROUP_CONCAT(FURL, ' ') FROM NEWSATT").ToUtf8().GetString();
    const CString stored = Scalar(L"SELECT BODY FROM NEWS WHERE TITLE='Pictures'");
    for (const Case& one : cases) {
        SCOPED_TRACE(one.markup);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWSATT WHERE FURL='" + pages.WUrl(one.address) + L"'"),
                  L"1");
        const std::string file = (std::filesystem::path(folder) / one.file).string();
        EXPECT_EQ(TakeBytes(CString::FromUtf8(file.c_str())), "picture bytes");
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS WHERE TITLE='Pictures' AND BODY LIKE '%<img%<img%<img%'"),
              L"1")
        << stored.ToUtf8().GetString();
}

// One page outside a run: an empty body fails with the read-failure text; a record page stores
// its record; during a running gathering it neither ends that run's site nor counts in it.
TEST_P(RecordAttachTest, SinglePageGathering) {
    pages.Handle("empty", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "text/html");
    });
    pages.Pages("article", [](const std::string& path) {
        return "<html><h1 class=\"title\">Single " + path +
               "</h1><div class=\"body\">Body text.</div></html>";
    });
    SiteRulePtr single = MakeSite(L"single1", pages.WUrl("/article/0"), 50);
    AddField(single.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    AddField(single.get(), L"BODY", L"<div class=\"body\">", L"</div>");

    CString error;
    EXPECT_EQ(spider->SpiderWebPageRecord(pages.WUrl("/empty"), L"empty", single.get(), &error), 0);
    EXPECT_EQ(error, L"读取文件失败");

    EXPECT_EQ(spider->SpiderWebPageRecord(pages.WUrl("/article/1"), L"one", single.get(), nullptr), 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS WHERE TITLE='Single /article/1'"), L"1");

    // The world's own site answers "/stall" only when released.
    const int running = AddSite(L"stalled", "/stall");
    ASSERT_EQ(Start({UINT(running)}), 1);
    ASSERT_TRUE(WaitRequest("/stall"));
    EXPECT_EQ(spider->SpiderWebPageRecord(pages.WUrl("/article/2"), L"two", single.get(), nullptr), 1);
    EXPECT_EQ(spider->GetSpiderRunStatus(), COvWebSiteSpider::kRunRunning);
    EXPECT_TRUE(HookRecorder::Get().Events().empty());
    Release();
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    auto events = HookRecorder::Get().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].records, 0);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS WHERE TITLE='Single /article/2'"), L"1");
}

}  // namespace

ORVO_SPIDER_APP_SUITE(RecordAttachTest);
