// The attachment downloader against a loopback server: workers in flight, file names from
// content types, progress codes, failures, uploads through the facade and stopping.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"
#include "SpiderModTestSupport.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 60s;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, 'p');

// The facade's attachment operations, recorded.
class FakeFacade : public ISpiderObject {
public:
    struct Update {
        int attId;
        COXObject row;
    };
    struct Put {
        int attId;
        CString path;
        int saveToDb;
        int compact;
    };

    int UpdateSpiderAttachment(int attId, COXObject* values, CString*) override {
        std::lock_guard<std::mutex> lock(mutex);
        updates.push_back({attId, COXObject()});
        updates.back().row.Append(values);
        return 1;
    }
    int PutSpiderAttachment(int attId, const wchar_t* localPath, int saveToDb, int compact,
                            CString* err) override {
        std::lock_guard<std::mutex> lock(mutex);
        puts.push_back({attId, localPath, saveToDb, compact});
        if (failPuts > 0) {
            --failPuts;
            if (err)
                *err = L"store down";
            return 0;
        }
        changed.notify_all();
        return 1;
    }
    int SetSpiderAttachmentFailed(int attId, CString*) override {
        std::lock_guard<std::mutex> lock(mutex);
        failed.push_back(attId);
        return 1;
    }

    // The puts, once count of them were made (or the wait ran out).
    std::vector<Put> WaitForPuts(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, kWait, [&] { return puts.size() >= count && failPuts == 0; });
        return puts;
    }
    const Update* FindUpdate(int attId) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Update& update : updates)
            if (update.attId == attId)
                return &update;
        return nullptr;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Update> updates;
    std::vector<Put> puts;
    std::vector<int> failed;
    int failPuts = 0;
};

// The download log list: every message with its payload read and then freed.
class LogList : public IMessageTarget {
public:
    struct Message {
        int id;
        int code;
        LPARAM value;
        CString text;  // codes 16 and 17; FileURL and proxy password of code 10
        CString password;
    };

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        Message message{static_cast<int>(wParam >> 16), static_cast<int>(wParam & 0xFFFF), lParam, {}, {}};
        if (message.code == 16 || message.code == 17) {
            message.text = *reinterpret_cast<CString*>(lParam);
        } else if (message.code == 10) {
            auto* copy = reinterpret_cast<ISpiderAttachment*>(lParam);
            message.text = copy->GetFileURL();
            message.password = copy->GetProxyUserPswd();
        }
        ReleaseDownloadLogPayload(msg, wParam, lParam);
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(message);
        changed.notify_all();
        return 1;
    }

    // The messages once done downloads ended and code 18 came after the last of them.
    std::vector<Message> WaitUntilEnded(int done) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, kWait, [&] {
            int ended = 0;
            for (const Message& message : messages)
                ended += message.code == 15 || message.code == 16;
            return ended >= done && !messages.empty() && messages.back().code == 18;
        });
        return messages;
    }
    std::vector<Message> Of(const std::vector<Message>& all, int id) {
        std::vector<Message> of;
        for (const Message& message : all)
            if (message.id == id && message.code != 10)
                of.push_back(message);
        return of;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Message> messages;
};

class WebDownloaderTest : public SpiderModTest {
protected:
    void SetUp() override {
        SpiderModTest::SetUp();
        UnsetProxyEnvironment();
        for (const wchar_t* name : {L"SPIDERATTPAUSE", L"SPIDERUPLOADPAUSE", L"SPIDERUPLOADRETRYPAUSE"})
            app.SetAppRunTimeParam(name, L"0");

        m_server.Get(R"(/slow/(\d+)\.txt)",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         std::unique_lock<std::mutex> lock(m_serverMutex);
                         int started = ++m_started;
                         m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
                         m_serverChanged.notify_all();
                         // The first two wait for each other, so that two in flight show; each then
                         // stays long enough for a third one to show up.
                         if (started <= 2)
                             m_serverChanged.wait_for(lock, kWait, [this] { return m_inFlight >= 2; });
                         lock.unlock();
                         std::this_thread::sleep_for(300ms);  // time for a third one to show up
                         lock.lock();
                         --m_inFlight;
                         response.set_content("slow " + request.matches[1].str(), "text/plain");
                     });
        m_server.Get("/get", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kPng, "image/png");
        });
        m_server.Get("/doc", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("%PDF-1.4 tiny", "application/pdf");
        });
        // A download script that names its file only in Content-Disposition.
        m_server.Get("/dl", [](const httplib::Request&, httplib::Response& response) {
            response.set_header(
                "Content-Disposition",
                "attachment; filename=\"fallback.zip\"; filename*=UTF-8''%E5%B9%B4%E5%BA%A6.zip");
            response.set_content("PK zip", "application/octet-stream");
        });
        // The same with the name's bytes as they are: UTF-8, and GBK as older Chinese servers send it.
        m_server.Get("/dlutf8", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition",
                                "attachment; filename=\"\xE6\x8A\xA5\xE5\x91\x8A.pdf\"");
            response.set_content("%PDF-1.4 tiny", "application/octet-stream");
        });
        m_server.Get("/dlgbk", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition", "attachment; filename=\"\xB8\xBD\xBC\xFE.doc\"");
            response.set_content("doc bytes", "application/octet-stream");
        });
        // Encoded words, in UTF-8 Base64 and in GBK quoted form.
        m_server.Get("/dlwordb", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition",
                                "attachment; filename=\"=?UTF-8?B?5bm05oqlLnBkZg==?=\"");
            response.set_content("%PDF-1.4 tiny", "application/octet-stream");
        });
        m_server.Get("/dlwordq", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition", "attachment; filename=\"=?GBK?Q?=CB=B5=C3=F7.doc?=\"");
            response.set_content("doc bytes", "application/octet-stream");
        });
        m_server.Get("/blob", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("??", "application/x-unknown-kind");
        });
        m_server.Get("/img/photo.jpeg", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("jpeg bytes", "image/jpeg");
        });
        m_server.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html></html>", "text/html");
        });
        m_server.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("image/gif", [](size_t, httplib::DataSink& sink) {
                sink.write("GIF89a-chunk", 12);
                sink.done();
                return true;
            });
        });
        // Files behind a log-on whose session has ended: sent on to the log-on form.
        m_server.Get(R"(/members/.*)", [](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect("/login?next=" + request.path);
        });
        m_server.Get("/login", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><form method='post'><input type='password' name='p'></form></html>",
                                 "text/html; charset=utf-8");
        });
        m_server.Get("/moved/doc.pdf", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/doc");
        });
        m_server.Get("/missing",
                     [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        // Half the body, then the rest once the test opens the gate.
        m_server.Get(R"(/gate/(\d+)\.bin)", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                    sink.write("first half;", 11);
                    {
                        std::unique_lock<std::mutex> lock(m_serverMutex);
                        ++m_gateWaiting;
                        m_serverChanged.notify_all();
                        m_serverChanged.wait_for(lock, 60s, [this] { return m_gateOpen || m_release; });
                        --m_gateWaiting;
                    }
                    sink.write("second half", 11);
                    sink.done();
                    return true;
                });
        });
        // A body cut off before its declared length, on every attempt.
        m_server.Get("/cut.zip", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(1000, "application/zip",
                                          [](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset > 0)
                                                  return false;
                                              sink.write("PK first part only", 18);
                                              return true;
                                          });
        });
        m_server.Get("/hang", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock<std::mutex> lock(m_serverMutex);
            m_serverChanged.wait_for(lock, kWait, [this] { return m_release; });
            response.set_content("late", "text/plain");
        });
        m_server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard<std::mutex> lock(m_serverMutex);
            ++m_requests[request.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();

        m_window = RegisterMessageTarget(&list);
        downloader = std::make_unique<COvWebDownloader>();
        downloader->SetDownloadLogWindow(m_window);
        downloader->SetSpiderObject(&facade);
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> lock(m_serverMutex);
            m_release = true;
            m_serverChanged.notify_all();
        }
        downloader.reset();
        UnregisterMessageTarget(m_window);
        m_server.stop();
        m_thread.join();
        SpiderModTest::TearDown();
    }

    CString Url(const char* path) const {
        return CString::FromUtf8(("http://127.0.0.1:" + std::to_string(m_port) + path).c_str());
    }
    // Queues an attachment of the address path saved to savePath (relative to the folder; empty:
    // no save path).
    void Add(int attId, const char* path, const wchar_t* savePath, int saveMethod = 0) {
        SpiderObjects::CSpiderAttachment attachment;
        attachment.SetAttID(attId);
        attachment.SetFileURL(Url(path));
        if (savePath && *savePath)
            attachment.SetSavePath(PathCombine(folder.Folder(), savePath));
        attachment.SetSaveMethod(saveMethod);
        attachment.SetCompactFlag(attId % 2);
        attachment.SetProxyUserPswd(L"proxy-secret");
        downloader->AddDownloadAttachment(&attachment);
    }
    // Waits (60 s at most) until count gate requests hold their first half.
    bool WaitGates(int count) {
        std::unique_lock<std::mutex> lock(m_serverMutex);
        return m_serverChanged.wait_for(lock, 60s, [&] { return m_gateWaiting >= count; });
    }
    void OpenGates() {
        std::lock_guard<std::mutex> lock(m_serverMutex);
        m_gateOpen = true;
        m_serverChanged.notify_all();
    }
    int Requests(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_serverMutex);
        return m_requests[path];
    }
    // Waits (60 s at most) until test holds.
    static bool WaitUntil(const std::function<bool()>& test) {
        for (int i = 0; i < 3000 && !test(); ++i)
            std::this_thread::sleep_for(20ms);
        return test();
    }
    // The names in the folder holding ".part".
    std::vector<std::string> PartFiles(const CString& sub) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(ToFsPath(folder / sub.GetString()), error))
            if (entry.path().filename().string().find(".part") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
    static CString LastSummary(const std::vector<LogList::Message>& messages) {
        CString summary;
        for (const LogList::Message& message : messages)
            if (message.code == 17)
                summary = message.text;
        return summary;
    }

    ScratchFolder folder;
    ScopedAppDir appDir{folder.path().string()};
    FakeFacade facade;
    LogList list;
    std::unique_ptr<COvWebDownloader> downloader;
    int m_maxInFlight = 0;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    HWND m_window = nullptr;
    std::mutex m_serverMutex;
    std::condition_variable m_serverChanged;
    int m_started = 0;
    int m_inFlight = 0;
    bool m_release = false;
    int m_gateWaiting = 0;
    bool m_gateOpen = false;
    std::map<std::string, int> m_requests;
};

TEST_F(WebDownloaderTest, ThreeFilesNeverMoreThanTwoInFlight) {
    Add(1, "/slow/1.txt", L"a/one.txt");
    Add(2, "/slow/2.txt", L"a/two.txt");
    Add(3, "/slow/3.txt", L"a/three.txt");
    std::vector<LogList::Message> messages = list.WaitUntilEnded(3);

    EXPECT_EQ(m_maxInFlight, 2);
    EXPECT_EQ(TakeBytes(folder / L"a/one.txt"), "slow 1");
    EXPECT_EQ(TakeBytes(folder / L"a/three.txt"), "slow 3");
    EXPECT_EQ(downloader->GetSuccessCount(), 3);
    EXPECT_EQ(downloader->GetListedCount(), 0);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().code, 18);
    EXPECT_EQ(messages.back().id, 0);
    EXPECT_EQ(LastSummary(messages), CString(L"下载成功:3 下载失败:0"));
}

// Names settled from the path, the address and the content type; a changed name updates the row.
TEST_F(WebDownloaderTest, FileNamesFromContentTypes) {
    struct Row {
        const char* name;
        int attId;
        const char* address;
        const wchar_t* savePath;
        const wchar_t* expectedFile;  // "": the save path unchanged, no row update
        const wchar_t* attType;
    } rows[] = {
        {"query answered as png", 11, "/get?id=5", L"q/", L"getid=5.png", L"1"},
        {"pdf named by its type", 12, "/doc", L"q/report", L"report.pdf", L"0"},
        {"unknown type is bin", 13, "/blob", L"q/blob", L"blob.bin", L"0"},
        {"extension of the address, five letters kept", 14, "/img/photo.jpeg", L"q/pic", L"pic.jpeg", L"1"},
        {"usable extension kept", 15, "/get?id=7", L"q/kept.gif", L"", L"1"},
        {"address of dots gives index", 16, "/a/..", L"q/", L"index.html", L"0"},
        // Named "dl.bin" by its content type before: the server's own name was not read.
        {"the server's name", 17, "/dl?id=8", L"q/", L"年度.zip", L"0"},
        // A name written in UTF-8 bytes was read in the ANSI code page: "报告.pdf" came out as
        // "鎶ュ憡.pdf".
        {"the server's name in UTF-8 bytes", 18, "/dlutf8?id=9", L"q/", L"报告.pdf", L"0"},
        {"the server's name in GBK bytes", 19, "/dlgbk?id=10", L"q/", L"附件.doc", L"0"},
        {"the server's name in encoded words, UTF-8", 20, "/dlwordb?id=11", L"q/", L"年报.pdf", L"0"},
        {"the server's name in encoded words, GBK", 21, "/dlwordq?id=12", L"q/", L"说明.doc", L"0"},
    };
    for (const Row& row : rows)
        Add(row.attId, row.address, row.savePath);
    list.WaitUntilEnded(static_cast<int>(std::size(rows)));

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FakeFacade::Update* update = facade.FindUpdate(row.attId);
        if (!*row.expectedFile) {
            EXPECT_EQ(update, nullptr);
            EXPECT_FALSE(TakeBytes(PathCombine(folder.Folder(), row.savePath)).empty());
            continue;
        }
        CString file = PathCombine(folder.Folder() + L"/q", row.expectedFile);
        EXPECT_TRUE(PathExists(file)) << file.ToUtf8();
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(update->row.GetValue(L"ATTNAME"), CString(row.expectedFile));
        EXPECT_EQ(update->row.GetValue(L"FILENAME"), CString(row.expectedFile));
        EXPECT_EQ(update->row.GetValue(L"ATTTYPE"), CString(row.attType));
        EXPECT_EQ(update->row.GetValue(L"SAVEPATH"), CString(L"q/") + row.expectedFile);
    }
    EXPECT_EQ(TakeBytes(folder / L"q/getid=5.png"), kPng);
    EXPECT_EQ(downloader->GetFailureCount(), 0);
}

// Attachments behind a log-on whose session had ended were saved as the log-on form under the
// file's name (a 316-byte "report.pdf") and counted as downloaded. A file sent on to a web page
// now fails with the page's address, so it can be fetched again; a file moved elsewhere is kept.
TEST_F(WebDownloaderTest, AFileSentOnToAWebPageFails) {
    Add(31, "/members/report.pdf", L"m/report.pdf");
    Add(32, "/members/get?id=3", L"m/");
    Add(33, "/moved/doc.pdf", L"m/doc.pdf");
    std::vector<LogList::Message> messages = list.WaitUntilEnded(3);

    for (int attId : {31, 32}) {
        SCOPED_TRACE(attId);
        bool failed = false;
        for (const LogList::Message& message : list.Of(messages, attId))
            failed = failed || (message.code == 16 && message.text.Find(L"/login?next=") >= 0);
        EXPECT_TRUE(failed);
        std::lock_guard<std::mutex> lock(facade.mutex);
        EXPECT_NE(std::find(facade.failed.begin(), facade.failed.end(), attId), facade.failed.end());
    }
    EXPECT_FALSE(PathExists(PathCombine(folder.Folder(), L"m/report.pdf")));
    EXPECT_EQ(TakeBytes(folder / L"m/doc.pdf"), "%PDF-1.4 tiny");
    EXPECT_EQ(downloader->GetFailureCount(), 2);
    EXPECT_EQ(downloader->GetSuccessCount(), 1);
    for (const wchar_t* page : {L"http://h/a/page.html", L"http://h/b.SHTML?x=1"})
        EXPECT_FALSE(COvWebDownloader::IsRedirectedToPage(page, true, L"text/html"))
            << CString(page).ToUtf8();
    EXPECT_FALSE(COvWebDownloader::IsRedirectedToPage(L"http://h/a.pdf", false, L"text/html"));
    EXPECT_FALSE(COvWebDownloader::IsRedirectedToPage(L"http://h/a.pdf", true, L"application/pdf"));
}

TEST_F(WebDownloaderTest, ContentDispositionNames) {
    struct Row {
        const char* name;
        const wchar_t* headers;
        const wchar_t* expected;
    } rows[] = {
        {"quoted", L"HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"annual 2026.pdf\"\r\n",
         L"annual 2026.pdf"},
        {"extended before plain",
         L"content-disposition: attachment; filename=a.zip; filename*=UTF-8''%E6%8A%A5.zip\r\n", L"报.zip"},
        {"unquoted", L"Content-Disposition: inline;filename=report.doc\r\n", L"report.doc"},
        {"folders dropped", L"Content-Disposition: attachment; filename=\"../../etc/passwd.txt\"\r\n",
         L"passwd.txt"},
        {"none", L"HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n", L""},
        {"only dots", L"Content-Disposition: attachment; filename=\"..\"\r\n", L""},
        // A language tag, quotes around the extended form, a Big5 name and escaped UTF-8 in the
        // plain form were not read: no name, or the ANSI code page's reading of the bytes.
        {"GBK with a language tag",
         L"Content-Disposition: attachment; filename*=GBK'zh-cn'%C4%EA%B6%C8.xlsx\r\n", L"年度.xlsx"},
        {"quoted extended form", L"Content-Disposition: attachment; filename*=\"UTF-8''%E6%8A%A5.zip\"\r\n",
         L"报.zip"},
        {"Big5 extended form", L"Content-Disposition: attachment; filename*=Big5''%B3%F8%A7i.pdf\r\n",
         L"報告.pdf"},
        {"escaped UTF-8 in the plain form",
         L"Content-Disposition: attachment; filename=\"%E5%B9%B4%E6%8A%A5.pdf\"\r\n", L"年报.pdf"},
        {"extended form before further header lines",
         L"HTTP/1.1 200 OK\r\nContent-Disposition: attachment; "
         L"filename*=UTF-8''%E6%8A%A5.zip\r\nContent-Length: "
         L"6\r\n",
         L"报.zip"},
        {"escaped climb in the extended form",
         L"Content-Disposition: attachment; filename*=UTF-8''..%2F..%2Fx.pdf\r\n", L"x.pdf"},
        // Encoded words, as mail programs write a name, were kept as written.
        {"encoded word, UTF-8 in Base64",
         L"Content-Disposition: attachment; filename=\"=?UTF-8?B?5bm05bqm5oql5ZGKLnBkZg==?=\"\r\n",
         L"年度报告.pdf"},
        {"encoded word, GBK quoted, unquoted header value",
         L"Content-Disposition: attachment; filename==?GBK?Q?=C4=EA=B6=C8_2026.xlsx?=\r\n",
         L"年度 2026.xlsx"},
        {"two encoded words with a language tag, the space between dropped",
         L"Content-Disposition: attachment; filename=\"=?utf-8*zh?B?5bm05bqm?= "
         L"=?UTF-8?B?5oql5ZGKLnBkZg==?=\"\r\n",
         L"年度报告.pdf"},
        {"plain text around an encoded word",
         L"Content-Disposition: attachment; filename=\"v2 =?UTF-8?Q?r=C3=A9sum=C3=A9?=.doc\"\r\n",
         L"v2 résumé.doc"},
        {"encoded climb", L"Content-Disposition: attachment; filename=\"=?UTF-8?Q?..=2F..=2Fx.pdf?=\"\r\n",
         L"x.pdf"},
        {"a per cent sign inside an encoded word stays",
         L"Content-Disposition: attachment; filename=\"=?UTF-8?Q?100=2541.pdf?=\"\r\n", L"100%41.pdf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COvWebDownloader::ContentDispositionName(row.headers), CString(row.expected));
    }
    // The path's own usable name stays.
    CString path = L"/save/kept.pdf", name;
    bool changed = false;
    ASSERT_TRUE(
        COvWebDownloader::SettleFileName(path, L"http://h/dl?id=1", L"", name, changed, L"other.zip"));
    EXPECT_EQ(path, CString(L"/save/kept.pdf"));
    EXPECT_FALSE(changed);
}

TEST_F(WebDownloaderTest, ContentTypeTable) {
    struct Row {
        const wchar_t* type;
        const wchar_t* extension;
    } rows[] = {
        {L"image/JPEG", L"jpg"},
        {L"image/webp", L"webp"},
        {L"application/pdf", L"pdf"},
        {L"application/x-rar-compressed", L"rar"},
        {L"application/vnd.openxmlformats-officedocument.wordprocessingml.document", L"docx"},
        {L"application/vnd.ms-excel", L"xls"},
        {L"text/plain; charset=utf-8", L"txt"},
        {L"application/octet-stream", L"bin"},
        {L"", L"bin"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(COvWebDownloader::ExtensionOfContentType(row.type), CString(row.extension))
            << CString(row.type).ToUtf8();
    for (const wchar_t* usable : {L"a", L"jpeg", L"7z", L"DOCX"})
        EXPECT_TRUE(COvWebDownloader::IsUsableExtension(usable)) << CString(usable).ToUtf8();
    for (const wchar_t* unusable : {L"", L"abcdef", L"jp-g", L"php?x"})
        EXPECT_FALSE(COvWebDownloader::IsUsableExtension(unusable)) << CString(unusable).ToUtf8();
}

// A picture whose address names no file type ("/pic.img?h=200") kept that extension whatever it
// was: its content type names it. An address's known type stays, and so does an unknown one when
// the content type says nothing.
TEST_F(WebDownloaderTest, UntypedAddressesTakeTheContentTypesExtension) {
    struct Row {
        const char* name;
        const wchar_t* path;
        const wchar_t* url;
        const wchar_t* type;
        const wchar_t* expected;
    } rows[] = {
        {"named before the download", L"/save/pic", L"http://h/pic.img?h=200", L"image/jpeg",
         L"/save/pic.jpg"},
        {"named by the address", L"/save/", L"http://h/pic.img", L"image/png", L"/save/pic.png"},
        {"a number", L"/save/77", L"http://h/photo/77", L"image/gif", L"/save/77.gif"},
        {"a vector picture", L"/save/logo", L"http://h/logo.pic", L"image/svg+xml", L"/save/logo.svg"},
        {"a known type stays", L"/save/logo", L"http://h/logo.png", L"image/jpeg", L"/save/logo.png"},
        {"no type said", L"/save/data", L"http://h/data.img", L"application/octet-stream", L"/save/data.img"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString path = row.path, name;
        bool changed = false;
        ASSERT_TRUE(COvWebDownloader::SettleFileName(path, row.url, row.type, name, changed));
        EXPECT_EQ(path, CString(row.expected));
    }
}

// A name from the address that would lead out of the folder stays inside it.
TEST_F(WebDownloaderTest, AddressNamesStayInsideTheFolder) {
    struct Row {
        const char* name;
        const wchar_t* url;
        const wchar_t* expected;
    } rows[] = {
        {"encoded slashes are no separators", L"http://h/x/..%2F..%2Fevil.png", L"/save/..%2F..%2Fevil.png"},
        {"dots", L"http://h/x/..", L"/save/index.bin"},
        {"control character", L"http://h/a\tb", L"/save/index.bin"},
        {"fragment dropped", L"http://h/p.gif#top", L"/save/p.gif"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString path = L"/save/", name;
        bool changed = false;
        ASSERT_TRUE(COvWebDownloader::SettleFileName(path, row.url, L"", name, changed));
        EXPECT_EQ(path, CString(row.expected));
        EXPECT_TRUE(changed);
    }
    CString path = L"/save/", name;
    bool changed = false;
    EXPECT_FALSE(COvWebDownloader::SettleFileName(path, L"http://h/dir/", L"image/png", name, changed));
}

TEST_F(WebDownloaderTest, ProgressWithAndWithoutLength) {
    Add(21, "/get?id=5", L"p/with.png");
    Add(70000, "/chunked", L"p/without.gif");  // an id beyond 16 bits
    std::vector<LogList::Message> messages = list.WaitUntilEnded(2);

    std::vector<LogList::Message> with = list.Of(messages, 21), without = list.Of(messages, 70000);
    auto has = [](const std::vector<LogList::Message>& of, int code) {
        for (const LogList::Message& message : of)
            if (message.code == code)
                return true;
        return false;
    };
    auto value = [](const std::vector<LogList::Message>& of, int code) {
        LPARAM last = -1;
        for (const LogList::Message& message : of)
            if (message.code == code)
                last = message.value;
        return last;
    };
    EXPECT_EQ(value(with, 12), static_cast<LPARAM>(kPng.size()));
    EXPECT_EQ(value(with, 13), 100);
    EXPECT_FALSE(has(with, 14));
    EXPECT_EQ(value(with, 15), static_cast<LPARAM>(kPng.size()));
    EXPECT_TRUE(has(with, 11));

    EXPECT_EQ(value(without, 12), 0);
    EXPECT_EQ(value(without, 14), 12);
    EXPECT_FALSE(has(without, 13));
    EXPECT_EQ(TakeBytes(folder / L"p/without.gif"), "GIF89a-chunk");
}

TEST_F(WebDownloaderTest, AttachmentWithoutSavePathOrAddressIsNotQueued) {
    Add(31, "/get?id=5", L"");
    SpiderObjects::CSpiderAttachment noAddress;
    noAddress.SetSavePath(folder / L"x.png");
    downloader->AddDownloadAttachment(&noAddress);
    downloader->AddDownloadAttachment(nullptr);

    EXPECT_EQ(downloader->GetListedCount(), 0);
    std::lock_guard<std::mutex> lock(list.mutex);
    EXPECT_TRUE(list.messages.empty());
}

// Code 10 hands the list a copy of its own, without the proxy password, under the download index.
TEST_F(WebDownloaderTest, ListedMessageCarriesACopy) {
    Add(41, "/get?id=5", L"c/one.png");
    Add(42, "/doc", L"c/two.pdf");
    std::vector<LogList::Message> messages = list.WaitUntilEnded(2);

    std::vector<LogList::Message> listed;
    for (const LogList::Message& message : messages)
        if (message.code == 10)
            listed.push_back(message);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].text, Url("/get?id=5"));
    EXPECT_TRUE(listed[0].password.IsEmpty());
    EXPECT_EQ(listed[1].id, listed[0].id + 1);
}

TEST_F(WebDownloaderTest, FailedDownloadLeavesTheList) {
    Add(51, "/missing", L"f/gone.png");
    std::vector<LogList::Message> messages = list.WaitUntilEnded(1);

    std::vector<LogList::Message> of = list.Of(messages, 51);
    ASSERT_FALSE(of.empty());
    bool failedCode = false;
    for (const LogList::Message& message : of)
        if (message.code == 16) {
            failedCode = true;
            EXPECT_FALSE(message.text.IsEmpty());
        }
    EXPECT_TRUE(failedCode);
    EXPECT_EQ(facade.failed, std::vector<int>{51});
    EXPECT_EQ(downloader->GetFailureCount(), 1);
    EXPECT_EQ(downloader->GetListedCount(), 0);
    EXPECT_EQ(LastSummary(messages), CString(L"下载成功:0 下载失败:1"));
    EXPECT_EQ(messages.back().code, 18);
    EXPECT_TRUE(facade.puts.empty());
}

// Every finished file reaches the facade, also those queued while the worker finds the queue
// empty; a failed store is tried three times in all.
TEST_F(WebDownloaderTest, FinishedFilesAreUploaded) {
    const int files = 8;
    for (int i = 0; i < files; ++i)
        Add(60 + i, "/doc", CString(FormatText(L"u/%d.pdf", i)).GetString(), i == 0 ? 1 : 0);
    std::vector<FakeFacade::Put> puts = facade.WaitForPuts(files);
    ASSERT_EQ(puts.size(), static_cast<size_t>(files));
    for (const FakeFacade::Put& put : puts) {
        SCOPED_TRACE(put.attId);
        int i = put.attId - 60;
        EXPECT_EQ(put.path, folder / CString(FormatText(L"u/%d.pdf", i)).GetString());
        EXPECT_EQ(put.saveToDb, i == 0 ? 1 : 0);
        EXPECT_EQ(put.compact, put.attId % 2);
    }

    {
        std::lock_guard<std::mutex> lock(facade.mutex);
        facade.puts.clear();
        facade.failPuts = 2;
    }
    Add(70, "/doc", L"u/retry.pdf");
    puts = facade.WaitForPuts(3);
    ASSERT_EQ(puts.size(), 3u);
    for (const FakeFacade::Put& put : puts)
        EXPECT_EQ(put.attId, 70);
}

// Stopping ends the downloads in flight and leaves no thread behind; nothing starts afterwards.
TEST_F(WebDownloaderTest, StopEndsDownloadsInFlight) {
    Add(81, "/hang", L"s/1.txt");
    Add(82, "/hang", L"s/2.txt");
    Add(83, "/hang", L"s/3.txt");
    std::this_thread::sleep_for(100ms);
    downloader->StopDownloader();

    EXPECT_EQ(downloader->GetSuccessCount(), 0);
    Add(84, "/get?id=5", L"s/4.png");
    EXPECT_EQ(downloader->GetSuccessCount(), 0);
    EXPECT_FALSE(PathExists(folder / L"s/4.png"));
}

// A downloader stopped at an application's exit takes attachments again once resumed (the module
// loaded again in the same process).
TEST_F(WebDownloaderTest, AResumedDownloaderTakesAttachmentsAgain) {
    downloader->StopDownloader();
    downloader->ResumeDownloader();
    EXPECT_FALSE(downloader->IsDraining());
    Add(85, "/get?id=5", L"r/5.png");
    ASSERT_EQ(facade.WaitForPuts(1).size(), 1u);
    EXPECT_EQ(facade.puts[0].attId, 85);
    EXPECT_TRUE(WaitUntil([this] { return downloader->GetSuccessCount() == 1; }));
}

// A file is written under a temporary name beside its place and renamed into it when whole.
TEST_F(WebDownloaderTest, AFileReachesItsNameOnlyWhole) {
    Add(91, "/gate/1.bin", L"w/one.bin");
    ASSERT_TRUE(WaitGates(1));
    ASSERT_TRUE(WaitUntil([this] { return PathExists(folder / L"w/.one.bin.part"); }));
    EXPECT_FALSE(PathExists(folder / L"w/one.bin"));
    OpenGates();
    ASSERT_EQ(facade.WaitForPuts(1).size(), 1u);
    EXPECT_EQ(TakeBytes(folder / L"w/one.bin"), "first half;second half");
    EXPECT_TRUE(PartFiles(L"w").empty());
    EXPECT_EQ(facade.puts[0].path, folder / L"w/one.bin");
}

// A download the server cuts off on every attempt leaves no half file behind, and its row keeps
// its name: each attempt writes the same temporary file again instead of taking a new name.
TEST_F(WebDownloaderTest, AFileCutOffOnEveryAttemptLeavesNothing) {
    Add(95, "/cut.zip", L"c/cut.zip");
    list.WaitUntilEnded(1);
    EXPECT_EQ(facade.failed, std::vector<int>{95});
    EXPECT_EQ(Requests("/cut.zip"), 3);
    EXPECT_TRUE(PartFiles(L"c").empty()) << PartFiles(L"c").front();
    EXPECT_FALSE(PathExists(folder / L"c/cut.zip"));
    std::lock_guard<std::mutex> lock(facade.mutex);
    for (const FakeFacade::Update& update : facade.updates)
        EXPECT_TRUE(update.row.GetValue(L"FILENAME").IsEmpty() ||
                    update.row.GetValue(L"FILENAME") == L"cut.zip")
            << update.row.GetValue(L"FILENAME").ToUtf8().GetString();
}

// The exit waits for the downloads in flight and their uploads; what waits is left untouched.
TEST_F(WebDownloaderTest, ExitLetsTheDownloadsInFlightFinish) {
    for (const wchar_t* name : {L"SPIDERATTPAUSE", L"SPIDERUPLOADPAUSE"})
        app.SetAppRunTimeParam(name, L"60000");  // cut short by the exit
    Add(92, "/gate/2.bin", L"x/two.bin");
    Add(93, "/gate/3.bin", L"x/three.bin");
    Add(94, "/doc", L"x/four.pdf");
    ASSERT_TRUE(WaitGates(2));
    std::thread exit([this] { downloader->StopDownloader(60000); });
    ASSERT_TRUE(WaitUntil([this] { return downloader->IsDraining(); }));
    OpenGates();
    exit.join();

    std::vector<int> stored;
    for (const FakeFacade::Put& put : facade.puts)
        stored.push_back(put.attId);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<int>{92, 93}));
    EXPECT_EQ(Requests("/doc"), 0) << "a waiting file is left for the next start";
    EXPECT_TRUE(facade.failed.empty());
    EXPECT_EQ(TakeBytes(folder / L"x/three.bin"), "first half;second half");
}

// Past the exit's bound the download is ended: not counted as failed, its partial file removed.
TEST_F(WebDownloaderTest, ExitBoundEndsWhatIsLeftUncounted) {
    Add(95, "/gate/5.bin", L"y/five.bin");
    ASSERT_TRUE(WaitGates(1));
    downloader->StopDownloader(100);

    EXPECT_TRUE(facade.failed.empty()) << "an ended download stays pending";
    EXPECT_TRUE(facade.puts.empty());
    EXPECT_FALSE(PathExists(folder / L"y/five.bin"));
    EXPECT_TRUE(PartFiles(L"y").empty());
}

// An attachment already in hand is not listed twice.
TEST_F(WebDownloaderTest, AnAttachmentInHandIsNotListedAgain) {
    Add(96, "/gate/6.bin", L"z/six.bin");
    Add(96, "/gate/6.bin", L"z/six.bin");
    ASSERT_TRUE(WaitGates(1));
    EXPECT_EQ(downloader->GetListedCount(), 1);
    OpenGates();
    ASSERT_EQ(facade.WaitForPuts(1).size(), 1u);
    ASSERT_TRUE(WaitUntil([this] { return downloader->GetInHandCount() == 0; }));
    Add(96, "/doc", L"z/again.pdf");
    ASSERT_EQ(facade.WaitForPuts(2).size(), 2u) << "once done, it may be fetched again";
    EXPECT_EQ(Requests("/gate/6.bin"), 1);
}

// A site the user deleted had its files fetched on: the downloads queued for it (and one in
// flight) went on, writing files and rows for a site that no longer exists. Its waiting downloads
// now leave the list unasked and the one in flight ends without its file; neither counts against
// its row, and the other site's files come as before.
TEST_F(WebDownloaderTest, ADeletedSitesDownloadsEndWithoutTheirFiles) {
    // The crawler's downloads go with their site's access; the pending rows' with their "SiteID".
    class Site : public IAttachmentSite {
    public:
        explicit Site(int id) : m_id(id) {}
        int SiteId() const override { return m_id; }
        void ServerLogon(CString&, CString& user, CString&) const override { user.Empty(); }
        CString HeaderLines() const override { return CString(); }
        bool IsSessionLost(const CURLItem&) const override { return false; }
        bool IsLogonForm(const CURLItem&, const CString&) const override { return false; }
        bool Enter(const std::function<bool()>&) override { return true; }
        void Leave() override {}
        bool CloseAndLogOn(const std::function<bool()>&, std::chrono::milliseconds) override { return false; }
        void Open() override {}

    private:
        int m_id;
    };
    auto deleted = std::make_shared<Site>(7);
    auto add = [this](int attId, const char* path, const wchar_t* savePath, std::shared_ptr<Site> site,
                      const wchar_t* rowSite) {
        SpiderObjects::CSpiderAttachment attachment;
        attachment.SetAttID(attId);
        attachment.SetFileURL(Url(path));
        attachment.SetSavePath(PathCombine(folder.Folder(), savePath));
        if (rowSite)
            attachment.SetProp(L"SiteID", rowSite);
        downloader->AddDownloadAttachment(&attachment, std::move(site));
    };
    add(101, "/gate/11.bin", L"d/eleven.bin", deleted, nullptr);  // in flight
    add(102, "/gate/12.bin", L"d/twelve.bin", nullptr, L"8");     // in flight, kept
    add(103, "/doc", L"d/three.pdf", deleted, nullptr);           // waiting
    add(104, "/get?id=4", L"d/four.png", nullptr, L"7");          // waiting, a pending row
    add(105, "/blob", L"d/five.bin", nullptr, L"8");              // waiting, kept
    ASSERT_TRUE(WaitGates(2));

    EXPECT_EQ(downloader->DropSiteDownloads({7}), 3);
    OpenGates();
    const std::vector<LogList::Message> messages = list.WaitUntilEnded(5);

    std::vector<int> stored;
    for (const FakeFacade::Put& put : facade.WaitForPuts(2))
        stored.push_back(put.attId);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<int>{102, 105}));
    EXPECT_EQ(Requests("/doc"), 0);
    EXPECT_EQ(Requests("/get"), 0);
    EXPECT_FALSE(PathExists(folder / L"d/eleven.bin"));
    EXPECT_TRUE(PartFiles(L"d").empty());
    EXPECT_TRUE(facade.failed.empty()) << "the rows stay pending";
    EXPECT_EQ(downloader->GetFailureCount(), 0);
    for (const int attId : {101, 103, 104}) {
        SCOPED_TRACE(attId);
        const std::vector<LogList::Message> of = list.Of(messages, attId);
        ASSERT_FALSE(of.empty());
        EXPECT_EQ(of.back().code, 16);
        EXPECT_EQ(of.back().text, CString(L"站点已删除,附件没有下载"));
    }
    std::lock_guard<std::mutex> lock(facade.mutex);
    for (const FakeFacade::Update& update : facade.updates)
        EXPECT_TRUE(update.attId == 102 || update.attId == 105) << update.attId;
    EXPECT_TRUE(WaitUntil([this] { return downloader->GetInHandCount() == 0; }));
}

}  // namespace

namespace {

// Pause parameters: the run-time parameter first, then the user parameter, 0 to 60000 ms.
TEST_F(SpiderModTest, DownloaderPausesComeFromTheParameters) {
    struct Row {
        const char* name;
        const wchar_t* runtime;  // null: not set
        const wchar_t* user;     // null: not set
        int expected;
    } rows[] = {
        {"neither: the default", nullptr, nullptr, 2000},
        {"run-time zero", L"0", L"700", 0},
        {"user parameter", nullptr, L"150", 150},
        {"upper bound", L"60000", nullptr, 60000},
        {"over the bound", L"60001", nullptr, 2000},
        {"not a number", L"fast", nullptr, 2000},
        {"negative", L"-5", nullptr, 2000},
        {"blanks trimmed", L" 25 ", nullptr, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const wchar_t* name = L"SPIDERATTPAUSE";
        // A user parameter is also set as run-time parameter, so it goes first.
        if (row.user)
            app.SetAppUserParam(name, row.user);
        else
            app.GetAppUserParams()->RemoveKey(name);
        if (row.runtime)
            app.SetAppRunTimeParam(name, row.runtime);
        else
            app.GetAppRunTimeParams()->RemoveKey(name);
        EXPECT_EQ(COvWebDownloader::ReadPauseParam(name, 2000), row.expected);
    }
}

}  // namespace
