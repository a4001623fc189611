// The attachment table is the queue: rows a stopped or killed process left pending are taken up
// when a site starts (the first time in the process, those of every site), each file fetched or,
// when already whole on disk, only marked; and the download log list hears every step, posted.
#include <filesystem>
#include <regex>
#include <string>

#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "common/ScratchFolder.h"

namespace {

class AttachmentResumeTest : public SpiderRecordWorld {
protected:
    CString FilePath(const char* name) const {
        return CString::FromUtf8((m_folder.path() / "files" / name).string().c_str());
    }
    void AddRow(int id, const char* name, const wchar_t* flag, int fails, int mode) {
        const CString path = mode == 2 ? pages.WUrl(std::string("/att/") + name) : FilePath(name);
        Exec(CString(
            FormatText(L"INSERT INTO NEWSATT (ATTID, RECID, FURL, DLFLAG, FAILS, SPATH, SMODE) VALUES "
                       L"(%d, 901, '%s', %s, %d, '%s', %d)",
                       id, pages.WUrl(std::string("/att/") + name), CString(flag), fails, path, mode)));
    }
    CString Flag(int id) {
        return Scalar(CString(FormatText(L"SELECT DLFLAG FROM NEWSATT WHERE ATTID=%d", id)));
    }
    // Waits (60 s at most) until the rows' download flags are all "1".
    bool WaitDone(std::initializer_list<int> ids) {
        for (int i = 0; i < 1200; ++i) {
            bool all = true;
            for (int id : ids)
                all = all && Flag(id) == L"1";
            if (all)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The download-log codes of the attachment id (high word), joined by blanks.
    std::string Codes(const std::vector<ReceivedMessage>& all, int id) {
        std::string codes;
        for (const ReceivedMessage& m : all)
            if (static_cast<int>(m.wParam >> 16) == id && (m.wParam & 0xFFFF) != 10)
                codes += (codes.empty() ? "" : " ") + std::to_string(m.wParam & 0xFFFF);
        return codes;
    }
};

TEST_P(AttachmentResumeTest, RowsLeftPendingAreTakenUpAtTheSiteStart) {
    const std::string body(5000, 'p');
    pages.Handle("att", [&body](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/att/missing.png")
            response.status = 404;
        else if (request.path == "/att/chunked.gif")
            response.set_chunked_content_provider("image/gif", [](size_t, httplib::DataSink& sink) {
                sink.write("GIF89a", 6);
                sink.done();
                return true;
            });
        else
            response.set_content(body, "image/png");
    });
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE) VALUES (901, 'gathered before')");
    std::filesystem::create_directories(m_folder.path() / "files");
    PutBytes(FilePath("whole.png"), "whole before the stop");
    PutBytes(FilePath(".half.png.part"), "half");
    AddRow(1, "whole.png", L"NULL", 0, 0);
    AddRow(2, "half.png", L"NULL", 0, 0);
    AddRow(3, "chunked.gif", L"''", 0, 0);
    AddRow(4, "done.png", L"'1'", 0, 0);
    AddRow(5, "link.png", L"NULL", 0, 2);
    AddRow(6, "given-up.png", L"NULL", 3, 0);
    AddRow(7, "missing.png", L"NULL", 0, 0);
    // A row may not name a file outside the attachment folders.
    PutBytes(GetAppFolder() + L"/outside.png", "not an attachment");
    Exec(L"INSERT INTO NEWSATT (ATTID, RECID, FURL, SPATH, SMODE) VALUES (9, 901, '" +
         pages.WUrl("/att/outside.png") + L"', '" + GetAppFolder() + L"/outside.png', 1)");
    const int site =
        AddSite(L"resume", "/start",
                {{L"AttFileSaveFolder", CString::FromUtf8((m_folder.path() / "files").string().c_str())}});
    ASSERT_GT(site, 0);

    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    ASSERT_TRUE(WaitDone({1, 2, 3})) << Utf8(Flag(1) + L"," + Flag(2) + L"," + Flag(3));
    EXPECT_EQ(pages.Count("/att/whole.png"), 0) << "a whole file is marked, not fetched";
    EXPECT_EQ(TakeBytes(FilePath("whole.png")), "whole before the stop");
    EXPECT_EQ(TakeBytes(FilePath("half.png")), body);
    EXPECT_FALSE(PathExists(FilePath(".half.png.part")));
    EXPECT_EQ(TakeBytes(FilePath("chunked.gif")), "GIF89a");
    for (const char* untouched : {"/att/done.png", "/att/link.png", "/att/given-up.png", "/att/outside.png"})
        EXPECT_EQ(pages.Count(untouched), 0) << untouched;
    ASSERT_TRUE(WaitScalar(L"SELECT FAILS FROM NEWSATT WHERE ATTID=7", L"1"));

    // The download log, posted to a list that answers 0 and frees each payload itself.
    ASSERT_TRUE(downloads.WaitFor([](const std::vector<ReceivedMessage>& all) {
        return !all.empty() && (all.back().wParam & 0xFFFF) == 18 &&
               std::count_if(all.begin(), all.end(),
                             [](const ReceivedMessage& m) { return (m.wParam & 0xFFFF) == 17; }) >= 3;
    }));
    std::vector<ReceivedMessage> log = downloads.Messages(WM_SPIDER_DOWNLOADLOG);
    EXPECT_TRUE(std::regex_match(Codes(log, 2), std::regex("12 11( 13)+ 15"))) << Codes(log, 2);
    EXPECT_TRUE(std::regex_match(Codes(log, 3), std::regex("12 11( 14)+ 15"))) << Codes(log, 3);
    EXPECT_TRUE(std::regex_match(Codes(log, 7), std::regex("(12 )*16"))) << Codes(log, 7);
    EXPECT_EQ(Codes(log, 1), "") << "marking a whole file fetches nothing";
    int listed = 0, summaries = 0;
    for (const ReceivedMessage& m : log) {
        listed += (m.wParam & 0xFFFF) == 10;
        summaries += (m.wParam & 0xFFFF) == 17;
    }
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(summaries, 3);

    // The next start of the site takes up its own rows.
    AddRow(8, "later.png", L"NULL", 0, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 2));
    ASSERT_TRUE(WaitDone({8}));
    EXPECT_EQ(pages.Count("/att/later.png"), 1);
    EXPECT_EQ(pages.Count("/att/half.png"), 1);
    EXPECT_EQ(Flag(4), L"1");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWSATT WHERE DLFLAG='1'"), L"5");
    EXPECT_EQ(Flag(9), L"") << "a row outside the attachment folders is left alone";
    EXPECT_EQ(TakeBytes(GetAppFolder() + L"/outside.png"), "not an attachment");
}

// The news template's default folder "spider\" (a rule written on Windows) made a folder named
// "spider\" beside the program, and the rows a kill left pending there were refused at the next
// start as outside the attachment folders, one ERROR line each. "\" is a separator.
TEST_P(AttachmentResumeTest, AFolderWrittenWithABackslashKeepsItsPendingRows) {
    pages.Handle("att", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("picture bytes", "image/png");
    });
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE) VALUES (901, 'gathered before')");
    const CString path = GetAppFolder() + L"/winfiles/left.png";
    Exec(L"INSERT INTO NEWSATT (ATTID, RECID, FURL, SPATH, SMODE) VALUES (1, 901, '" +
         pages.WUrl("/att/left.png") + L"', '" + path + L"', 0)");
    const int site = AddSite(L"winfolder", "/start", {{L"AttFileSaveFolder", L"winfiles\\"}});
    ASSERT_GT(site, 0);

    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    ASSERT_TRUE(WaitDone({1})) << "the pending row was refused: " << Utf8(Flag(1));
    EXPECT_EQ(TakeBytes(path), "picture bytes");
    EXPECT_FALSE(PathExists(GetAppFolder() + L"/winfiles\\"));
}

ORVO_SPIDER_APP_SUITE(AttachmentResumeTest);

}  // namespace
